// SPDX-License-Identifier: GPL-3.0-or-later
#include "coptionfiles.h"

#include "coptiontable.h"

#include <QStringList>
#include <algorithm>

namespace {

// roff reads a plain "-" as a hyphen; an option's dashes are minus signs.
QString roffDashes(QString _sText)
{
    return _sText.replace(QLatin1Char('-'), QLatin1String("\\-"));
}

QString slider(const COptionTable::COption& _cRow)
{
    const QString sId = QLatin1String(_cRow.m_pOption);
    // The left end, the default, leaves the argument out: the count from the
    // settings file, as the menus' first items.
    return QStringLiteral("  <number id=\"%1\" type=\"slider\" arg=\"--%1 %\"\n"
                          "          _label=\"%2\" _low-label=\"From the settings file\" _high-label=\"%3\"\n"
                          "          low=\"0\" high=\"%4\" default=\"0\"/>")
        .arg(sId, _cRow.m_vPanel.value(0), _cRow.m_vPanel.value(1))
        .arg(std::min(_cRow.m_iHigh, COptionTable::SliderMax));
}

QString menu(const COptionTable::COption& _cRow)
{
    const QString sOption = QLatin1String(_cRow.m_pOption);
    const QString sId = QString(sOption).remove(QLatin1Char('-'));
    // Where the panel has its own words for the names its items are
    // prefixed, the names alone being too short to say what they set.
    const bool bOwnWords = _cRow.m_vPanel.size() > 1;
    QString sMenu = QStringLiteral("  <select id=\"%1\">\n    <option id=\"%1-file\" _label=\"%2\"/>\n")
                        .arg(sId, _cRow.m_vPanel.value(0));
    for (int i = 0; i < _cRow.m_vNames.size(); ++i) {
        const QString sName = _cRow.m_vNames.at(i).toLower();
        sMenu += QStringLiteral("    <option id=\"%1\" _label=\"%2\" arg-set=\"--%3 %4\"/>\n")
                     .arg(bOwnWords ? sId + QLatin1Char('-') + sName : sName,
                          bOwnWords ? _cRow.m_vPanel.value(i + 1) : _cRow.m_vNames.at(i), sOption, sName);
    }
    return sMenu + QStringLiteral("  </select>");
}

// The names in bold, comma between, six to a line.
QString boldNames(const QStringList& _vNames)
{
    QStringList vLines;
    for (int i = 0; i < _vNames.size(); i += 6) {
        QStringList vLine = _vNames.mid(i, 6);
        for (QString& sName : vLine)
            sName = sName.toLower();
        QString sLine = QStringLiteral(".BR ") + vLine.join(QStringLiteral(" \", \" "));
        if (i + 6 < _vNames.size())
            sLine += QStringLiteral(" \", \"");
        vLines << sLine;
    }
    return vLines.join(QLatin1Char('\n'));
}

} // namespace

QString COptionFiles::panel()
{
    QStringList vElements;
    for (const COptionTable::COption& cRow : COptionTable::rows())
        vElements << (cRow.m_vNames.isEmpty() ? slider(cRow) : menu(cRow));
    return vElements.join(QStringLiteral("\n\n"));
}

QString COptionFiles::manual()
{
    QStringList vEntries;
    for (const COptionTable::COption& cRow : COptionTable::rows()) {
        const QString sRange = QStringLiteral("%1 to %2").arg(cRow.m_iLow).arg(cRow.m_iHigh);
        // Replaced by name: a row's text may leave out any of them, where
        // QString::arg() would shift the rest down.
        QString sText = QString::fromLatin1(cRow.m_pManual);
        sText.replace(QLatin1String("%1"), boldNames(cRow.m_vNames))
            .replace(QLatin1String("%2"), sRange)
            .replace(QLatin1String("%3"), cRow.defaultText().toLower());
        vEntries << QStringLiteral(".TP\n.BI %1 \" %2\"\n")
                            .arg(roffDashes(QStringLiteral("--") + QLatin1String(cRow.m_pOption)),
                                 QString::fromLatin1(cRow.m_pWord).toLower()) +
                        sText;
    }
    return vEntries.join(QLatin1Char('\n'));
}

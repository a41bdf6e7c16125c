// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "files.h"

#include <QRegularExpression>
#include <QSettings>

// Writes and reads settings files in two ways: through QSettings in INI format, or by searching
// the file's text. Each call opens the file anew, so no settings object is kept between calls.
bool writeSettings(const QString& _sFile, const QVariantMap& _vValues)
{
    QSettings cSettings(_sFile, QSettings::IniFormat);
    for (auto it = _vValues.cbegin(); it != _vValues.cend(); ++it)
        cSettings.setValue(it.key(), it.value());
    // Written out before status() is asked, so that a failure to write shows in the result.
    cSettings.sync();
    return cSettings.status() == QSettings::NoError;
}

QVariant readSetting(const QString& _sFile, const QString& _sKey)
{
    return QSettings(_sFile, QSettings::IniFormat).value(_sKey);
}

QString settingText(const QString& _sFile, const QString& _sKey)
{
    // Multiline mode lets ^ and $ match at each line: for the key "3F" the line "3F=false" gives
    // "false". Section headers are not looked at, so the first matching line counts.
    const QRegularExpression cLine(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(_sKey)),
                                   QRegularExpression::MultilineOption);
    return cLine.match(QString::fromUtf8(readFile(_sFile))).captured(1).trimmed();
}

QString dialogKeys(const QString& _sFile)
{
    const QSettings cSettings(_sFile, QSettings::IniFormat);
    QStringList vValues;
    // An absent key adds an empty string, so the other values keep their places between the
    // spaces.
    for (const char* pKey : {"Particle", "Mode", "Scale", "3F"})
        vValues.append(cSettings.value(QLatin1String(pKey)).toString());
    return vValues.join(QLatin1Char(' '));
}

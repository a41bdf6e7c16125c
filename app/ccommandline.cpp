// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccommandline.h"

#include "ccolorscale.h"
#include "csettingsfile.h"

#include <QByteArray>

namespace {

const char* const kModes[] = {"dragon", "fountain", "ring", "rotor"};

// "--name" and "-name" are one option; "name" is returned, else empty.
QString optionName(const QString& _sArgument)
{
    if (_sArgument.startsWith(QLatin1String("--")))
        return _sArgument.mid(2);
    if (_sArgument.startsWith(QLatin1Char('-')))
        return _sArgument.mid(1);
    return QString();
}

bool isOurs(const QString& _sName)
{
    static const QStringList vNames = {QStringLiteral("root"),      QStringLiteral("window-id"),
                                       QStringLiteral("particles"), QStringLiteral("mode"),
                                       QStringLiteral("scale"),     QStringLiteral("fps"),
                                       QStringLiteral("help"),      QStringLiteral("version")};
    return vNames.contains(_sName.section(QLatin1Char('='), 0, 0));
}

// QApplication takes these out when it is built; they may still be here
// because the line is read before that. The value-taking ones come first.
int qtOptionLength(const QString& _sArgument)
{
    static const QStringList vWithValue = {QStringLiteral("platform"),
                                           QStringLiteral("platformpluginpath"),
                                           QStringLiteral("platformtheme"),
                                           QStringLiteral("plugin"),
                                           QStringLiteral("display"),
                                           QStringLiteral("geometry"),
                                           QStringLiteral("qwindowgeometry"),
                                           QStringLiteral("qwindowtitle"),
                                           QStringLiteral("qwindowicon"),
                                           QStringLiteral("title"),
                                           QStringLiteral("name"),
                                           QStringLiteral("style"),
                                           QStringLiteral("stylesheet"),
                                           QStringLiteral("session"),
                                           QStringLiteral("visual")};
    static const QStringList vFlags = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                                       QStringLiteral("dograb"), QStringLiteral("sync"),
                                       QStringLiteral("widgetcount")};
    const QString sName = optionName(_sArgument);
    if (sName.isEmpty())
        return 0;
    if (vWithValue.contains(sName))
        return 2;
    if (vFlags.contains(sName) || vWithValue.contains(sName.section(QLatin1Char('='), 0, 0)))
        return 1;
    return 0;
}

bool parseInt(const QString& _sText, const int& _iLow, const int& _iHigh, int& _iValue)
{
    bool bOk = false;
    const int iValue = _sText.toInt(&bOk, 10);
    if (!bOk || iValue < _iLow || iValue > _iHigh)
        return false;
    _iValue = iValue;
    return true;
}

} // namespace

bool CCommandLine::parseWindow(const QString& _sText, quint32& _iWindow)
{
    const QString sText = _sText.trimmed();
    bool bOk = false;
    qulonglong iValue = 0;
    if (sText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        iValue = sText.mid(2).toULongLong(&bOk, 16);
    else
        iValue = sText.toULongLong(&bOk, 10);
    // toULongLong takes a sign; an id has none.
    if (!bOk || iValue == 0 || iValue > 0xFFFFFFFFull || sText.contains(QLatin1Char('-')) ||
        sText.contains(QLatin1Char('+')))
        return false;
    _iWindow = static_cast<quint32>(iValue);
    return true;
}

CCommandLine::EAction CCommandLine::fail(const QString& _sError)
{
    m_sError = _sError;
    return EAction::Error;
}

CCommandLine::EAction CCommandLine::parse(const QStringList& _vArguments)
{
    bool bAny = false;
    for (int i = 1; i < _vArguments.size(); ++i)
        bAny = bAny || isOurs(optionName(_vArguments.at(i)));
    if (!bAny)
        return EAction::Windows;

    bool bHelp = false;
    bool bVersion = false;
    QStringList vSeen;
    for (int i = 1; i < _vArguments.size(); ++i) {
        const QString& sArgument = _vArguments.at(i);
        if (const int iSkip = qtOptionLength(sArgument)) {
            i += iSkip - 1;
            continue;
        }
        QString sName = optionName(sArgument);
        QString sValue;
        bool bHasValue = false;
        if (sName.contains(QLatin1Char('='))) {
            sValue = sName.section(QLatin1Char('='), 1);
            sName = sName.section(QLatin1Char('='), 0, 0);
            bHasValue = true;
        }
        if (!isOurs(sName))
            return fail(QStringLiteral("unknown argument %1 (see --help)").arg(sArgument));
        if (vSeen.contains(sName))
            return fail(QStringLiteral("--%1 given twice").arg(sName));
        vSeen.append(sName);
        const bool bTakesValue = sName == QLatin1String("window-id") || sName == QLatin1String("particles") ||
                                 sName == QLatin1String("mode") || sName == QLatin1String("scale");
        if (bTakesValue && !bHasValue) {
            if (i + 1 >= _vArguments.size())
                return fail(QStringLiteral("--%1 needs a value").arg(sName));
            sValue = _vArguments.at(++i);
        } else if (!bTakesValue && bHasValue) {
            return fail(QStringLiteral("--%1 takes no value").arg(sName));
        }

        if (sName == QLatin1String("help")) {
            bHelp = true;
        } else if (sName == QLatin1String("version")) {
            bVersion = true;
        } else if (sName == QLatin1String("root")) {
            m_bRoot = true;
        } else if (sName == QLatin1String("fps")) {
            m_bFps = true;
        } else if (sName == QLatin1String("window-id")) {
            m_bWindowId = true;
            if (!parseWindow(sValue, m_iWindow))
                return fail(QStringLiteral("--window-id %1: not a window id (decimal or 0x hexadecimal)")
                                .arg(sValue));
        } else if (sName == QLatin1String("particles")) {
            if (!parseInt(sValue, 1, CSettingsFile::MaxParticles, m_iParticles))
                return fail(QStringLiteral("--particles %1: not a whole number from 1 to %2")
                                .arg(sValue)
                                .arg(CSettingsFile::MaxParticles));
        } else if (sName == QLatin1String("mode")) {
            for (int iMode = 0; iMode < 4; ++iMode)
                if (sValue.compare(QLatin1String(kModes[iMode]), Qt::CaseInsensitive) == 0)
                    m_iMode = iMode;
            if (m_iMode < 0 && !parseInt(sValue, 0, 3, m_iMode))
                return fail(
                    QStringLiteral("--mode %1: not dragon, fountain, ring, rotor or 0 to 3").arg(sValue));
        } else if (sName == QLatin1String("scale")) {
            for (int iScale = 0; iScale < CColorScale::Count; ++iScale)
                if (sValue.compare(CColorScale::name(iScale), Qt::CaseInsensitive) == 0)
                    m_iScale = iScale;
            if (m_iScale < 0 && !parseInt(sValue, 0, CColorScale::Count - 1, m_iScale))
                return fail(QStringLiteral("--scale %1: not a colour scale name or 0 to %2")
                                .arg(sValue)
                                .arg(CColorScale::Count - 1));
        }
    }
    if (bHelp)
        return EAction::Help;
    if (bVersion)
        return EAction::Version;
    if (!m_bRoot && !m_bWindowId)
        return fail(QStringLiteral("--particles, --mode, --scale and --fps need --root or --window-id"));
    // A settings dialog's preview may add --window-id to a command line
    // that holds --root: the window named wins.
    if (m_bRoot && !m_bWindowId) {
        // XScreenSaver names the window it made for the hack.
        const QByteArray cWindow = qgetenv("XSCREENSAVER_WINDOW");
        if (!cWindow.isEmpty() && !parseWindow(QString::fromLatin1(cWindow), m_iWindow))
            return fail(QStringLiteral("XSCREENSAVER_WINDOW=%1: not a window id (decimal or 0x hexadecimal)")
                            .arg(QString::fromLatin1(cWindow)));
    }
    return EAction::Hack;
}

QString CCommandLine::helpText()
{
    QString sScales;
    for (int i = 0; i < CColorScale::Count; ++i)
        sScales += (i ? QStringLiteral(", ") : QString()) + CColorScale::name(i).toLower();
    return QStringLiteral("Usage: quelmar [/s | /p ID | /c]\n"
                          "       quelmar --root | --window-id ID [--particles N] [--mode MODE] [--scale "
                          "SCALE] [--fps]\n"
                          "       quelmar --help | --version\n"
                          "\n"
                          "Without options: /s runs the saver full screen on every monitor, /p ID a\n"
                          "preview inside window ID, anything else opens the settings dialog.\n"
                          "\n"
                          "Screen-saver hack (XScreenSaver, MATE):\n"
                          "  --root            draw into the window named by XSCREENSAVER_WINDOW\n"
                          "                    (decimal or 0x hexadecimal), else into the root window\n"
                          "  --window-id ID    draw into window ID (decimal or 0x hexadecimal)\n"
                          "  --particles N     particle count, 1 to %2\n"
                          "  --mode MODE       dragon, fountain, ring, rotor (or 0 to 3)\n"
                          "  --scale SCALE     %1 (or 0 to 11)\n"
                          "  --fps             show frames per second and the frame step's time\n"
                          "Options not given come from the settings file; the hack writes nothing.\n"
                          "Each option may also be written with one dash (-root).\n"
                          "\n"
                          "Settings: Quelmar.ini beside the program when it is there or the folder is\n"
                          "writable, else in the user's configuration folder (~/.config/Quelmar Qt).\n"
                          "Exit status: 0 done, 2 bad arguments.\n")
        .arg(sScales)
        .arg(CSettingsFile::MaxParticles);
}

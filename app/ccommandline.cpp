// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccommandline.h"

#include "ccommandgrammar.h"

#include <QByteArray>
#include <QRegularExpression>

namespace {

// Names without their dashes: kOwn declares the options by them and parse() asks the grammar with
// the same constants.
const QString kRoot = QStringLiteral("root");
const QString kWindowId = QStringLiteral("window-id");
const QString kFps = QStringLiteral("fps");

// The hack's own options; its rows of the options table come besides the
// shared ones.
const QList<CCommandGrammar::COwnOption> kOwn = {{kRoot, false}, {kWindowId, true}, {kFps, false}};
// Handed to both grammars that parse() builds, so these two rows can be given after /s as well as
// to a hack.
const QList<const COptionTable::COption*> kRows = {&COptionTable::onBattery(), &COptionTable::monitors()};

// What is said of a word that is no window id, _sShown naming it as given.
QString notAnId(const QString& _sShown)
{
    return QStringLiteral("%1: not a window id (decimal or 0x hexadecimal)").arg(_sShown);
}

// "--particles, --mode, ...": every row, as the hack reads them all.
QString rowOptions()
{
    // Built from the table, so a new row shows up in the message without a change here.
    QStringList vNames;
    for (const COptionTable::COption& cRow : COptionTable::rows())
        vNames << QStringLiteral("--") + QLatin1String(cRow.m_pOption);
    return vNames.join(QStringLiteral(", "));
}

} // namespace

// parse() replaces this grammar, so it serves only calls made before that, such as over() or
// grammar().
CCommandLine::CCommandLine() : m_cGrammar(kOwn, kRows)
{}

// _iWindow is written only when the id is good; on false it keeps what the caller had in it.
bool CCommandLine::parseWindow(const QString& _sText, platform::NativeHandle& _iWindow)
{
    // Group 1 takes decimal, group 2 hexadecimal. The digit limits bound the value before it is
    // converted: ten decimal digits fit in 64 bits, eight hexadecimal ones in 32. A leading zero
    // alone stays decimal, so "010" is ten.
    static const QRegularExpression cForm(
        QStringLiteral("^\\s*(?:([+-]?[0-9]{1,10})|0[xX]([0-9a-fA-F]{1,8}))\\s*$"));
    const QRegularExpressionMatch cMatch = cForm.match(_sText);
    if (!cMatch.hasMatch())
        return false;
    qint64 iValue = 0;
    // Group 1 needs at least one digit, so a length of zero means the hexadecimal form matched.
    if (cMatch.capturedLength(1)) {
        iValue = cMatch.captured(1).toLongLong();
        // Ten digits can exceed 32 bits: 4294967296 passes the pattern and must be refused here,
        // or the cast below would wrap it to 0.
        if (iValue < -2147483648LL || iValue > 4294967295LL)
            return false;
    } else {
        iValue = cMatch.captured(2).toLongLong(nullptr, 16);
    }
    // Catches "0", "-0" and "0x0" alike; window() uses 0 to say that no window was named.
    if (iValue == 0)
        return false;
    // The cast wraps modulo 2^32: -1 becomes 4294967295, and -2147483648 becomes 2147483648.
    _iWindow = platform::fromWindowId(static_cast<std::uint32_t>(iValue));
    return true;
}

void CCommandLine::readWindows(const QStringList& _vWords)
{
    // Windows' savers take "/" or "-", and the preview's id after a colon
    // or as the next word.
    static const QRegularExpression cForm(QStringLiteral("^[/-]([scp])(?::(.*))?$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // value() gives an empty string past the end, so a line with only the program name matches
    // nothing and falls to the dialog.
    const QRegularExpressionMatch cMatch = cForm.match(_vWords.value(1));
    const QString sLetter = cMatch.captured(1).toLower();
    // The start is -1 when the colon part is absent and a real position when it is there, even
    // with no text after it. This tells "/p" from "/p:", whose captured text is empty in both
    // cases.
    const bool bColon = cMatch.capturedStart(2) >= 0;
    // A colon rules the saver out: "/s:5" matches the pattern but goes on to the dialog branch.
    if (sLetter == QLatin1String("s") && !bColon) {
        m_eBranch = EBranch::Saver;
    } else if (sLetter == QLatin1String("p")) {
        m_eBranch = EBranch::Preview;
        m_bHostGiven = bColon || _vWords.size() > 2;
        m_sHost = bColon ? cMatch.captured(2) : _vWords.value(2);
        // As given: an empty word shows as "", and a word after "/p:" with
        // nothing after its colon is shown too.
        const auto shown = [](const QString& _sWord) {
            return _sWord.isEmpty() ? QStringLiteral("\"\"") : CCommandGrammar::shown(_sWord);
        };
        m_sHostShown = CCommandGrammar::shown(_vWords.value(1));
        // For the words "/p:" and "123", m_sHost is empty, this flag is true and the shown text
        // becomes "/p: 123". The second word is kept for the message only, not taken as the id.
        m_bIdAfterColonWord = bColon && m_sHost.trimmed().isEmpty() && _vWords.size() > 2;
        if (bColon ? m_bIdAfterColonWord : m_bHostGiven)
            m_sHostShown += QLatin1Char(' ') + shown(_vWords.value(2));
    } else {
        m_eBranch = EBranch::Dialog;
    }
}

// Works on what readWindows() stored, so parse() comes first. _sError is set only on failure,
// _iWindow only on success.
bool CCommandLine::previewHost(platform::NativeHandle& _iWindow, QString& _sError) const
{
    // "/p:" alone names no window either.
    if (!m_bHostGiven || (m_sHost.isEmpty() && m_sHostShown.endsWith(QLatin1Char(':')))) {
        _sError = QStringLiteral("%1 needs the id of the host window").arg(m_sHostShown);
        return false;
    }
    // Has to come before parseWindow(), which would refuse the blank host too, but with the less
    // helpful message.
    if (m_bIdAfterColonWord) {
        _sError = QStringLiteral("%1: no window id after the colon (/p:ID, or /p ID)").arg(m_sHostShown);
        return false;
    }
    if (!parseWindow(m_sHost, _iWindow)) {
        _sError = notAnId(m_sHostShown);
        return false;
    }
    return true;
}

// Returns Error itself, so that parse() can store the reason and leave in one statement.
CCommandLine::EAction CCommandLine::fail(const QString& _sError)
{
    m_sError = _sError;
    return EAction::Error;
}

CCommandLine::EAction CCommandLine::parse(const QStringList& _vArguments)
{
    // An earlier "/s" line leaves a grammar without the hack's options, and isOption() below has
    // to know them.
    m_cGrammar = CCommandGrammar(kOwn, kRows);
    // A reference to the member, not a copy: after the saver's grammar is assigned below, error(),
    // help() and version() are read from that one.
    const CCommandGrammar& cGrammar = m_cGrammar;
    bool bAny = false;
    for (int i = 1; i < _vArguments.size(); ++i)
        bAny = bAny || cGrammar.isOption(_vArguments.at(i));
    const QStringList vWords = CCommandGrammar::withoutQtOptions(_vArguments);
    if (!bAny) {
        readWindows(vWords);
        return EAction::Windows;
    }
    // "/s --monitors span": the saver, with the rows after it over the file.
    static const QRegularExpression cSaver(QStringLiteral("^[/-]s$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Tested on the words without Qt's options, so one of those before "/s" does not hide it.
    const bool bSaver = cSaver.match(vWords.value(1)).hasMatch();
    QStringList vLine = _vArguments;
    if (bSaver) {
        // With no options of its own, this grammar does not know --root, --window-id or --fps. The
        // "/s" word is taken out so that only the program name and the options remain; the match
        // above proves that index 1 exists.
        m_cGrammar = CCommandGrammar({}, kRows);
        vLine = vWords;
        vLine.removeAt(1);
    }
    // The flag is true just when vLine is the line as given, with Qt's own options still in it.
    if (!m_cGrammar.parse(vLine, !bSaver))
        return fail(cGrammar.error());
    // Answered before the window checks, so "--help" needs neither --root nor --window-id beside
    // it.
    if (cGrammar.help())
        return EAction::Help;
    if (cGrammar.version())
        return EAction::Version;
    // Leaves before the hack's checks, which would refuse this line for naming no window.
    if (bSaver) {
        m_eBranch = EBranch::Saver;
        return EAction::Windows;
    }
    m_bRoot = cGrammar.isSet(kRoot);
    m_bWindowId = cGrammar.isSet(kWindowId);
    m_bFps = cGrammar.isSet(kFps);
    if (m_bWindowId && !parseWindow(cGrammar.value(kWindowId), m_iWindow))
        return fail(
            notAnId(QStringLiteral("--window-id ") + CCommandGrammar::shown(cGrammar.value(kWindowId))));
    // Reached by a line such as "--fps" alone: an option of ours, but no window to draw into.
    if (!m_bRoot && !m_bWindowId)
        return fail(QStringLiteral("%1 and --fps need --root or --window-id").arg(rowOptions()));
    // A settings dialog's preview may add --window-id to a command line
    // that holds --root: the window named wins.
    if (m_bRoot && !m_bWindowId) {
        // XScreenSaver names the window it made for the hack.
        const QByteArray cWindow = qgetenv("XSCREENSAVER_WINDOW");
        // An unset or empty variable leaves m_iWindow alone, and runHack() takes 0 as the root
        // window. A malformed one is an error instead of a quiet fall back to the root.
        if (!cWindow.isEmpty() && !parseWindow(QString::fromLatin1(cWindow), m_iWindow))
            return fail(notAnId(QStringLiteral("XSCREENSAVER_WINDOW=") +
                                CCommandGrammar::shown(QString::fromLatin1(cWindow))));
    }
    return EAction::Hack;
}

COptionTable::CValues CCommandLine::over(const COptionTable::CValues& _cBase) const
{
    return m_cGrammar.over(_cBase);
}

QString CCommandLine::helpText()
{
    // The options in kOwn are described by hand, in the usage and in the list, so a new one needs
    // its lines here. The rows of kRows are added singly to let the note on hacks follow the
    // --monitors line.
    return QStringLiteral("Usage: quelmar [/s [--monitors HOW] [--particles N] ... | /p ID | /c]\n"
                          "       quelmar --root | --window-id ID [--particles N] [--mode MODE] [--scale "
                          "SCALE]\n"
                          "               [--on-battery WHAT] [--monitors HOW] [--fps]\n"
                          "       quelmar --help | --version\n"
                          "\n"
                          "Without options, as Windows' own savers take them (any case, / or -): /s runs\n"
                          "the saver full screen on every monitor, /p ID or /p:ID a preview inside\n"
                          "window ID, anything else (/c, nothing) opens the settings dialog.\n"
                          "After /s the options below but --root, --window-id and --fps override the\n"
                          "settings file for that run.\n"
                          "A window ID is decimal or 0x hexadecimal.\n"
                          "\n"
                          "Screen-saver hack (XScreenSaver, MATE):\n"
                          "  --root            draw into the window named by XSCREENSAVER_WINDOW, else\n"
                          "                    into the root window\n"
                          "  --window-id ID    draw into window ID\n"
                          "  --fps             show frames per second and the frame step's time\n") +
           CCommandGrammar::helpLine(COptionTable::onBattery(), false) +
           CCommandGrammar::helpLine(COptionTable::monitors(), false) +
           QStringLiteral("                    As hacks, one per monitor: main keeps all but the primary\n"
                          "                    monitor black; same and span seed every hack from the\n"
                          "                    daemon's blanking time, span showing each its part of the\n"
                          "                    desk; without RandR or that time, each.\n") +
           CCommandGrammar::helpText(false) +
           QStringLiteral("Options not given come from the settings file; the hack writes nothing.\n"
                          "Each option may also be written with one dash (-root).\n"
                          "\n"
                          "Settings: Quelmar.ini in the user's configuration folder (~/.config/Quelmar Qt)\n"
                          "for an installed copy, beside the program for a copy in a folder of your own.\n"
                          "Exit status: 0 done, 1 no screen to run on, 2 bad arguments or a window\n"
                          "that cannot hold the saver, 3 no display to reach.\n");
}

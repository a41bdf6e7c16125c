// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccommandgrammar.h"

#include "coptiontable.h"

namespace {

// Checks a command line against rows of the options table plus a program's own options, and builds
// usage lines from the same rows. The constructor gathers what is accepted; parse() then files
// each raw value under its option's full name and, unless help or the version is asked for, has
// readRows() turn the rows' values into numbers. over() lays those numbers over a base set, so it
// belongs after a parse() that returned true. One object reads one line: values from an earlier
// parse() stay and would count as given twice.
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// "--name" and "-name" are one option; "name" (with any "=value") is
// returned, else empty.
QString optionName(const QString& _sArgument)
{
    // The two-dash form is tested first, since "--mode" also starts with one dash and would
    // otherwise come out as "-mode".
    if (_sArgument.startsWith(QLatin1String("--")))
        return _sArgument.mid(2);
    if (_sArgument.startsWith(QLatin1Char('-')))
        return _sArgument.mid(1);
    return QString();
}

// Qt's options that take a value, as QApplication and its xcb platform
// read them.
const QStringList& qtValueOptions()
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
    return vWithValue;
}

// QApplication takes these out when it is built; they may still be here
// because the line is read before that. The value-taking ones come first.
int qtOptionLength(const QString& _sArgument)
{
    const QStringList& vWithValue = qtValueOptions();
    static const QStringList vFlags = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                                       QStringLiteral("dograb"), QStringLiteral("sync"),
                                       QStringLiteral("widgetcount")};
    const QString sName = optionName(_sArgument);
    if (sName.isEmpty())
        return 0;
    // Written apart, option and value are two arguments, so "-platform xcb" gives 2. Whether a
    // value really follows is not looked at: a count past the end of the line just ends the
    // caller's loop.
    if (vWithValue.contains(sName))
        return 2;
    // "-platform=xcb" carries its value in the same word and gives 1. A flag has to match whole,
    // so "-sync=1" gives 0.
    if (vFlags.contains(sName) || vWithValue.contains(sName.section(QLatin1Char('='), 0, 0)))
        return 1;
    return 0;
}

// _sText after a help line's first 20 columns, broken between words to
// stay within 80 columns.
QString wrapped(const QString& _sText)
{
    QString sResult;
    int iColumn = 20;
    for (const QString& sWord : _sText.split(QLatin1Char(' '))) {
        // The 1 is the space before the word. At column 70 a word of 8 letters ends at 79 and
        // stays, one of 9 moves to the next line. The first word of a line is never moved, so an
        // overlong one cannot cause an empty line.
        if (iColumn > 20 && iColumn + 1 + sWord.size() > 79) {
            sResult += QStringLiteral("\n") + QString(20, QLatin1Char(' '));
            iColumn = 20;
        } else if (iColumn > 20) {
            sResult += QLatin1Char(' ');
            ++iColumn;
        }
        sResult += sWord;
        iColumn += sWord.size();
    }
    return sResult;
}

} // namespace

CCommandGrammar::CCommandGrammar(const QList<COwnOption>& _vOwn,
                                 const QList<const COptionTable::COption*>& _vRows)
{
    // The pointers stay good because rows() hands out one static table that is never changed.
    for (const COptionTable::COption& cRow : COptionTable::rows())
        if (cRow.m_bShared)
            m_vRows.append(&cRow);
    m_vRows += _vRows;
    for (const COptionTable::COption* pRow : m_vRows)
        m_vOptions.append({QLatin1String(pRow->m_pOption), true});
    m_vOptions += {{kHelp, false}, {kVersion, false}};
    // The program's own options come last and find() takes the first match, so one named like a
    // row, "help" or "version" would never be reached.
    m_vOptions += _vOwn;
}

const CCommandGrammar::COwnOption* CCommandGrammar::find(const QString& _sName) const
{
    // -h is the one short form, as most programs have it.
    const QString sName = _sName == QLatin1String("h") ? kHelp : _sName;
    for (const COwnOption& cOption : m_vOptions)
        if (cOption.m_sName == sName)
            return &cOption;
    return nullptr;
}

bool CCommandGrammar::isOption(const QString& _sArgument) const
{
    // Only the name counts here: "--help=3" is an option to this test, though parse() refuses it
    // for its value.
    return find(optionName(_sArgument).section(QLatin1Char('='), 0, 0)) != nullptr;
}

QStringList CCommandGrammar::withoutQtOptions(const QStringList& _vArguments)
{
    QStringList vResult = _vArguments.mid(0, 1);
    for (int i = 1; i < _vArguments.size(); ++i) {
        const int iSkip = qtOptionLength(_vArguments.at(i));
        // The loop adds one itself, hence the minus 1: of "quelmar -platform xcb --mode ring",
        // "quelmar --mode ring" is left.
        if (iSkip)
            i += iSkip - 1;
        else
            vResult.append(_vArguments.at(i));
    }
    return vResult;
}

int CCommandGrammar::qtValueOptionLength(const QString& _sArgument)
{
    const QString sName = optionName(_sArgument);
    const int iEquals = sName.indexOf(QLatin1Char('='));
    // -1 means no "=" at all, 0 an empty name as in "--=x".
    if (iEquals <= 0 || !qtValueOptions().contains(sName.left(iEquals)))
        return 0;
    // The size difference is the number of dashes: "--platform=xcb" gives 14 - 12 + 8 = 10, the
    // length of "--platform".
    return _sArgument.size() - sName.size() + iEquals;
}

QString CCommandGrammar::shown(const QString& _sArgument)
{
    const int iLimit = 40;
    QString sText = _sArgument.size() > iLimit ? _sArgument.left(iLimit) : _sArgument;
    for (QChar& cChar : sText)
        if (cChar.category() == QChar::Other_Control)
            cChar = QLatin1Char('?');
    // The count is that of the whole argument, so 41 characters show as the first 40 and "... (41
    // characters)".
    if (_sArgument.size() > iLimit)
        sText += QStringLiteral("... (%1 characters)").arg(_sArgument.size());
    return sText;
}

// Returns false in every case, so that a caller can record the reason and leave in one statement.
bool CCommandGrammar::fail(const QString& _sError)
{
    m_sError = _sError;
    return false;
}

bool CCommandGrammar::parse(const QStringList& _vArguments, const bool& _bQtOptions)
{
    for (int i = 1; i < _vArguments.size(); ++i) {
        const QString& sArgument = _vArguments.at(i);
        if (_bQtOptions) {
            if (const int iSkip = qtOptionLength(sArgument)) {
                i += iSkip - 1;
                continue;
            }
        }
        QString sName = optionName(sArgument);
        QString sValue;
        const bool bHasValue = sName.contains(QLatin1Char('='));
        if (bHasValue) {
            // Split at the first "=" only: a value may hold more of them, and "--name=a=b" gives
            // "a=b".
            sValue = sName.section(QLatin1Char('='), 1);
            sName = sName.section(QLatin1Char('='), 0, 0);
        }
        const COwnOption* pOption = find(sName);
        if (!pOption)
            return fail(QStringLiteral("unknown argument %1 (see --help)").arg(shown(sArgument)));
        // Looked up by the option's full name, not as typed, so "-h --help" counts as given twice.
        if (m_vValues.contains(pOption->m_sName))
            return fail(QStringLiteral("--%1 given twice").arg(pOption->m_sName));
        if (pOption->m_bValue && !bHasValue) {
            if (i + 1 >= _vArguments.size())
                return fail(QStringLiteral("--%1 needs a value").arg(pOption->m_sName));
            // The next argument is the value whatever it looks like, even "--help", and the step
            // forward keeps it from being read as an option too.
            sValue = _vArguments.at(++i);
        } else if (!pOption->m_bValue && bHasValue) {
            return fail(QStringLiteral("--%1 takes no value").arg(pOption->m_sName));
        }
        m_vValues.insert(pOption->m_sName, sValue);
    }
    m_bHelp = isSet(kHelp);
    m_bVersion = isSet(kVersion);
    // With help or the version asked for, the rows' values are not checked and stay -1, so a bad
    // value does not stand in the way of the help text.
    return m_bHelp || m_bVersion || readRows();
}

COptionTable::CValues CCommandGrammar::over(const COptionTable::CValues& _cBase) const
{
    COptionTable::CValues cValues = _cBase;
    // Not given is -1, which no accepted value can be, as numbers are read without a sign. Fields
    // without a row in this grammar keep the base's value.
    for (const COptionTable::COption* pRow : m_vRows)
        if (m_cGiven.*pRow->m_pValue >= 0)
            cValues.*pRow->m_pValue = m_cGiven.*pRow->m_pValue;
    return cValues;
}

bool CCommandGrammar::readRows()
{
    // Goes in the order of the rows, not of the line, so with two bad values the earlier row's is
    // reported. Later rows then stay unread at -1.
    for (const COptionTable::COption* pRow : m_vRows) {
        const QString sName = QLatin1String(pRow->m_pOption);
        if (!isSet(sName))
            continue;
        int& iValue = m_cGiven.*pRow->m_pValue;
        iValue = pRow->find(value(sName));
        // All four texts go into one arg() call, which fills the places in a single pass: a "%3"
        // typed by the user is shown as it is and not replaced.
        if (iValue < 0)
            return fail(
                QStringLiteral("--%1 %2: not %3%4")
                    .arg(sName, shown(value(sName)),
                         pRow->m_vNames.isEmpty() ? QStringLiteral("a whole number from ") : QString(),
                         pRow->choices()));
    }
    return true;
}

QString CCommandGrammar::helpLine(const COptionTable::COption& _cRow, const bool& _bDefault)
{
    const QString sDefault =
        _bDefault ? QStringLiteral(" (default: %1)").arg(_cRow.defaultText()) : QString();
    // Padding to 19 and one space put the text at column 20, where wrapped() starts counting. "
    // --on-battery WHAT" is exactly 19 wide; a longer left part is not cut and would push its text
    // out of line.
    return QStringLiteral("  --%1 %2")
               .arg(QLatin1String(_cRow.m_pOption), QLatin1String(_cRow.m_pWord))
               .leftJustified(19) +
           QLatin1Char(' ') + wrapped(QString::fromLatin1(_cRow.m_pHelp).arg(_cRow.choices() + sDefault)) +
           QLatin1Char('\n');
}

QString CCommandGrammar::helpText(const bool& _bDefaults)
{
    QString sText;
    for (const COptionTable::COption& cRow : COptionTable::rows())
        if (cRow.m_bShared)
            sText += helpLine(cRow, _bDefaults);
    // These fixed lines are padded by hand to the same column 20 as helpLine() uses.
    return sText + QStringLiteral("  -h, --help        show this text\n"
                                  "  --version         show the version\n");
}

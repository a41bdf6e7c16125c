// SPDX-License-Identifier: GPL-3.0-or-later
// QSettings' INI reading (Qt 5): lines, sections, key escapes, value
// quoting and escapes, lists, "@" values (QSettingsPrivate::stringToVariant
// in Qt 5.15). Text is Latin-1, as QSettings
// reads an INI file without a codec.

#include "cinitext.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>

namespace {

// Turns INI text held in memory into a map of typed values, in one forward pass with nothing kept
// between calls. The parsing loop hands its position to the line splitter, which moves it on and
// reports where the line starts, how long it is and where its '=' stands. Key and value are then
// decoded separately from those offsets into the same byte array, so the text is never cut into
// line copies. Decoded text goes through the "@" conversion last, after escapes and quotes are
// resolved. Raw file bytes need the clean-up at the end of the file first, since the parser itself
// knows nothing of UTF-16.
bool isSpace(const char& _c)
{
    return _c == ' ' || _c == '\t' || _c == '\n' || _c == '\r' || _c == '\f' || _c == '\v';
}

// One logical line from _iPos on: a line goes on past a line end that is
// escaped or inside quotes; a ';' begins a comment. False at the end.
bool nextLine(const QByteArray& _cText, int& _iPos, int& _iStart, int& _iLength, int& _iEquals)
{
    const int iSize = _cText.size();
    bool bQuoted = false;
    _iEquals = -1;
    _iStart = _iPos;
    while (_iStart < iSize && isSpace(_cText.at(_iStart)))
        ++_iStart;
    int i = _iStart;
    while (i < iSize) {
        const char c = _cText.at(i);
        ++i;
        if (c == '=') {
            // Only the first '=' outside quotes splits key from value, so "a=b=c" gives key "a"
            // and value "b=c".
            if (!bQuoted && _iEquals == -1)
                _iEquals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == _iStart + 1) {
                ++_iStart;
            } else if (!bQuoted) {
                // The line end is left unread: it stays out of the length, and the next call skips
                // it as leading space.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The character after a backslash is consumed unseen, so an escaped quote does not
            // toggle bQuoted and an escaped line end does not end the line. A CR LF or LF CR pair
            // counts as one line end.
            if (i < iSize) {
                const char c1 = _cText.at(i++);
                if (i < iSize) {
                    const char c2 = _cText.at(i);
                    if ((c1 == '\n' && c2 == '\r') || (c1 == '\r' && c2 == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            // A quote that is never closed makes the line run to the end of the text.
            bQuoted = !bQuoted;
        } else if (c == ';') {
            if (i == _iStart + 1) {
                // A ';' at the very start drops the whole comment and the blanks after it, then
                // starts the line afresh, so one call can pass several comment lines.
                while (i < iSize && _cText.at(i) != '\n' && _cText.at(i) != '\r')
                    ++i;
                while (i < iSize && isSpace(_cText.at(i)))
                    ++i;
                _iStart = i;
            } else if (!bQuoted) {
                // Stepping back leaves the ';' for the next call, which then sees it first and
                // skips the comment. In "a=1;x" the line is "a=1", of length 3, and _iPos stays at
                // 3.
                --i;
                break;
            }
        }
    }
    _iPos = i;
    _iLength = i - _iStart;
    // Leading blanks and comments are already passed, so a length of zero means that the text is
    // used up.
    return _iLength > 0;
}

// "%XX" and "%UXXXX" stand for a character, '\\' for '/'.
QString unescapedKey(const QByteArray& _cText, const int& _iFrom, const int& _iTo)
{
    QString sKey;
    int i = _iFrom;
    while (i < _iTo) {
        const char c = _cText.at(i);
        if (c == '\\') {
            sKey += QLatin1Char('/');
            ++i;
            continue;
        }
        // A '%' as the last character has nothing to decode and stands for itself.
        if (c != '%' || i == _iTo - 1) {
            sKey += QLatin1Char(c);
            ++i;
            continue;
        }
        int iDigits = 2;
        int iFirst = i + 1;
        if (_cText.at(i + 1) == 'U') {
            ++iFirst;
            iDigits = 4;
        }
        bool bOk = false;
        // An escape cut off by the end of the key leaves bOk false. "%20" gives a space and
        // "%U20AC" the euro sign, but "%2" stays "%2".
        const int iCode = iFirst + iDigits > _iTo ? 0 : _cText.mid(iFirst, iDigits).toInt(&bOk, 16);
        if (!bOk) {
            sKey += QLatin1Char('%');
            // Only the '%' is taken here; the characters after it are read again as ordinary ones.
            ++i;
            continue;
        }
        sKey += QChar(iCode);
        i = iFirst + iDigits;
    }
    return sKey;
}

// Cuts blanks from the end but never below _iLimit, the length up to which the text came from
// escapes or quotes. For x\t followed by two spaces the limit is 2: the spaces go, the escaped tab
// stays.
void chopTrailingSpaces(QString& _sText, const int& _iLimit)
{
    int n = _sText.size() - 1;
    while (n >= _iLimit && (_sText.at(n) == QLatin1Char(' ') || _sText.at(n) == QLatin1Char('\t')))
        _sText.truncate(n--);
}

int hexValue(const char& _c)
{
    if (_c >= '0' && _c <= '9')
        return _c - '0';
    if (_c >= 'a' && _c <= 'f')
        return _c - 'a' + 10;
    if (_c >= 'A' && _c <= 'F')
        return _c - 'A' + 10;
    // Callers take -1 as the end of a run of hex digits.
    return -1;
}

// A value: quotes keep spaces and commas, backslash escapes as in C, and
// unquoted commas make a list. True for a list (in _vList).
bool unescapedValue(const QByteArray& _cText, const int& _iFrom, const int& _iTo, QString& _sValue,
                    QStringList& _vList)
{
    static const char aEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                       {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                       {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool bList = false;
    // bInQuotes tells whether the position is inside quotes now; bQuoted, whether the current list
    // item has had a quote at all, which turns off trimming for that item.
    bool bInQuotes = false;
    bool bQuoted = false;
    int i = _iFrom;
    const auto skipSpaces = [&] {
        while (i < _iTo && (_cText.at(i) == ' ' || _cText.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    int iChopLimit = _sValue.size();
    while (i < _iTo) {
        const char c = _cText.at(i);
        if (c == '\\') {
            ++i;
            // A lone backslash at the very end of the value is dropped.
            if (i >= _iTo)
                break;
            const char e = _cText.at(i++);
            bool bDone = false;
            for (const auto& aEscape : aEscapes)
                if (e == aEscape[0]) {
                    _sValue += QLatin1Char(aEscape[1]);
                    bDone = true;
                    break;
                }
            if (!bDone) {
                if (e == 'x' && i < _iTo && hexValue(_cText.at(i)) >= 0) {
                    int iCode = 0;
                    // Takes as many hex digits as follow and keeps the low 16 bits: \x41 is 'A',
                    // and \x12345 ends as 0x2345.
                    while (i < _iTo && hexValue(_cText.at(i)) >= 0)
                        iCode = ((iCode << 4) + hexValue(_cText.at(i++))) & 0xffff;
                    _sValue += QChar(static_cast<ushort>(iCode));
                } else if (e >= '0' && e <= '7') {
                    int iCode = e - '0';
                    // Octal runs are not limited to three digits either. \101 goes 1, 8, 65, which
                    // is 'A'.
                    while (i < _iTo && _cText.at(i) >= '0' && _cText.at(i) <= '7')
                        iCode = ((iCode << 3) + (_cText.at(i++) - '0')) & 0xffff;
                    _sValue += QChar(static_cast<ushort>(iCode));
                } else if (e == '\n' || e == '\r') {
                    // An escaped line end continues the value.
                    if (i < _iTo) {
                        const char e2 = _cText.at(i);
                        if ((e2 == '\n' || e2 == '\r') && e2 != e)
                            ++i;
                    }
                }
                // Any other escaped character is dropped.
            }
            // Whatever an escape produced is shielded from the trimming of trailing blanks.
            iChopLimit = _sValue.size();
        } else if (c == '"') {
            ++i;
            bQuoted = true;
            bInQuotes = !bInQuotes;
            if (!bInQuotes) {
                // Blanks between a closing quote and the next comma or text are not part of the
                // value.
                skipSpaces();
                iChopLimit = _sValue.size();
            }
        } else if (c == ',' && !bInQuotes) {
            if (!bQuoted)
                chopTrailingSpaces(_sValue, iChopLimit);
            // The first comma turns the value into a list; the text gathered so far becomes its
            // first item.
            if (!bList) {
                bList = true;
                _vList.clear();
            }
            _vList.append(_sValue);
            _sValue.clear();
            // Each item starts with its own quote state and limit, so a quoted item does not keep
            // the blanks of an unquoted one after it.
            bQuoted = false;
            ++i;
            skipSpaces();
            iChopLimit = 0;
        } else {
            // Starting one past i guarantees progress and lets a comma inside quotes through as
            // plain text.
            int j = i + 1;
            while (j < _iTo && _cText.at(j) != '\\' && _cText.at(j) != '"' && _cText.at(j) != ',')
                ++j;
            _sValue += QString::fromLatin1(_cText.constData() + i, j - i);
            i = j;
        }
    }
    if (!bQuoted)
        chopTrailingSpaces(_sValue, iChopLimit);
    // The last item has no comma after it. "a," therefore gives two items, the second one empty.
    if (bList)
        _vList.append(_sValue);
    return bList;
}

// "@Rect(1 2 3 4)": the words between the parentheses, split at each
// space; the text ends with ')'.
QStringList arguments(const QString& _sValue, const int& _iOpen)
{
    QStringList vWords;
    QString sWord;
    for (int i = _iOpen + 1; i < _sValue.size(); ++i) {
        const QChar c = _sValue.at(i);
        if (c == QLatin1Char(')')) {
            vWords.append(sWord);
        } else if (c == QLatin1Char(' ')) {
            // Two spaces in a row yield an empty word, so "@Size(1  2)" has three words and fails
            // the count in toVariant.
            vWords.append(sWord);
            sWord.clear();
        } else {
            sWord.append(c);
        }
    }
    return vWords;
}

// A value QSettings wrote with QDataStream ("@Variant(...)", and
// "@DateTime(...)" in the stream version of Qt 5.6).
QVariant streamed(const QString& _sValue, const int& _iOffset, const QDataStream::Version& _eVersion)
{
    // Latin-1 maps each character back to the one byte it was read from. The closing ')' stays at
    // the end, unread once the stream has its value.
    QByteArray cBytes = _sValue.mid(_iOffset).toLatin1();
    QDataStream cStream(&cBytes, QIODevice::ReadOnly);
    // The version decides the byte layout, so it has to be set before anything is read.
    cStream.setVersion(_eVersion);
    QVariant cValue;
    cStream >> cValue;
    return cValue;
}

// A "@" value as QSettings reads it; one it does not know, or whose
// arguments do not fit, stays text, and "@@" is a plain "@" whatever
// follows it.
QVariant toVariant(const QString& _sValue)
{
    if (!_sValue.startsWith(QLatin1Char('@')))
        return QVariant(_sValue);
    if (_sValue.endsWith(QLatin1Char(')'))) {
        const auto named = [&](const char* _pName) { return _sValue.startsWith(QLatin1String(_pName)); };
        // The prefix is 11 characters long, and 12 leaves out the ')' too: "@ByteArray(ab)" has 14
        // characters, so mid(11, 2) gives "ab".
        if (named("@ByteArray("))
            return QVariant(_sValue.mid(11, _sValue.size() - 12).toLatin1());
        if (named("@String("))
            return QVariant(_sValue.mid(8, _sValue.size() - 9));
        if (named("@Variant("))
            return streamed(_sValue, 9, QDataStream::Qt_4_0);
        if (named("@DateTime("))
            return streamed(_sValue, 10, QDataStream::Qt_5_6);
        if (named("@Rect(")) {
            const QStringList vArguments = arguments(_sValue, 5);
            // Only the number of words is checked; a word that is no number becomes 0. With
            // another count, control falls through to the plain text return below.
            if (vArguments.size() == 4)
                return QVariant(QRect(vArguments[0].toInt(), vArguments[1].toInt(), vArguments[2].toInt(),
                                      vArguments[3].toInt()));
        } else if (named("@Size(")) {
            const QStringList vArguments = arguments(_sValue, 5);
            if (vArguments.size() == 2)
                return QVariant(QSize(vArguments[0].toInt(), vArguments[1].toInt()));
        } else if (named("@Point(")) {
            const QStringList vArguments = arguments(_sValue, 6);
            if (vArguments.size() == 2)
                return QVariant(QPoint(vArguments[0].toInt(), vArguments[1].toInt()));
        } else if (_sValue == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (_sValue.startsWith(QLatin1String("@@")))
        return QVariant(_sValue.mid(1));
    return QVariant(_sValue);
}

// A list stays a QStringList unless some item begins with a single '@'; then the whole list
// becomes a QVariantList, its plain items included.
QVariant toVariant(const QStringList& _vList)
{
    QStringList vTexts = _vList;
    for (QString& sText : vTexts) {
        if (!sText.startsWith(QLatin1Char('@')))
            continue;
        if (sText.size() >= 2 && sText.at(1) == QLatin1Char('@')) {
            sText.remove(0, 1);
            continue;
        }
        QVariantList vValues;
        // Converts from the untouched _vList, not from vTexts: an earlier "@@Size(1 2)" has
        // already lost an '@' there and would wrongly turn into a size.
        for (const QString& sValue : _vList)
            vValues.append(toVariant(sValue));
        return vValues;
    }
    return vTexts;
}

} // namespace

QVariantMap CIniText::parse(const QByteArray& _cText)
{
    QVariantMap vValues;
    QString sSection;
    int iPos = _cText.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int iStart = 0;
    int iLength = 0;
    int iEquals = -1;
    while (nextLine(_cText, iPos, iStart, iLength, iEquals)) {
        if (_cText.at(iStart) == '[') {
            // The search runs through the whole text, so a ']' found past this line does not
            // count; the name then reaches to the line's end.
            const int iClose = _cText.indexOf(']', iStart);
            QByteArray cName = iClose == -1 || iClose >= iStart + iLength
                                   ? _cText.mid(iStart + 1, iLength - 1)
                                   : _cText.mid(iStart + 1, iClose - iStart - 1);
            cName = cName.trimmed();
            // Keys under "[General]" get no prefix, just like keys before any section.
            if (cName.compare("general", Qt::CaseInsensitive) == 0) {
                sSection.clear();
            } else {
                // "[%General]" is how a section really named "General" is told from the default
                // one; its keys come as "General/key".
                sSection = cName.compare("%general", Qt::CaseInsensitive) == 0
                               ? QString::fromLatin1(cName.mid(1))
                               : unescapedKey(cName, 0, cName.size());
                sSection += QLatin1Char('/');
            }
            continue;
        }
        if (iEquals == -1)
            continue;
        // Blanks before '=' do not belong to the key: in "key = 1" the end moves from 4 back to 3.
        int iKeyEnd = iEquals;
        while (iKeyEnd > iStart && (_cText.at(iKeyEnd - 1) == ' ' || _cText.at(iKeyEnd - 1) == '\t'))
            --iKeyEnd;
        const QString sKey = unescapedKey(_cText, iStart, iKeyEnd);
        QString sValue;
        QStringList vList;
        const bool bList = unescapedValue(_cText, iEquals + 1, iStart + iLength, sValue, vList);
        // QSettings looks no empty key up.
        if (!sKey.isEmpty())
            vValues.insert(sSection + sKey, bList ? toVariant(vList) : toVariant(sValue));
    }
    return vValues;
}

namespace {

// UTF-16 without a mark: text of this program is ASCII, so one byte of
// nearly every pair is zero, the high one. Pairs of two zeros (padding)
// tell nothing.
const char* utf16Without(const QByteArray& _cBytes)
{
    int iLowFirst = 0, iHighFirst = 0, iNoZero = 0;
    for (int i = 0; i + 1 < _cBytes.size(); i += 2) {
        const bool bFirst = _cBytes.at(i) == 0;
        const bool bSecond = _cBytes.at(i + 1) == 0;
        if (bFirst && !bSecond)
            ++iHighFirst;
        else if (!bFirst && bSecond)
            ++iLowFirst;
        else if (!bFirst && !bSecond)
            ++iNoZero;
    }
    // At least four in five of the telling pairs must agree: 8 low-first pairs outweigh 2 others,
    // 7 do not. The test for more than zero keeps empty or all-zero input from passing as 0 >= 0.
    if (iLowFirst > 0 && iLowFirst >= 4 * (iHighFirst + iNoZero))
        return "UTF-16LE";
    if (iHighFirst > 0 && iHighFirst >= 4 * (iLowFirst + iNoZero))
        return "UTF-16BE";
    return nullptr;
}

} // namespace

QByteArray CIniText::plain(const QByteArray& _cBytes)
{
    QByteArray cText = _cBytes;
    const bool bMarked = cText.startsWith("\xFF\xFE") || cText.startsWith("\xFE\xFF");
    const char* pCodec = bMarked ? (cText.at(0) == '\xFF' ? "UTF-16LE" : "UTF-16BE") : utf16Without(cText);
    if (pCodec) {
        if (bMarked)
            cText.remove(0, 2);
        // A file cut off within a UTF-16 unit leaves an odd byte, which cannot be decoded.
        if (cText.size() % 2 != 0)
            cText.chop(1);
        // Decoding comes before NULs are dropped, because in UTF-16 a zero byte is half of a
        // character.
        cText = QTextCodec::codecForName(pCodec)->toUnicode(cText).toUtf8();
    }
    const auto dropNuls = [&]() {
        int iFirst = 0;
        while (iFirst < cText.size() && cText.at(iFirst) == 0)
            ++iFirst;
        // Bytes that are all zero leave iFirst at the size, and the text becomes empty. NULs
        // between other characters stay.
        int iEnd = cText.size();
        while (iEnd > iFirst && cText.at(iEnd - 1) == 0)
            --iEnd;
        cText = cText.mid(iFirst, iEnd - iFirst);
    };
    dropNuls();
    if (cText.startsWith("\xEF\xBB\xBF")) {
        cText.remove(0, 3);
        // The first pass can uncover a mark behind leading NULs, and removing the mark can uncover
        // more of them.
        dropNuls();
    }
    return cText;
}

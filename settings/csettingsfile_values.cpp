// SPDX-License-Identifier: GPL-3.0-or-later
// What the keys of the settings file mean: the settings, and the
// run-state flags with the record of the process that set them.

#include "csettingsfile.h"

#include "process.h"

#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// A stored number as a 64-bit integer: a number beyond even that range
// reads as the nearest end of it, anything that is no integer as 0.
qint64 toInteger(const QVariant& _cValue)
{
    bool bOk = false;
    const qint64 iValue = _cValue.toLongLong(&bOk);
    if (bOk)
        return iValue;
    if (_cValue.type() == QVariant::String) {
        static const QRegularExpression cDigits(QStringLiteral("^[+-]?[0-9]+$"));
        const QString sText = _cValue.toString().trimmed();
        if (cDigits.match(sText).hasMatch())
            return sText.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                      : std::numeric_limits<qint64>::max();
    }
    return 0;
}

int toInt(const QVariant& _cValue)
{
    return static_cast<int>(std::clamp<qint64>(toInteger(_cValue), std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

// A record lists the processes that hold a flag: the savers and dialogs of
// the users sharing the file. A machine might allow millions of processes,
// but none runs more than a handful of these at once; 256 is far beyond
// that and keeps each poll's work small, whatever a file holds.
constexpr int MaxHolders = 256;
// The longest record of MaxHolders ids (10 digits at most) or starts (20),
// one separator each: the text beyond it is not looked at.
constexpr int MaxIdText = MaxHolders * 11;
constexpr int MaxStartText = MaxHolders * 21;

// A record's words, separated by spaces or commas: at most MaxHolders of
// them, from at most _iMaxText characters, so a long record costs no more
// than one of MaxHolders. A word cut off at that end is dropped.
QStringList words(const QVariant& _cValue, const int& _iMaxText)
{
    QString sText = _cValue.type() == QVariant::StringList
                        ? _cValue.toStringList().mid(0, MaxHolders).join(QLatin1Char(' '))
                        : _cValue.toString();
    const auto isGap = [](const QChar& _c) { return _c.isSpace() || _c == QLatin1Char(','); };
    const bool bCut = sText.size() > _iMaxText;
    if (bCut) {
        const bool bWhole = isGap(sText.at(_iMaxText));
        sText.truncate(_iMaxText);
        while (!bWhole && !sText.isEmpty() && !isGap(sText.back()))
            sText.chop(1);
    }
    QStringList vWords;
    int i = 0;
    while (i < sText.size() && vWords.size() < MaxHolders) {
        while (i < sText.size() && isGap(sText.at(i)))
            ++i;
        const int iStart = i;
        while (i < sText.size() && !isGap(sText.at(i)))
            ++i;
        if (i > iStart)
            vWords.append(sText.mid(iStart, i - iStart));
    }
    return vWords;
}

// An id a process can have: 1 to INT_MAX, in decimal digits (a pid_t is an
// int; Windows' ids are kept in the same range). 0 for anything else.
std::uint64_t processId(const QString& _sWord)
{
    if (_sWord.isEmpty() || _sWord.size() > 10)
        return 0;
    for (const QChar& c : _sWord)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const qulonglong iId = _sWord.toULongLong();
    return iId <= static_cast<qulonglong>(std::numeric_limits<int>::max()) ? iId : 0;
}

// The processes a flag's record names, each "id" with its "start" at the
// same place: one number each from one process, several, separated by
// spaces, when several hold the flag (two savers at once). Ids no process
// can have are passed over.
std::vector<platform::ProcessIdentity> holders(const QVariantMap& _vValues, const char* _pFlag)
{
    const QStringList vIds = words(_vValues.value(CSettingsFile::writerIdKey(_pFlag)), MaxIdText);
    const QStringList vStarts = words(_vValues.value(CSettingsFile::writerStartKey(_pFlag)), MaxStartText);
    std::vector<platform::ProcessIdentity> vHolders;
    for (int i = 0; i < vIds.size(); ++i) {
        platform::ProcessIdentity cHolder;
        cHolder.id = processId(vIds.at(i));
        if (cHolder.id == 0)
            continue;
        bool bOk = false;
        cHolder.start = vStarts.value(i).toULongLong(&bOk);
        if (!bOk)
            cHolder.start = 0;
        vHolders.push_back(cHolder);
    }
    return vHolders;
}

// Whether the flag has a record at all, usable or not.
bool hasRecord(const QVariantMap& _vValues, const char* _pFlag)
{
    return !words(_vValues.value(CSettingsFile::writerIdKey(_pFlag)), MaxIdText).isEmpty();
}

bool runs(const platform::ProcessIdentity& _cProcess)
{
    return platform::processState(_cProcess) != platform::ProcessState::Gone;
}

// False when no process of the flag's record still runs, and when the
// record names none a system can have (999999999999, -5, text): such a
// record holds nothing. A flag without a record (written by hand, or by
// another copy of the program) keeps its meaning.
bool writerRuns(const QVariantMap& _vValues, const char* _pFlag)
{
    if (!hasRecord(_vValues, _pFlag))
        return true;
    const std::vector<platform::ProcessIdentity> vHolders = holders(_vValues, _pFlag);
    return std::any_of(vHolders.begin(), vHolders.end(), runs);
}

// A row's stored value as it reads: a name in any case or its index for a
// named row (anything else, a file written by hand, is the default), the
// number for the rest.
int fromFile(const COptionTable::COption& _cRow, const QVariant& _cValue)
{
    switch (_cRow.m_eStored) {
    case COptionTable::EStored::Count:
        return static_cast<int>(std::clamp<qint64>(toInteger(_cValue), _cRow.m_iLow, _cRow.m_iHigh));
    case COptionTable::EStored::Index:
        return toInt(_cValue);
    case COptionTable::EStored::Name:
        break;
    }
    const int iValue = _cValue.type() == QVariant::String ? _cRow.find(_cValue.toString().trimmed()) : -1;
    return iValue < 0 ? _cRow.m_iDefault : iValue;
}

void store(QSettings& _cSettings, const COptionTable::CValues& _cValues)
{
    for (const COptionTable::COption& cRow : COptionTable::rows()) {
        const QString sKey = QLatin1String(cRow.m_pKey);
        const int iValue = _cValues.*cRow.m_pValue;
        if (cRow.m_eStored != COptionTable::EStored::Name)
            _cSettings.setValue(sKey, iValue);
        else if (iValue != cRow.m_iDefault || _cSettings.contains(sKey))
            _cSettings.setValue(sKey, cRow.m_vNames.value(iValue).toLower());
    }
}

} // namespace

qint64 CSettingsFile::storedCount(const QVariant& _cValue)
{
    return fromFile(COptionTable::particle(), _cValue);
}

COptionTable::CValues CSettingsFile::settings() const
{
    QVariantMap vValues;
    if (!read(vValues))
        return COptionTable::Defaults;
    COptionTable::CValues cValues = COptionTable::Defaults;
    for (const COptionTable::COption& cRow : COptionTable::rows())
        cValues.*cRow.m_pValue = fromFile(cRow, vValues.value(QLatin1String(cRow.m_pKey)));
    return cValues;
}

bool CSettingsFile::storeSettings(const COptionTable::CValues& _cValues, QString* _pError)
{
    return update([&](QSettings& _cSettings, const bool&) { store(_cSettings, _cValues); }, _pError);
}

bool CSettingsFile::flag(const char* _pFlag) const
{
    QVariantMap vValues;
    if (!read(vValues))
        return false;
    return vValues.value(QLatin1String(_pFlag)).toBool() && writerRuns(vValues, _pFlag);
}

bool CSettingsFile::setFlag(const char* _pFlag, const bool& _bValue, const COptionTable::CValues& _cNewFile,
                            QString* _pError)
{
    return update(
        [&](QSettings& _cSettings, const bool& _bNew) {
            if (_bNew)
                store(_cSettings, _cNewFile);
            // Who holds it, so that a reader can tell a flag left by a
            // process that was killed, and a process that ends withdraws
            // the flag only when no other still holds it.
            const QString sId = writerIdKey(_pFlag);
            const QString sStart = writerStartKey(_pFlag);
            QVariantMap vRecord;
            for (const QString& sKey : {sId, sStart})
                if (_cSettings.contains(sKey))
                    vRecord.insert(sKey, _cSettings.value(sKey));
            const platform::ProcessIdentity cSelf = platform::currentProcess();
            std::vector<platform::ProcessIdentity> vHolders;
            // A record of another process is only kept while the flag is
            // true: a false flag's leftover record holds nothing.
            if (_cSettings.value(QLatin1String(_pFlag)).toBool())
                for (const platform::ProcessIdentity& cHolder : holders(vRecord, _pFlag))
                    if (cHolder.id != cSelf.id && runs(cHolder))
                        vHolders.push_back(cHolder);
            // Room for this one within the cap; the latest holders stay.
            if (_bValue) {
                if (vHolders.size() >= static_cast<std::size_t>(MaxHolders))
                    vHolders.erase(vHolders.begin(), vHolders.end() - (MaxHolders - 1));
                vHolders.push_back(cSelf);
            }
            _cSettings.setValue(QLatin1String(_pFlag), _bValue || !vHolders.empty());
            if (vHolders.empty()) {
                _cSettings.remove(sId);
                _cSettings.remove(sStart);
                return;
            }
            QStringList vIds, vStarts;
            for (const platform::ProcessIdentity& cHolder : vHolders) {
                vIds << QString::number(static_cast<qulonglong>(cHolder.id));
                vStarts << QString::number(static_cast<qulonglong>(cHolder.start));
            }
            _cSettings.setValue(sId, vIds.join(QLatin1Char(' ')));
            if (std::any_of(vHolders.begin(), vHolders.end(),
                            [](const platform::ProcessIdentity& _cHolder) { return _cHolder.start != 0; }))
                _cSettings.setValue(sStart, vStarts.join(QLatin1Char(' ')));
            else
                _cSettings.remove(sStart);
        },
        _pError);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// What the keys of the settings file mean: the three settings, and the
// run-state flags with the record of the process that set them.

#include "csettingsfile.h"

#include "process.h"

#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <limits>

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

// False when the flag's record names a process that no longer runs. A flag
// without a record (written by hand, or by another copy of the program)
// keeps its meaning.
bool writerRuns(const QVariantMap& _vValues, const char* _pFlag)
{
    bool bOk = false;
    platform::ProcessIdentity cWriter;
    cWriter.id = _vValues.value(CSettingsFile::writerIdKey(_pFlag)).toULongLong(&bOk);
    if (!bOk || cWriter.id == 0)
        return true;
    cWriter.start = _vValues.value(CSettingsFile::writerStartKey(_pFlag)).toULongLong(&bOk);
    if (!bOk)
        cWriter.start = 0;
    return platform::processState(cWriter) != platform::ProcessState::Gone;
}

void store(QSettings& _cSettings, const CSettingsFile::CValues& _cValues)
{
    _cSettings.setValue(QLatin1String(CSettingsFile::Particle), _cValues.m_iParticle);
    _cSettings.setValue(QLatin1String(CSettingsFile::Mode), _cValues.m_iMode);
    _cSettings.setValue(QLatin1String(CSettingsFile::Scale), _cValues.m_iScale);
}

} // namespace

qint64 CSettingsFile::storedCount(const QVariant& _cValue)
{
    return std::clamp<qint64>(toInteger(_cValue), 0, MaxParticles);
}

CSettingsFile::CValues CSettingsFile::settings() const
{
    QVariantMap vValues;
    if (!read(vValues))
        return Defaults;
    return {static_cast<int>(storedCount(vValues.value(QLatin1String(Particle)))),
            toInt(vValues.value(QLatin1String(Mode))), toInt(vValues.value(QLatin1String(Scale)))};
}

bool CSettingsFile::storeSettings(const CValues& _cValues, QString* _pError)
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

bool CSettingsFile::setFlag(const char* _pFlag, const bool& _bValue, const CValues& _cNewFile,
                            QString* _pError)
{
    return update(
        [&](QSettings& _cSettings, const bool& _bNew) {
            if (_bNew)
                store(_cSettings, _cNewFile);
            _cSettings.setValue(QLatin1String(_pFlag), _bValue);
            // Who set it, so that a reader can tell a flag left by a process
            // that was killed; a flag withdrawn needs no record.
            const QString sId = writerIdKey(_pFlag);
            const QString sStart = writerStartKey(_pFlag);
            if (_bValue) {
                const platform::ProcessIdentity cSelf = platform::currentProcess();
                _cSettings.setValue(sId, static_cast<qulonglong>(cSelf.id));
                if (cSelf.start != 0)
                    _cSettings.setValue(sStart, static_cast<qulonglong>(cSelf.start));
                else
                    _cSettings.remove(sStart);
            } else {
                _cSettings.remove(sId);
                _cSettings.remove(sStart);
            }
        },
        _pError);
}

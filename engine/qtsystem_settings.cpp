// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the run-state flags. Every operation reads or
// updates the file anew (CSettingsFile), so each read sees what other
// processes wrote and each write reaches the file before the operation
// returns, or is lost.

#include "qtsystem.h"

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

} // namespace

qint64 QtSystem::storedCount(const QVariant& _cValue)
{
    return std::clamp<qint64>(toInteger(_cValue), 0, MaxParticles);
}

void QtSystem::loadSettings()
{
    if (m_sFileName.isEmpty())
        return;
    QVariantMap vValues;
    if (!CSettingsFile(m_sFileName).read(vValues)) {
        setParticle(100000);
        setMode(3);
        setScale(1);
        return;
    }
    setParticle(static_cast<int>(storedCount(vValues.value(QLatin1String(CSettingsFile::Particle)))));
    setMode(toInt(vValues.value(QLatin1String(CSettingsFile::Mode))));
    setScale(toInt(vValues.value(QLatin1String(CSettingsFile::Scale))));
}

bool QtSystem::saveSettings(QString* _pError)
{
    if (m_sFileName.isEmpty())
        return true;
    return CSettingsFile(m_sFileName)
        .update([this](QSettings& _cSettings, const bool&) { storeSettings(_cSettings); }, _pError);
}

void QtSystem::storeSettings(QSettings& _cSettings) const
{
    _cSettings.setValue(QLatin1String(CSettingsFile::Particle), getParticle());
    _cSettings.setValue(QLatin1String(CSettingsFile::Mode), getMode());
    _cSettings.setValue(QLatin1String(CSettingsFile::Scale), getScale());
}

bool QtSystem::readFlag(const char* _pKey) const
{
    if (m_sFileName.isEmpty())
        return false;
    QVariantMap vValues;
    if (!CSettingsFile(m_sFileName).read(vValues))
        return false;
    return vValues.value(QLatin1String(_pKey)).toBool() && writerRuns(vValues, _pKey);
}

void QtSystem::writeFlag(const char* _pKey, const bool& _bValue)
{
    if (m_sFileName.isEmpty())
        return;
    CSettingsFile(m_sFileName).update([&](QSettings& _cSettings, const bool& _bNew) {
        // A new file always begins with the three settings.
        if (_bNew)
            storeSettings(_cSettings);
        _cSettings.setValue(QLatin1String(_pKey), _bValue);
        // Who set it, so that a reader can tell a flag left by a process
        // that was killed; a flag withdrawn needs no record.
        const QString sId = CSettingsFile::writerIdKey(_pKey);
        const QString sStart = CSettingsFile::writerStartKey(_pKey);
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
    });
}

bool QtSystem::get1F() const
{
    return readFlag(CSettingsFile::Flag1F);
}

bool QtSystem::get3F() const
{
    return readFlag(CSettingsFile::Flag3F);
}

void QtSystem::set1F(const bool& _b1F)
{
    writeFlag(CSettingsFile::Flag1F, _b1F);
}

void QtSystem::set2F(const bool& _b2F)
{
    writeFlag(CSettingsFile::Flag2F, _b2F);
}

void QtSystem::set3F(const bool& _b3F)
{
    writeFlag(CSettingsFile::Flag3F, _b3F);
}

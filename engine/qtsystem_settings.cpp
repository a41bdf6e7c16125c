// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the run-state flags. Every operation opens and closes
// its own settings object, so each read sees what other processes wrote and
// each write reaches the file before the operation returns.

#include "qtsystem.h"

#include <QFileInfo>
#include <QSettings>

void QtSystem::loadSettings()
{
    if (m_sFileName.isEmpty())
        return;
    if (!QFileInfo::exists(m_sFileName)) {
        setParticle(100000);
        setMode(3);
        setScale(1);
        return;
    }
    QSettings cSettings(m_sFileName, QSettings::IniFormat);
    setParticle(cSettings.value(QStringLiteral("Particle")).toInt());
    setMode(cSettings.value(QStringLiteral("Mode")).toInt());
    setScale(cSettings.value(QStringLiteral("Scale")).toInt());
}

bool QtSystem::saveSettings(QString* _pError)
{
    if (m_sFileName.isEmpty())
        return true;
    QSettings cSettings(m_sFileName, QSettings::IniFormat);
    // A file the user may write in a folder he may not (an installed copy
    // with its settings beside it) is written in place.
    cSettings.setAtomicSyncRequired(false);
    cSettings.setValue(QStringLiteral("Particle"), getParticle());
    cSettings.setValue(QStringLiteral("Mode"), getMode());
    cSettings.setValue(QStringLiteral("Scale"), getScale());
    cSettings.sync();
    if (cSettings.status() == QSettings::NoError)
        return true;
    if (_pError)
        *_pError = QStringLiteral("%1 could not be written").arg(m_sFileName);
    return false;
}

bool QtSystem::readFlag(const char* _pKey) const
{
    if (m_sFileName.isEmpty())
        return false;
    QSettings cSettings(m_sFileName, QSettings::IniFormat);
    return cSettings.value(QLatin1String(_pKey)).toBool();
}

void QtSystem::writeFlag(const char* _pKey, const bool& _bValue)
{
    if (m_sFileName.isEmpty())
        return;
    // A new file always begins with the three settings.
    if (!QFileInfo::exists(m_sFileName))
        saveSettings();
    QSettings cSettings(m_sFileName, QSettings::IniFormat);
    cSettings.setAtomicSyncRequired(false);
    cSettings.setValue(QLatin1String(_pKey), _bValue);
}

bool QtSystem::get1F() const
{
    return readFlag("1F");
}

bool QtSystem::get3F() const
{
    return readFlag("3F");
}

void QtSystem::set1F(const bool& _b1F)
{
    writeFlag("1F", _b1F);
}

void QtSystem::set2F(const bool& _b2F)
{
    writeFlag("2F", _b2F);
}

void QtSystem::set3F(const bool& _b3F)
{
    writeFlag("3F", _b3F);
}

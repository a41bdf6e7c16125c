// SPDX-License-Identifier: GPL-3.0-or-later
// The settings and the run-state flags, kept in the store.

#include "qtsystem.h"

#include "csettingsfile.h"

// When load() returns false, no setter runs and the current options stay as they were.
void QtSystem::loadSettings()
{
    COptionTable::CValues cValues;
    if (!m_cStore.load(cValues))
        return;
    setParticle(cValues.m_iParticle);
    setMode(cValues.m_iMode);
    setScale(cValues.m_iScale);
    setOnBattery(cValues.m_iOnBattery);
    setMonitors(cValues.m_iMonitors);
}

bool QtSystem::saveSettings(QString* _pError)
{
    // On false, Quelmar3F::slotOk() shows the text left in _pError and keeps the dialog open.
    return m_cStore.save(values(), _pError);
}

COptionTable::CValues QtSystem::values() const
{
    // Filled by position, so this order must follow that of CValues.
    return {getParticle(), getMode(), getScale(), getOnBattery(), getMonitors()};
}

bool QtSystem::get1F() const
{
    return m_cStore.flag(CSettingsFile::Flag1F);
}

bool QtSystem::get3F() const
{
    return m_cStore.flag(CSettingsFile::Flag3F);
}

void QtSystem::set1F(const bool& _b1F)
{
    // values() reads the live options, so choices not yet saved are handed over with the flag too.
    m_cStore.setFlag(CSettingsFile::Flag1F, _b1F, values());
}

void QtSystem::set2F(const bool& _b2F)
{
    m_cStore.setFlag(CSettingsFile::Flag2F, _b2F, values());
}

void QtSystem::set3F(const bool& _b3F)
{
    m_cStore.setFlag(CSettingsFile::Flag3F, _b3F, values());
}

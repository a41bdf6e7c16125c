// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the run-state flags. Every operation reads or
// updates the file anew (CSettingsFile), so each read sees what other
// processes wrote and each write reaches the file before the operation
// returns, or is lost. Without a file name nothing is read or written.

#include "qtsystem.h"

#include "csettingsfile.h"

#include <cstdio>

void QtSystem::loadSettings()
{
    if (m_sFileName.isEmpty())
        return;
    const CSettingsFile::CValues cValues = CSettingsFile(m_sFileName).settings();
    setParticle(cValues.m_iParticle);
    setMode(cValues.m_iMode);
    setScale(cValues.m_iScale);
}

bool QtSystem::saveSettings(QString* _pError)
{
    return m_sFileName.isEmpty() || CSettingsFile(m_sFileName).storeSettings(values(), _pError);
}

CSettingsFile::CValues QtSystem::values() const
{
    return {getParticle(), getMode(), getScale()};
}

bool QtSystem::readFlag(const char* _pFlag) const
{
    return !m_sFileName.isEmpty() && CSettingsFile(m_sFileName).flag(_pFlag);
}

void QtSystem::writeFlag(const char* _pFlag, const bool& _bValue)
{
    if (m_sFileName.isEmpty())
        return;
    QString sError;
    // The program goes on without the flag, but another process may wait
    // for it (a preview for the saver's "1F"): say why, once.
    static bool s_bSaid = false;
    if (!CSettingsFile(m_sFileName).setFlag(_pFlag, _bValue, values(), &sError) && !s_bSaid) {
        s_bSaid = true;
        std::fprintf(stderr, "quelmar: %s; the run-state flag %s is not recorded\n", qPrintable(sError),
                     _pFlag);
    }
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

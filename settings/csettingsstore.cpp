// SPDX-License-Identifier: GPL-3.0-or-later
#include "csettingsstore.h"

#include "csettingsfile.h"

#include <atomic>
#include <cstdio>

// Each operation builds its own CSettingsFile from the path, so no values are kept between calls.
// An empty path ends every call early: save reports success, load and flag report false, setFlag
// does nothing.
bool CSettingsStore::load(COptionTable::CValues& _cValues) const
{
    if (m_sPath.isEmpty())
        return false;
    _cValues = CSettingsFile(m_sPath).settings();
    return true;
}

bool CSettingsStore::save(const COptionTable::CValues& _cValues, QString* _pError) const
{
    return m_sPath.isEmpty() || CSettingsFile(m_sPath).storeSettings(_cValues, _pError);
}

bool CSettingsStore::flag(const char* _pFlag) const
{
    return !m_sPath.isEmpty() && CSettingsFile(m_sPath).flag(_pFlag);
}

void CSettingsStore::setFlag(const char* _pFlag, const bool& _bValue,
                             const COptionTable::CValues& _cNewFile) const
{
    if (m_sPath.isEmpty())
        return;
    static std::atomic<bool> s_bSaid{false};
    QString sError;
    // The exchange runs only after a failed write, so successes leave the one message unspent and
    // threads failing together print it once.
    if (!CSettingsFile(m_sPath).setFlag(_pFlag, _bValue, _cNewFile, &sError) && !s_bSaid.exchange(true))
        std::fprintf(stderr, "quelmar: %s; the run-state flag %s is not recorded\n", qPrintable(sError),
                     _pFlag);
}

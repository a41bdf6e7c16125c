// SPDX-License-Identifier: GPL-3.0-or-later
#include "powersource.h"

#include <algorithm>

namespace platform {

void CPowerSource::watch(QObject* _pReceiver, const std::function<void()>& _fChanged)
{
    // Receivers gone are dropped here: a saver's windows come and go with
    // the monitors.
    m_vWatchers.erase(std::remove_if(m_vWatchers.begin(), m_vWatchers.end(),
                                     [](const CWatcher& _cWatcher) { return !_cWatcher.pReceiver; }),
                      m_vWatchers.end());
    m_vWatchers.push_back({_pReceiver, _fChanged});
}

void CPowerSource::set(const int& _iSource, const bool& _bSaving)
{
    const bool bBefore = savingPower();
    const unsigned iBit = 1u << _iSource;
    m_iSaving = _bSaving ? m_iSaving | iBit : m_iSaving & ~iBit;
    if (savingPower() == bBefore)
        return;
    // A copy: a receiver may watch anew from its call.
    const std::vector<CWatcher> vWatchers = m_vWatchers;
    for (const CWatcher& cWatcher : vWatchers)
        if (cWatcher.pReceiver)
            cWatcher.fChanged();
}

} // namespace platform

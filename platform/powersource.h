// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace platform {

// What each platform's reader of the power source keeps: one truth per
// source it hears (the battery, a power-saving mode), and the receivers told
// when their sum changes.
class CPowerSource
{
public:
    bool savingPower() const { return m_iSaving != 0; }
    void watch(QObject* _pReceiver, const std::function<void()>& _fChanged);

protected:
    // Source _iSource (0 to 31) now saves power, or no more.
    void set(const int& _iSource, const bool& _bSaving);

private:
    struct CWatcher
    {
        QPointer<QObject> pReceiver;
        std::function<void()> fChanged;
    };

    unsigned m_iSaving = 0; // a bit per source
    std::vector<CWatcher> m_vWatchers;
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
// The power source on Windows: GetSystemPowerStatus at the start, then the
// power broadcasts, seen by a native event filter on every window of ours.
// PBT_APMPOWERSTATUSCHANGE (sent to top-level windows) has the status read
// again; PBT_POWERSETTINGCHANGE carries the power source and the battery
// saver's state to a window that asked for them, also a child window (the
// preview inside the host's), and answers the request at once.

#include "power.h"
#include "powersource.h"
#include "win32.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

namespace platform {

namespace {

// Spelt out, as MinGW's libraries may lack them.
const GUID kPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
const GUID kPowerSaving = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};

// The sources of CPowerSource.
const int kBattery = 0;
const int kSaver = 1;

class CPowerMessages : public QAbstractNativeEventFilter, public CPowerSource
{
public:
    static CPowerMessages& instance()
    {
        static CPowerMessages cMessages;
        return cMessages;
    }

    void start(const NativeHandle& _iWindow)
    {
        if (!m_bStarted && QCoreApplication::instance()) {
            m_bStarted = true;
            QCoreApplication::instance()->installNativeEventFilter(this);
            readStatus();
        }
        // Answered at once with the present state, then at every change. The
        // handles live as long as the window; the system drops them then.
        const HWND hWindow = reinterpret_cast<HWND>(_iWindow);
        if (hWindow) {
            RegisterPowerSettingNotification(hWindow, &kPowerSource, DEVICE_NOTIFY_WINDOW_HANDLE);
            RegisterPowerSettingNotification(hWindow, &kPowerSaving, DEVICE_NOTIFY_WINDOW_HANDLE);
        }
    }

    bool nativeEventFilter(const QByteArray&, void* _pMessage, long*) override
    {
        const MSG* const pMessage = static_cast<const MSG*>(_pMessage);
        if (!pMessage || pMessage->message != WM_POWERBROADCAST)
            return false;
        if (pMessage->wParam == PBT_APMPOWERSTATUSCHANGE) {
            readStatus();
        } else if (pMessage->wParam == PBT_POWERSETTINGCHANGE && pMessage->lParam) {
            const auto* const pSetting = reinterpret_cast<const POWERBROADCAST_SETTING*>(pMessage->lParam);
            if (pSetting->DataLength >= sizeof(DWORD)) {
                DWORD iValue = 0;
                CopyMemory(&iValue, pSetting->Data, sizeof iValue);
                // The source: 0 mains, 1 battery, 2 a short-term source (a
                // UPS). The saver: 0 off, 1 on.
                if (IsEqualGUID(pSetting->PowerSetting, kPowerSource))
                    set(kBattery, iValue != 0);
                else if (IsEqualGUID(pSetting->PowerSetting, kPowerSaving))
                    set(kSaver, iValue != 0);
            }
        }
        // Every window of ours may want it too (the display's state).
        return false;
    }

private:
    void readStatus()
    {
        SYSTEM_POWER_STATUS cStatus;
        if (!GetSystemPowerStatus(&cStatus))
            return;
        // ACLineStatus 0 is battery, 1 mains, 255 unknown (mains here).
        set(kBattery, cStatus.ACLineStatus == 0);
        // SystemStatusFlag in Microsoft's headers: bit 0, the battery saver.
        set(kSaver, (cStatus.Reserved1 & 1) != 0);
    }

    bool m_bStarted = false;
};

} // namespace

bool isSavingPower()
{
    return CPowerMessages::instance().savingPower();
}

void watchPowerSource(QObject* _pReceiver, const NativeHandle& _iWindow,
                      const std::function<void()>& _fChanged)
{
    CPowerMessages& cMessages = CPowerMessages::instance();
    cMessages.watch(_pReceiver, _fChanged);
    cMessages.start(_iWindow);
}

} // namespace platform

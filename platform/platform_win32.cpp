// SPDX-License-Identifier: GPL-3.0-or-later
// The native layer on Windows: the calls the screen-saver host expects.
// No Qt header here, so that a plain MinGW-w64 compiler can check the file.

#include "platform.h"

#include <windows.h>

static_assert(SPI_SETSCREENSAVERRUNNING == 97 && WM_DESTROY == 0x0002 && WM_SYSCOMMAND == 0x0112,
              "the host protocol's values");

namespace platform {

namespace {

HWND toHwnd(const NativeHandle& _iHandle)
{
    return reinterpret_cast<HWND>(_iHandle);
}

// GUID_CONSOLE_DISPLAY_STATE, spelt out: MinGW's libraries may lack it.
const GUID kDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// The console display as the last power message told it: one state for
// every window of the process.
bool g_bDisplayOn = true;

} // namespace

NativeHandle fromWindowId(const std::uint32_t& _iId)
{
    // What LongToHandle does.
    return static_cast<NativeHandle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(_iId)));
}

void announceScreenSaver(const bool& _bRunning)
{
    // SPI_SETSCREENSAVERRUNNING (97); the result is of no use to the saver.
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, _bRunning ? TRUE : FALSE, nullptr, 0);
}

bool setParent(const NativeHandle& _iChild, const NativeHandle& _iHost)
{
    // SetParent's result (the previous parent) cannot tell a failure from a
    // top-level child, so the host is checked first.
    if (!IsWindow(toHwnd(_iHost)))
        return false;
    const HWND hChild = toHwnd(_iChild);
    // A child window must carry WS_CHILD, and not WS_POPUP, before SetParent:
    // otherwise it stays a top-level window that merely has an owner, moves
    // in screen coordinates and is neither clipped to nor destroyed with the
    // host.
    const LONG_PTR iStyle = GetWindowLongPtrW(hChild, GWL_STYLE);
    SetWindowLongPtrW(hChild, GWL_STYLE, (iStyle & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    SetParent(hChild, toHwnd(_iHost));
    // The style change takes effect with the next frame computation.
    SetWindowPos(hChild, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

bool getClientRect(const NativeHandle& _iHost, Rect& _cRect)
{
    RECT cRect;
    if (!GetClientRect(toHwnd(_iHost), &cRect))
        return false;
    _cRect.left = cRect.left;
    _cRect.top = cRect.top;
    _cRect.right = cRect.right;
    _cRect.bottom = cRect.bottom;
    return true;
}

HostMessage hostMessage(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost)
{
    // Qt hands a MSG for every event type it has on Windows; the message
    // itself says what happened.
    (void)_pEventType;
    (void)_iHost;
    if (!_pMessage)
        return HostMessage::Other;
    switch (static_cast<const MSG*>(_pMessage)->message) {
    case WM_DESTROY: // 0x0002
        return HostMessage::Destroyed;
    case WM_SYSCOMMAND: // 0x0112, whatever the command
        return HostMessage::SystemCommand;
    default:
        return HostMessage::Other;
    }
}

bool isWindowSeen(const NativeHandle& _iWindow)
{
    // IsWindowVisible is false when any window the preview lies in is hidden.
    const HWND hWindow = toHwnd(_iWindow);
    return IsWindowVisible(hWindow) && !IsIconic(GetAncestor(hWindow, GA_ROOT));
}

bool isDisplayOn()
{
    return g_bDisplayOn;
}

void watchDisplayPower(const NativeHandle& _iWindow)
{
    // Answered at once with the present state, then at every change. The
    // handle lives as long as the window; the system drops it then.
    RegisterPowerSettingNotification(toHwnd(_iWindow), &kDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

DisplayPower displayPowerMessage(const char* _pEventType, void* _pMessage)
{
    (void)_pEventType;
    const MSG* const pMessage = static_cast<const MSG*>(_pMessage);
    if (!pMessage || pMessage->message != WM_POWERBROADCAST || pMessage->wParam != PBT_POWERSETTINGCHANGE ||
        !pMessage->lParam)
        return DisplayPower::Unchanged;
    const auto* const pSetting = reinterpret_cast<const POWERBROADCAST_SETTING*>(pMessage->lParam);
    if (!IsEqualGUID(pSetting->PowerSetting, kDisplayState) || pSetting->DataLength < sizeof(DWORD))
        return DisplayPower::Unchanged;
    // 0 off, 1 on, 2 dimmed.
    DWORD iState = 0;
    CopyMemory(&iState, pSetting->Data, sizeof iState);
    g_bDisplayOn = iState != 0;
    return g_bDisplayOn ? DisplayPower::On : DisplayPower::Off;
}

} // namespace platform

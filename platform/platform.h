// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the saver needs from the windowing system, behind one small interface:
// platform_win32.cpp makes the Win32 calls, the X11 files do the same for an
// X server. Native window handles travel as plain integers, so the Win32 file
// needs no Qt header.

#include <cstdint>

namespace platform {

using NativeHandle = std::uintptr_t;

// The handle that a 32-bit window id names, as a host writes one on a
// command line: Win32 sign-extends it, as a 64-bit Windows takes a 32-bit
// handle; an X id is the unsigned number as it is.
NativeHandle fromWindowId(const std::uint32_t& _iId);

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What a native message means to an embedded preview.
enum class HostMessage
{
    Other,
    Destroyed,     // WM_DESTROY, or the host window went away on X11
    SystemCommand, // WM_SYSCOMMAND, or a WM_DELETE_WINDOW request on X11
};

// Tells the system that a screen saver is running (true) or has stopped.
// Made once per full-screen window at start and once at its end.
void announceScreenSaver(const bool& _bRunning);

// Makes the native window _iChild a child of _iHost. False when _iHost names
// no window or one that cannot hold a child that draws (an X11 InputOnly
// window). A Win32 child learns of its host's end by its own WM_DESTROY; an
// X11 child hears nothing of its parent, so on X11 this also watches _iHost
// and closes _iChild's window (as a window manager does) when _iHost goes.
bool setParent(const NativeHandle& _iChild, const NativeHandle& _iHost);

// The host's client area in its own coordinates. False when _iHost names no window.
bool getClientRect(const NativeHandle& _iHost, Rect& _cRect);

// Reads a message delivered to a widget's nativeEvent() or to a native event
// filter; _iHost is the window the preview is embedded in.
HostMessage hostMessage(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost);

// Whether anything of the native window _iWindow can be seen: false when it,
// or a window it lies in, is hidden or minimised, or (X11) when windows above
// it cover it whole where their shapes show. True for a window this layer
// does not know (Wayland).
bool isWindowSeen(const NativeHandle& _iWindow);

// What a power message says of the monitors.
enum class DisplayPower
{
    Unchanged,
    Off,
    On, // on, or dimmed: still seen
};

// Whether the monitors are powered: false while the X server's DPMS has them
// off (standby, suspend or off), or on Windows since the last power message
// said they went off. True where this is not asked this way (Wayland:
// session.h's isScreenPowered).
bool isDisplayOn();

// Asks that _iWindow be told when the monitors go off and on (Windows'
// WM_POWERBROADCAST for the console display state); nothing elsewhere.
void watchDisplayPower(const NativeHandle& _iWindow);

// Reads a message delivered to a saver window's nativeEvent(); what it says
// is kept for isDisplayOn().
DisplayPower displayPowerMessage(const char* _pEventType, void* _pMessage);

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen-saver hack needs beyond embedding (platform.h): whether this
// platform has hack hosts at all (X11: XScreenSaver and the like; Windows:
// none), the root window to draw into when the daemon names no window, and
// the host window's new size when it is resized (XScreenSaver resizes its
// window when monitors change).

#include "platform.h"

namespace platform {

bool hostsHacks();

// The Qt platform plugin that reaches another program's windows here ("xcb",
// "windows"), and what such a window is called in a message.
const char* foreignWindowPlatform();
const char* foreignWindowKind();

// 0 where there is none.
NativeHandle rootWindow();

// True when the message is a resize of _iHost; its new client size is then in
// _cRect (left and top 0). For a native event filter, which sees the events
// of every window, the host's included.
bool hostResized(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost, Rect& _cRect);

} // namespace platform

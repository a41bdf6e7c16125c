// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen-saver hack needs beyond embedding (platform.h): the root
// window to draw into when the daemon names no window, and the host window's
// new size when it is resized (XScreenSaver resizes its window when monitors
// change). X11 only.

#include "platform.h"

namespace platform {

NativeHandle rootWindow();

// True when the message is a resize of _iHost; its new client size is then in
// _cRect (left and top 0). For a native event filter, which sees the events
// of every window, the host's included.
bool hostResized(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost, Rect& _cRect);

} // namespace platform

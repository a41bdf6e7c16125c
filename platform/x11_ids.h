// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Naming things on the X server, for the X11 files of the native layer: a
// native handle as an X window id, and an atom by its name.

#include "platform.h"

#include <xcb/xcb.h>

namespace platform {

// False for a handle that names no window: X keeps the top three bits of an
// id zero, and 0 is None.
bool toWindow(const NativeHandle& _iHandle, xcb_window_t& _iWindow);

// XCB_ATOM_NONE without a connection to Qt's X server.
xcb_atom_t internAtom(const char* _pName);

} // namespace platform

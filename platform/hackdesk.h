// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen-saver hack learns of the desk it is one of: the daemon starts
// one hack per monitor, each in its own window, and those that are to agree
// (one seed, one animation across the monitors, the main monitor alone) can
// only ask the window system alike. X11: the monitors RandR reports and
// XScreenSaver's record of when it blanked; Windows: none of it.

#include "platform.h"

#include <cstdint>
#include <vector>

namespace platform {

struct Monitor
{
    // In the root window's coordinates, in device pixels; right and bottom
    // just outside.
    Rect rect;
    bool primary = false;
};

// The monitors (RandR 1.5) in the server's order; false, with none, where
// the server reports none.
bool hackMonitors(std::vector<Monitor>& _vMonitors);

// The top left corner of the window in the root window's coordinates.
// False when _iWindow names no window.
bool rootOrigin(const NativeHandle& _iWindow, int& _iX, int& _iY);

// When the daemon last blanked the screens, as it records it on the root
// window (XScreenSaver's _SCREENSAVER_STATUS): one number every hack of that
// blanking reads alike. False where there is no such record.
bool blankTime(std::uint32_t& _iTime);

} // namespace platform

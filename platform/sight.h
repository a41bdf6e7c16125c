// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

// Whether a window of ours can be seen, as one question to the native layer,
// which knows what hides a window where it runs.
namespace platform {

// False while nothing of _pWindow can reach the eye: the window, or one it
// lies in, is hidden or minimised; windows above cover it whole (X11); the
// monitors are off (DPMS on X11; on Windows the last power message, for a
// window that asked for them with watchDisplayPower()); the output showing it
// is off (a Wayland compositor). True for what cannot be known, and for no
// window.
bool isSeen(const QWindow* _pWindow);

} // namespace platform

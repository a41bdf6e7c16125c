// SPDX-License-Identifier: GPL-3.0-or-later
// Built without layer-shell-qt: the saver's windows stay full-screen
// toplevels on Wayland.
#include "wayland_layershell.h"

namespace platform {

void useLayerShell()
{}

void makeOverlay(QWindow* _pWindow, QScreen* _pScreen)
{
    static_cast<void>(_pWindow);
    static_cast<void>(_pScreen);
}

} // namespace platform

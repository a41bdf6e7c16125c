// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QScreen;
class QWindow;

// The wlr-layer-shell part of the Wayland session, from layer-shell-qt when
// the build found it (wayland_layershell.cpp), else nothing
// (wayland_nolayershell.cpp): the saver then falls back to full-screen
// toplevels.
namespace platform {

// Before the application object: asks Qt for layer-shell surfaces, and for
// xdg-shell toplevels where the compositor has no layer-shell.
void useLayerShell();

// Makes _pWindow, before it is shown, an overlay surface covering _pScreen.
void makeOverlay(QWindow* _pWindow, QScreen* _pScreen);

} // namespace platform

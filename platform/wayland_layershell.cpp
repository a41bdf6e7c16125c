// SPDX-License-Identifier: GPL-3.0-or-later
#include "wayland_layershell.h"

#include <LayerShellQt/Window>
#include <QScreen>
#include <QWindow>

namespace platform {

void useLayerShell()
{
    // Not LayerShellQt::Shell::useLayerShell(), which leaves a compositor
    // without layer-shell (GNOME, weston) with no window at all. A user's own
    // choice stays.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_SHELL_INTEGRATION"))
        qputenv("QT_WAYLAND_SHELL_INTEGRATION", "layer-shell;xdg-shell");
}

void makeOverlay(QWindow* _pWindow, QScreen* _pScreen)
{
    // Read by the layer-shell integration when the surface is made; ignored
    // by the xdg-shell fallback.
    LayerShellQt::Window* const pLayer = LayerShellQt::Window::get(_pWindow);
    pLayer->setScope(QStringLiteral("quelmar"));
    pLayer->setLayer(LayerShellQt::Window::LayerOverlay);
    pLayer->setAnchors(
        LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop | LayerShellQt::Window::AnchorBottom |
                                      LayerShellQt::Window::AnchorLeft | LayerShellQt::Window::AnchorRight));
    // -1: over panels and docks too, not beside them.
    pLayer->setExclusiveZone(-1);
    pLayer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityExclusive);
    pLayer->setDesiredOutput(_pScreen);
}

} // namespace platform

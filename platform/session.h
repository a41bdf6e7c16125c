// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <functional>

class QCursor;
class QObject;
class QScreen;
class QWindow;

// How the program meets the desktop session it runs in. X11 and Windows hand
// the saver ordinary full-screen windows; a Wayland session runs it on Qt's
// Wayland platform, with the saver's windows as overlay layer-shell surfaces
// (above every window, full-screen ones included, which keep their state)
// where the compositor and the build have layer-shell, and as full-screen
// toplevels elsewhere. Wayland has no foreign windows: the preview and hack
// mode need an X server.
namespace platform {

// What the process's windows are.
enum class SessionRole
{
    Dialog,  // ordinary windows of its own (the dialog, its live preview)
    Saver,   // the full-screen saver's windows, and nothing else
    Foreign, // windows inside a window of another process (/p, hack mode)
};

// Before the application object: chooses Qt's platform (Wayland in a Wayland
// session unless QT_QPA_PLATFORM says otherwise) and, for the saver, its
// shell. False for Foreign when no X server can be reached but a Wayland
// compositor can: the caller says so and ends.
bool prepareSession(const SessionRole& _eRole);

// A saver window, after winId() and before it is shown: on _pScreen, above
// everything, with the keyboard. Nothing outside Wayland.
void placeSaverWindow(QWindow* _pWindow, QScreen* _pScreen);

// Once the application object is built: Qt's screens follow every change of
// the monitors that the system announces. Nothing outside Windows.
void followMonitors();

// _pScreen's rectangle in the saver's desk of device pixels, where a
// desk-wide animation puts its part: geometry() on X11 and Windows, whose
// screens the saver sees in device pixels already. Wayland's are in the
// compositor's logical layout: there every screen's place is scaled by the
// largest scale factor among the screens and its size is its own in device
// pixels, so no two overlap and screens of that factor meet edge to edge.
QRect deskRect(const QScreen* _pScreen);

// A cursor that hides the pointer over a saver window.
QCursor hiddenCursor();

// Whether the monitor showing _pScreen is powered: false while a Wayland
// compositor reports its output off (wlr-output-power-management: sway and
// other wlroots compositors). True wherever this is not known.
bool isScreenPowered(const QScreen* _pScreen);

// Calls _fChanged, on the GUI thread and while _pReceiver lives, whenever
// an output's power changes as isScreenPowered() sees it.
void watchScreenPower(QObject* _pReceiver, const std::function<void()>& _fChanged);

} // namespace platform

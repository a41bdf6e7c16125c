// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 counterpart of SPI_SETSCREENSAVERRUNNING. X11 screen savers publish
// their state on the root window, so the saver keeps a property there:
// _QUELMAR_SAVER_RUNNING, type CARDINAL, format 32, one value: the process id
// of the announcing saver while it runs, 0 once it has stopped. Every call
// rewrites the property, so each announcement and each withdrawal reaches
// watchers (xprop -root -spy) as a PropertyNotify of its own.

#include "platform.h"
#include "x11_ids.h"

#include <QX11Info>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

const char kProperty[] = "_QUELMAR_SAVER_RUNNING";

} // namespace

void announceScreenSaver(const bool& _bRunning)
{
    // Another platform (offscreen, Wayland): no root window to tell.
    if (!QX11Info::isPlatformX11())
        return;
    xcb_connection_t* const pConnection = QX11Info::connection();
    if (!pConnection)
        return;
    const xcb_atom_t iProperty = internAtom(kProperty);
    if (iProperty == XCB_ATOM_NONE)
        return;
    const std::uint32_t iValue = _bRunning ? static_cast<std::uint32_t>(getpid()) : 0u;
    xcb_change_property(pConnection, XCB_PROP_MODE_REPLACE, QX11Info::appRootWindow(), iProperty,
                        XCB_ATOM_CARDINAL, 32, 1, &iValue);
    xcb_flush(pConnection);
}

} // namespace platform

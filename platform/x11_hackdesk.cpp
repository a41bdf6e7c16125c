// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackdesk.h"

#include <QX11Info>
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Asks the X server over Qt's own connection for the monitors' rectangles, a window's place on the
// root and the time a screen saver daemon left on the root window. Each query blocks until its
// reply is in, and the caller frees that reply. Errors are not collected, so a null reply is the
// sign of failure. Off X11 there is no connection, and all three questions answer false.
xcb_connection_t* connection()
{
    return QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
}

} // namespace

bool hackMonitors(std::vector<Monitor>& _vMonitors)
{
    // Emptied first, so that a false return never leaves an earlier call's monitors in the list.
    _vMonitors.clear();
    xcb_connection_t* const pConnection = connection();
    if (!pConnection)
        return false;
    // GetMonitors came with RandR 1.5; an older server answers with an error.
    xcb_randr_query_version_reply_t* pVersion =
        xcb_randr_query_version_reply(pConnection, xcb_randr_query_version(pConnection, 1, 5), nullptr);
    // 1.5 and 2.0 pass, 1.4 does not.
    const bool bMonitors = pVersion && (pVersion->major_version > 1 ||
                                        (pVersion->major_version == 1 && pVersion->minor_version >= 5));
    std::free(pVersion);
    if (!bMonitors)
        return false;
    // The last argument, 1, asks for active monitors only.
    xcb_randr_get_monitors_reply_t* pReply = xcb_randr_get_monitors_reply(
        pConnection,
        xcb_randr_get_monitors(pConnection, static_cast<xcb_window_t>(QX11Info::appRootWindow()), 1),
        nullptr);
    if (!pReply)
        return false;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(pReply); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        Monitor cMonitor;
        cMonitor.rect.left = it.data->x;
        cMonitor.rect.top = it.data->y;
        // Right and bottom lie one past the last pixel: x 1920 and width 1280 give left 1920,
        // right 3200.
        cMonitor.rect.right = it.data->x + it.data->width;
        cMonitor.rect.bottom = it.data->y + it.data->height;
        cMonitor.primary = it.data->primary != 0;
        _vMonitors.push_back(cMonitor);
    }
    std::free(pReply);
    return !_vMonitors.empty();
}

bool rootOrigin(const NativeHandle& _iWindow, int& _iX, int& _iY)
{
    xcb_connection_t* const pConnection = connection();
    if (!pConnection || _iWindow == 0)
        return false;
    const xcb_window_t iRoot = static_cast<xcb_window_t>(QX11Info::appRootWindow());
    // Translates the window's own corner (0, 0) into root coordinates; the result is negative for
    // a window that starts left of or above the root.
    xcb_translate_coordinates_reply_t* pReply = xcb_translate_coordinates_reply(
        pConnection, xcb_translate_coordinates(pConnection, static_cast<xcb_window_t>(_iWindow), iRoot, 0, 0),
        nullptr);
    if (!pReply)
        return false;
    _iX = pReply->dst_x;
    _iY = pReply->dst_y;
    std::free(pReply);
    return true;
}

bool blankTime(std::uint32_t& _iTime)
{
    xcb_connection_t* const pConnection = connection();
    if (!pConnection)
        return false;
    static const char kName[] = "_SCREENSAVER_STATUS";
    // The 1 means only if it exists: a name nobody has interned gives XCB_ATOM_NONE and is not
    // created.
    xcb_intern_atom_reply_t* pAtom =
        xcb_intern_atom_reply(pConnection, xcb_intern_atom(pConnection, 1, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t iAtom = pAtom ? pAtom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(pAtom);
    if (iAtom == XCB_ATOM_NONE)
        return false;
    // The daemon's record: what it does now (blanked, locked or 0), the time
    // it last did it, then one entry per screen.
    xcb_get_property_reply_t* pReply = xcb_get_property_reply(
        pConnection,
        xcb_get_property(pConnection, 0, static_cast<xcb_window_t>(QX11Info::appRootWindow()), iAtom,
                         XCB_ATOM_INTEGER, 0, 2),
        nullptr);
    bool bFound = false;
    // A missing property still brings a reply, with type None and format 0. The 8 bytes are two
    // 32-bit values, so index 1 below is within the data.
    if (pReply && pReply->type == XCB_ATOM_INTEGER && pReply->format == 32 &&
        xcb_get_property_value_length(pReply) >= 8) {
        _iTime = static_cast<const std::uint32_t*>(xcb_get_property_value(pReply))[1];
        bFound = true;
    }
    std::free(pReply);
    return bFound;
}

} // namespace platform

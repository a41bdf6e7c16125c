// SPDX-License-Identifier: GPL-3.0-or-later
// Embedding the preview in a window of another X client: the X11 side of
// setParent, getClientRect and hostMessage.

#include "platform.h"
#include "x11_hostwatch.h"
#include "x11_ids.h"

#include <QGuiApplication>
#include <QWindow>
#include <QX11Info>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

QWindow* findWindow(const NativeHandle& _iHandle)
{
    for (QWindow* pWindow : QGuiApplication::allWindows()) {
        if (pWindow->handle() && pWindow->winId() == _iHandle)
            return pWindow;
    }
    return nullptr;
}

} // namespace

bool setParent(const NativeHandle& _iChild, const NativeHandle& _iHost)
{
    xcb_window_t iHost = 0;
    xcb_connection_t* pConnection = QX11Info::connection();
    QWindow* pChild = findWindow(_iChild);
    if (!toWindow(_iHost, iHost) || !pConnection || !pChild)
        return false;
    // Watch first: once the server has taken this, the host cannot go
    // without our hearing of it, and if it is already gone we know now.
    // Added to what this client already selects there: Qt itself listens on
    // the root window, which a hack may be drawn into.
    uint32_t iMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_get_window_attributes_reply_t* pAttributes =
        xcb_get_window_attributes_reply(pConnection, xcb_get_window_attributes(pConnection, iHost), nullptr);
    if (pAttributes)
        iMask |= pAttributes->your_event_mask;
    std::free(pAttributes);
    xcb_generic_error_t* pError = xcb_request_check(
        pConnection, xcb_change_window_attributes_checked(pConnection, iHost, XCB_CW_EVENT_MASK, &iMask));
    if (pError) {
        std::free(pError);
        return false;
    }
    // Qt reparents without looking at the answer; a window the server will
    // not reparent into (an InputOnly one: BadMatch) would leave ours a
    // stray top-level window. Asked here first, and the answer read.
    pError = xcb_request_check(
        pConnection,
        xcb_reparent_window_checked(pConnection, static_cast<xcb_window_t>(pChild->winId()), iHost, 0, 0));
    if (pError) {
        std::free(pError);
        return false;
    }
    QWindow* pHost = QWindow::fromWinId(iHost);
    pChild->setParent(pHost);
    // Qt also makes the child a QObject child of its parent window. The
    // preview's window belongs to its widget, not to the host's stand-in,
    // which the watch deletes once the preview's window is gone.
    static_cast<QObject*>(pChild)->setParent(nullptr);
    new QtHostWatch(pChild, pHost, iHost);
    return true;
}

bool getClientRect(const NativeHandle& _iHost, Rect& _cRect)
{
    xcb_window_t iHost = 0;
    xcb_connection_t* pConnection = QX11Info::connection();
    if (!toWindow(_iHost, iHost) || !pConnection)
        return false;
    // The attributes only tell a window from a pixmap, which has a geometry too.
    const xcb_get_window_attributes_cookie_t cAttributes = xcb_get_window_attributes(pConnection, iHost);
    const xcb_get_geometry_cookie_t cGeometry = xcb_get_geometry(pConnection, iHost);
    xcb_generic_error_t* pError = nullptr;
    xcb_get_window_attributes_reply_t* pAttributes =
        xcb_get_window_attributes_reply(pConnection, cAttributes, &pError);
    std::free(pError);
    pError = nullptr;
    xcb_get_geometry_reply_t* pGeometry = xcb_get_geometry_reply(pConnection, cGeometry, &pError);
    std::free(pError);
    const bool bWindow = pAttributes && pGeometry;
    if (bWindow) {
        // Inside the border, in the host's own coordinates.
        _cRect.left = 0;
        _cRect.top = 0;
        _cRect.right = pGeometry->width;
        _cRect.bottom = pGeometry->height;
    }
    std::free(pAttributes);
    std::free(pGeometry);
    return bWindow;
}

HostMessage hostMessage(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost)
{
    if (!_pEventType || !_pMessage || std::strcmp(_pEventType, "xcb_generic_event_t") != 0)
        return HostMessage::Other;
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(_pMessage);
    switch (pEvent->response_type & 0x7f) {
    case XCB_DESTROY_NOTIFY: {
        const auto* pDestroy = static_cast<const xcb_destroy_notify_event_t*>(_pMessage);
        return pDestroy->window == _iHost ? HostMessage::Destroyed : HostMessage::Other;
    }
    case XCB_CLIENT_MESSAGE: {
        // What a window manager sends when the user closes a window.
        static const xcb_atom_t iProtocols = internAtom("WM_PROTOCOLS");
        static const xcb_atom_t iDelete = internAtom("WM_DELETE_WINDOW");
        const auto* pClient = static_cast<const xcb_client_message_event_t*>(_pMessage);
        if (iProtocols != XCB_ATOM_NONE && pClient->format == 32 && pClient->type == iProtocols &&
            pClient->data.data32[0] == iDelete)
            return HostMessage::SystemCommand;
        return HostMessage::Other;
    }
    default:
        return HostMessage::Other;
    }
}

} // namespace platform

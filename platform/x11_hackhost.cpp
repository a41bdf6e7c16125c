// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackhost.h"

#include <QX11Info>
#include <cstring>
#include <xcb/xcb.h>

namespace platform {

bool hostsHacks()
{
    return true;
}

const char* foreignWindowPlatform()
{
    return "xcb";
}

const char* foreignWindowKind()
{
    return "an X window";
}

NativeHandle rootWindow()
{
    return QX11Info::isPlatformX11() ? static_cast<NativeHandle>(QX11Info::appRootWindow()) : 0;
}

bool hostResized(const char* _pEventType, void* _pMessage, const NativeHandle& _iHost, Rect& _cRect)
{
    if (!_pEventType || !_pMessage || std::strcmp(_pEventType, "xcb_generic_event_t") != 0)
        return false;
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(_pMessage);
    if ((pEvent->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return false;
    // With SubstructureNotify also selected (Qt does so on the root window)
    // the host's children are reported too, with window set to the child.
    const auto* pConfigure = static_cast<const xcb_configure_notify_event_t*>(_pMessage);
    if (pConfigure->window != _iHost)
        return false;
    _cRect.left = 0;
    _cRect.top = 0;
    _cRect.right = pConfigure->width;
    _cRect.bottom = pConfigure->height;
    return true;
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_ids.h"

#include <QX11Info>
#include <cstdlib>
#include <cstring>

namespace platform {

// Turns window ids into native handles and back, and finds atoms by name through Qt's X
// connection.
NativeHandle fromWindowId(const std::uint32_t& _iId)
{
    // An X id is an unsigned 32-bit number.
    return _iId;
}

bool toWindow(const NativeHandle& _iHandle, xcb_window_t& _iWindow)
{
    // Accepts 1 to 0x1FFFFFFF and leaves _iWindow untouched otherwise; whether such a window
    // exists is not asked.
    if (_iHandle == 0 || _iHandle > 0x1FFFFFFFu)
        return false;
    _iWindow = static_cast<xcb_window_t>(_iHandle);
    return true;
}

xcb_atom_t internAtom(const char* _pName)
{
    xcb_connection_t* const pConnection = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
    if (!pConnection)
        return XCB_ATOM_NONE;
    // The 0 has the server create a missing atom. Each call waits for the server, so hostMessage()
    // keeps its atoms in statics.
    xcb_intern_atom_reply_t* const pReply = xcb_intern_atom_reply(
        pConnection, xcb_intern_atom(pConnection, 0, static_cast<uint16_t>(std::strlen(_pName)), _pName),
        nullptr);
    const xcb_atom_t iAtom = pReply ? pReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(pReply);
    return iAtom;
}

} // namespace platform

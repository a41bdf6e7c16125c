// SPDX-License-Identifier: GPL-3.0-or-later
#include "xwindows.h"

#include <cstdlib>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

// Acts as a plain X client on one display: it makes and changes windows, a pixmap and root
// properties, and reads back the tree, geometry and state of windows. Methods that change
// something end in sync(), so the server has handled the request when they return; the queries
// wait for their own reply. All of them share m_pConnection, and root() and the create methods
// also read m_pScreen, so they need a connection that succeeded and has not been closed by
// disconnect().
CXWindows::CXWindows(const QString& _sDisplay)
    : m_pConnection(xcb_connect(_sDisplay.toLocal8Bit().constData(), nullptr))
{
    // xcb_connect() returns an object even when it fails, so the error state has to be asked for.
    // The screen taken is the first in the server's list.
    if (xcb_connection_has_error(m_pConnection) == 0)
        m_pScreen = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data;
}

CXWindows::~CXWindows()
{
    disconnect();
}

void CXWindows::disconnect()
{
    // Closing the connection also makes the server drop the windows and pixmaps made through it.
    if (m_pConnection)
        xcb_disconnect(m_pConnection);
    m_pConnection = nullptr;
    // The screen data belongs to the connection, so the pointer must go with it. With both null,
    // the destructor can follow an explicit disconnect().
    m_pScreen = nullptr;
}

std::uint32_t CXWindows::root() const
{
    return m_pScreen->root;
}

std::uint32_t CXWindows::createWindow(const QRect& _cGeometry, const std::uint32_t& _iColour,
                                      const int& _iBorder)
{
    const xcb_window_t iWindow = xcb_generate_id(m_pConnection);
    // A TrueColor root visual: the pixel is the colour.
    const uint32_t iPixel = _iColour;
    // The border lies outside the given width and height: 100 wide with a border of 5 covers 110
    // pixels.
    xcb_create_window(m_pConnection, XCB_COPY_FROM_PARENT, iWindow, m_pScreen->root,
                      static_cast<int16_t>(_cGeometry.x()), static_cast<int16_t>(_cGeometry.y()),
                      static_cast<uint16_t>(_cGeometry.width()), static_cast<uint16_t>(_cGeometry.height()),
                      static_cast<uint16_t>(_iBorder), XCB_WINDOW_CLASS_INPUT_OUTPUT, m_pScreen->root_visual,
                      XCB_CW_BACK_PIXEL, &iPixel);
    xcb_map_window(m_pConnection, iWindow);
    sync();
    return iWindow;
}

std::uint32_t CXWindows::createInputOnlyWindow(const QRect& _cGeometry)
{
    const xcb_window_t iWindow = xcb_generate_id(m_pConnection);
    // X demands depth 0 and border 0 for an input-only window and refuses a background, hence the
    // empty value mask.
    xcb_create_window(m_pConnection, 0, iWindow, m_pScreen->root, static_cast<int16_t>(_cGeometry.x()),
                      static_cast<int16_t>(_cGeometry.y()), static_cast<uint16_t>(_cGeometry.width()),
                      static_cast<uint16_t>(_cGeometry.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(m_pConnection, iWindow);
    sync();
    return iWindow;
}

std::uint32_t CXWindows::createShapedWindow(const QRect& _cGeometry, const QVector<QRect>& _vShape,
                                            const std::uint32_t& _iColour)
{
    const xcb_window_t iWindow = xcb_generate_id(m_pConnection);
    // In the order of their mask bits.
    const uint32_t vValues[] = {_iColour, 1};
    // The 1 turns override-redirect on, so a window manager leaves the window's place and mapping
    // alone.
    xcb_create_window(m_pConnection, XCB_COPY_FROM_PARENT, iWindow, m_pScreen->root,
                      static_cast<int16_t>(_cGeometry.x()), static_cast<int16_t>(_cGeometry.y()),
                      static_cast<uint16_t>(_cGeometry.width()), static_cast<uint16_t>(_cGeometry.height()),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_pScreen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, vValues);
    std::vector<xcb_rectangle_t> vRectangles;
    for (const QRect& cRect : _vShape)
        vRectangles.push_back({static_cast<int16_t>(cRect.x()), static_cast<int16_t>(cRect.y()),
                               static_cast<uint16_t>(cRect.width()), static_cast<uint16_t>(cRect.height())});
    // The rectangles count from the window's own corner, may overlap and need no order. An empty
    // list gives an empty shape, which shows nothing. This comes before mapping, so the full
    // rectangle is not shown first.
    xcb_shape_rectangles(m_pConnection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         iWindow, 0, 0, static_cast<uint32_t>(vRectangles.size()), vRectangles.data());
    xcb_map_window(m_pConnection, iWindow);
    sync();
    return iWindow;
}

std::uint32_t CXWindows::createPixmap()
{
    const xcb_pixmap_t iPixmap = xcb_generate_id(m_pConnection);
    // The root only tells the server which screen the pixmap is for; nothing is drawn on it.
    xcb_create_pixmap(m_pConnection, m_pScreen->root_depth, iPixmap, m_pScreen->root, 16, 16);
    sync();
    return iPixmap;
}

void CXWindows::resize(const std::uint32_t& _iWindow, const QSize& _cSize)
{
    // Width comes before height because the values must follow the order of their mask bits.
    const uint32_t vValues[] = {static_cast<uint32_t>(_cSize.width()),
                                static_cast<uint32_t>(_cSize.height())};
    xcb_configure_window(m_pConnection, _iWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         vValues);
    sync();
}

void CXWindows::setRootIntegers(const char* _pName, const QVector<std::uint32_t>& _vValues)
{
    // The length counts 32-bit items, not bytes: three values are sent as 3 and take 12 bytes. An
    // empty vector leaves the property in place with no data.
    xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, root(), atom(_pName), XCB_ATOM_INTEGER, 32,
                        static_cast<uint32_t>(_vValues.size()), _vValues.constData());
    sync();
}

void CXWindows::destroyWindow(const std::uint32_t& _iWindow)
{
    xcb_destroy_window(m_pConnection, _iWindow);
    sync();
}

void CXWindows::setMapped(const std::uint32_t& _iWindow, const bool& _bMapped)
{
    if (_bMapped)
        xcb_map_window(m_pConnection, _iWindow);
    else
        xcb_unmap_window(m_pConnection, _iWindow);
    sync();
}

void CXWindows::sendDeleteWindow(const std::uint32_t& _iWindow)
{
    // This is the polite request to close, as a window manager sends it: the type names the
    // protocol family and the first item the protocol.
    xcb_client_message_event_t cEvent = {};
    cEvent.response_type = XCB_CLIENT_MESSAGE;
    cEvent.format = 32;
    cEvent.window = _iWindow;
    cEvent.type = atom("WM_PROTOCOLS");
    cEvent.data.data32[0] = atom("WM_DELETE_WINDOW");
    cEvent.data.data32[1] = XCB_CURRENT_TIME;
    // No event mask: the event goes to the client that made the window.
    xcb_send_event(m_pConnection, 0, _iWindow, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&cEvent));
    // This confirms that the server has passed the event on, not that the client has acted on it;
    // a test must still wait for the window to go.
    sync();
}

QVector<std::uint32_t> CXWindows::children(const std::uint32_t& _iWindow)
{
    QVector<std::uint32_t> vChildren;
    xcb_query_tree_reply_t* pReply =
        xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, _iWindow), nullptr);
    if (pReply) {
        // The ids lie inside the reply, bottom-most window first, so they are copied before it is
        // freed. A failed query, as for a window that is gone, gives an empty list.
        const xcb_window_t* pChildren = xcb_query_tree_children(pReply);
        for (int i = 0; i < xcb_query_tree_children_length(pReply); ++i)
            vChildren.append(pChildren[i]);
    }
    std::free(pReply);
    return vChildren;
}

std::uint32_t CXWindows::parent(const std::uint32_t& _iWindow)
{
    xcb_query_tree_reply_t* pReply =
        xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, _iWindow), nullptr);
    // The result 0 stands for a failed query as well as for the root window, which has no parent.
    const xcb_window_t iParent = pReply ? pReply->parent : 0;
    std::free(pReply);
    return iParent;
}

QRect CXWindows::geometry(const std::uint32_t& _iWindow)
{
    xcb_get_geometry_reply_t* pReply =
        xcb_get_geometry_reply(m_pConnection, xcb_get_geometry(m_pConnection, _iWindow), nullptr);
    // The position is relative to the parent, not to the screen, and the size leaves out the
    // border.
    const QRect cRect = pReply ? QRect(pReply->x, pReply->y, pReply->width, pReply->height) : QRect();
    std::free(pReply);
    return cRect;
}

bool CXWindows::isViewable(const std::uint32_t& _iWindow)
{
    xcb_get_window_attributes_reply_t* pReply = xcb_get_window_attributes_reply(
        m_pConnection, xcb_get_window_attributes(m_pConnection, _iWindow), nullptr);
    // Viewable means that the window and all its ancestors are mapped; a mapped child of an
    // unmapped parent gives false.
    const bool bViewable = pReply && pReply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(pReply);
    return bViewable;
}

qint64 CXWindows::pid(const std::uint32_t& _iWindow)
{
    xcb_get_property_reply_t* pReply = xcb_get_property_reply(
        m_pConnection,
        xcb_get_property(m_pConnection, 0, _iWindow, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    qint64 iPid = 0;
    // One 32-bit item was asked for, so a proper value is 4 bytes long. A missing property or one
    // of another type comes back with length 0, and the result stays 0.
    if (pReply && xcb_get_property_value_length(pReply) == 4)
        iPid = *static_cast<const uint32_t*>(xcb_get_property_value(pReply));
    std::free(pReply);
    return iPid;
}

void CXWindows::sync()
{
    // The focus itself is of no interest. The server handles a client's requests in order, so this
    // reply shows that the earlier ones are done; waiting for it also flushes xcb's output buffer.
    std::free(xcb_get_input_focus_reply(m_pConnection, xcb_get_input_focus(m_pConnection), nullptr));
}

std::uint32_t CXWindows::atom(const char* _pName)
{
    // The 0 lets the server create an atom it does not know yet. The length leaves out the closing
    // null: 12 for "WM_PROTOCOLS".
    xcb_intern_atom_reply_t* pReply = xcb_intern_atom_reply(
        m_pConnection, xcb_intern_atom(m_pConnection, 0, static_cast<uint16_t>(qstrlen(_pName)), _pName),
        nullptr);
    const xcb_atom_t iAtom = pReply ? pReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(pReply);
    return iAtom;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window of ours can be seen on an X server, beyond Qt's exposure:
// a preview inside a host that is unmapped, a window covered whole by
// others, monitors that DPMS has powered off.

#include "platform.h"
#include "x11_ids.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QX11Info>
#include <xcb/dpms.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct CFree
{
    void operator()(void* _p) const { std::free(_p); }
};
template <typename T> using CReply = std::unique_ptr<T, CFree>;

// True when the viewable windows stacked above _iTop among the root's
// children together cover the whole of _cArea (root coordinates), each
// where its bounding shape lies: a shaped window (an on-screen display, a
// screen annotation tool) of the screen's size that shows a few pixels
// hides nothing else. Input-only windows show nothing. Without a
// compositing manager nothing of a covered window reaches the screen; with
// one, windows are rarely covered whole and this errs towards drawing.
bool covered(xcb_connection_t* _pConnection, const xcb_window_t& _iRoot, const xcb_window_t& _iTop,
             const xcb_rectangle_t& _cArea)
{
    CReply<xcb_query_tree_reply_t> pTree(
        xcb_query_tree_reply(_pConnection, xcb_query_tree(_pConnection, _iRoot), nullptr));
    if (!pTree)
        return false;
    const xcb_window_t* const pChildren = xcb_query_tree_children(pTree.get());
    const int iCount = xcb_query_tree_children_length(pTree.get());
    int iFirst = 0;
    while (iFirst < iCount && pChildren[iFirst] != _iTop)
        ++iFirst;
    // Bottom to top: those after ours are above it. Asked all at once.
    std::vector<xcb_get_window_attributes_cookie_t> vAttributes;
    std::vector<xcb_get_geometry_cookie_t> vGeometry;
    for (int i = iFirst + 1; i < iCount; ++i) {
        vAttributes.push_back(xcb_get_window_attributes(_pConnection, pChildren[i]));
        vGeometry.push_back(xcb_get_geometry(_pConnection, pChildren[i]));
    }
    const QRect cArea(_cArea.x, _cArea.y, _cArea.width, _cArea.height);
    // The windows that may show something over the area.
    struct CAbove
    {
        xcb_window_t m_iWindow;
        QRect m_cOuter; // border included
        int m_iBorder;
    };
    std::vector<CAbove> vAbove;
    for (std::size_t i = 0; i < vAttributes.size(); ++i) {
        CReply<xcb_get_window_attributes_reply_t> pAttributes(
            xcb_get_window_attributes_reply(_pConnection, vAttributes[i], nullptr));
        CReply<xcb_get_geometry_reply_t> pGeometry(
            xcb_get_geometry_reply(_pConnection, vGeometry[i], nullptr));
        if (!pAttributes || !pGeometry || pAttributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            pAttributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int iBorder = pGeometry->border_width;
        const QRect cOuter(pGeometry->x, pGeometry->y, pGeometry->width + 2 * iBorder,
                           pGeometry->height + 2 * iBorder);
        if (cOuter.intersects(cArea))
            vAbove.push_back({pChildren[iFirst + 1 + static_cast<int>(i)], cOuter, iBorder});
    }
    if (vAbove.empty())
        return false;
    // Without the shape extension every window is its rectangle.
    const xcb_query_extension_reply_t* const pShape = xcb_get_extension_data(_pConnection, &xcb_shape_id);
    const bool bShapes = pShape && pShape->present;
    std::vector<xcb_shape_get_rectangles_cookie_t> vShapes;
    if (bShapes)
        for (const auto& cAbove : vAbove)
            vShapes.push_back(
                xcb_shape_get_rectangles(_pConnection, cAbove.m_iWindow, XCB_SHAPE_SK_BOUNDING));
    QRegion cShown;
    for (std::size_t i = 0; i < vAbove.size(); ++i) {
        const CAbove& cAbove = vAbove[i];
        // An unshaped window's bounding region is its outer rectangle.
        if (!bShapes) {
            cShown += cAbove.m_cOuter;
            continue;
        }
        // The shape is measured from the corner inside the border; the
        // server gives an unshaped window's outer rectangle.
        CReply<xcb_shape_get_rectangles_reply_t> pRectangles(
            xcb_shape_get_rectangles_reply(_pConnection, vShapes[i], nullptr));
        if (!pRectangles)
            continue; // gone since it was looked at
        const QPoint cOrigin = cAbove.m_cOuter.topLeft() + QPoint(cAbove.m_iBorder, cAbove.m_iBorder);
        const xcb_rectangle_t* const pRectangle = xcb_shape_get_rectangles_rectangles(pRectangles.get());
        const int iRectangles = xcb_shape_get_rectangles_rectangles_length(pRectangles.get());
        for (int j = 0; j < iRectangles; ++j) {
            const QRect cPart = QRect(cOrigin.x() + pRectangle[j].x, cOrigin.y() + pRectangle[j].y,
                                      pRectangle[j].width, pRectangle[j].height) &
                                cArea;
            if (!cPart.isEmpty())
                cShown += cPart;
        }
    }
    return QRegion(cArea).subtracted(cShown).isEmpty();
}

} // namespace

bool isWindowSeen(const NativeHandle& _iWindow)
{
    xcb_connection_t* const pConnection = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
    xcb_window_t iWindow = 0;
    if (!pConnection || !toWindow(_iWindow, iWindow))
        return true;
    // Viewable: mapped, and every window it lies in mapped too.
    CReply<xcb_get_window_attributes_reply_t> pAttributes(xcb_get_window_attributes_reply(
        pConnection, xcb_get_window_attributes(pConnection, iWindow), nullptr));
    if (!pAttributes)
        return true;
    if (pAttributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    // The window's own place on the root, and the root's child it lies in.
    CReply<xcb_get_geometry_reply_t> pGeometry(
        xcb_get_geometry_reply(pConnection, xcb_get_geometry(pConnection, iWindow), nullptr));
    if (!pGeometry)
        return true;
    const xcb_window_t iRoot = pGeometry->root;
    CReply<xcb_translate_coordinates_reply_t> pPlace(xcb_translate_coordinates_reply(
        pConnection, xcb_translate_coordinates(pConnection, iWindow, iRoot, 0, 0), nullptr));
    if (!pPlace)
        return true;
    xcb_window_t iTop = iWindow;
    for (;;) {
        CReply<xcb_query_tree_reply_t> pTree(
            xcb_query_tree_reply(pConnection, xcb_query_tree(pConnection, iTop), nullptr));
        if (!pTree)
            return true;
        if (pTree->parent == iRoot || pTree->parent == XCB_WINDOW_NONE)
            break;
        iTop = pTree->parent;
    }
    const xcb_rectangle_t cArea{pPlace->dst_x, pPlace->dst_y, pGeometry->width, pGeometry->height};
    return !covered(pConnection, iRoot, iTop, cArea);
}

bool isDisplayOn()
{
    xcb_connection_t* const pConnection = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
    if (!pConnection)
        return true;
    // A server without the extension (or with DPMS disabled) never powers
    // the monitors off this way.
    const xcb_query_extension_reply_t* const pExtension = xcb_get_extension_data(pConnection, &xcb_dpms_id);
    if (!pExtension || !pExtension->present)
        return true;
    CReply<xcb_dpms_info_reply_t> pInfo(
        xcb_dpms_info_reply(pConnection, xcb_dpms_info(pConnection), nullptr));
    return !pInfo || !pInfo->state || pInfo->power_level == XCB_DPMS_DPMS_MODE_ON;
}

void watchDisplayPower(const NativeHandle&)
{}

DisplayPower displayPowerMessage(const char*, void*)
{
    return DisplayPower::Unchanged;
}

} // namespace platform

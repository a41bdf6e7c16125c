// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QVector>
#include <cstdint>

struct xcb_connection_t;
struct xcb_screen_t;

// A connection of the test's own to its X server: makes, resizes and
// destroys plain windows (as a screen-saver daemon or a preview's host
// does), sends what a window manager sends, and reads the tree.
class CXWindows
{
public:
    explicit CXWindows(const QString& _sDisplay);
    ~CXWindows();
    CXWindows(const CXWindows&) = delete;
    CXWindows& operator=(const CXWindows&) = delete;

    bool isValid() const { return m_pScreen != nullptr; }
    std::uint32_t root() const;

    // A mapped window of the given colour (0xRRGGBB) and border width on the
    // root window; _cGeometry is the area inside the border.
    std::uint32_t createWindow(const QRect& _cGeometry, const std::uint32_t& _iColour = 0xFFFFFF,
                               const int& _iBorder = 0);
    // A mapped InputOnly window on the root window: a window nothing can be
    // drawn in, which the server refuses as the parent of one that draws.
    std::uint32_t createInputOnlyWindow(const QRect& _cGeometry);
    // A mapped override-redirect window on top (as an on-screen display or
    // a screen annotation tool makes one) whose bounding shape is _vShape
    // (in its own coordinates): it shows only there.
    std::uint32_t createShapedWindow(const QRect& _cGeometry, const QVector<QRect>& _vShape,
                                     const std::uint32_t& _iColour = 0xFFFFFF);
    // A small pixmap: an id of something that is not a window.
    std::uint32_t createPixmap();
    void resize(const std::uint32_t& _iWindow, const QSize& _cSize);
    // A property of 32-bit integers on the root window, as a screen-saver
    // daemon records its state there.
    void setRootIntegers(const char* _pName, const QVector<std::uint32_t>& _vValues);
    void destroyWindow(const std::uint32_t& _iWindow);
    // Maps or unmaps the window, as a host closed to the tray and opened again.
    void setMapped(const std::uint32_t& _iWindow, const bool& _bMapped);
    // WM_DELETE_WINDOW, as a window manager sends it when the user closes
    // the window.
    void sendDeleteWindow(const std::uint32_t& _iWindow);
    // Ends the connection: the server destroys every window it made.
    void disconnect();

    // Bottom to top; empty when the window does not exist.
    QVector<std::uint32_t> children(const std::uint32_t& _iWindow);
    // 0 when the window does not exist.
    std::uint32_t parent(const std::uint32_t& _iWindow);
    // Position in the parent and size inside the border; null when gone.
    QRect geometry(const std::uint32_t& _iWindow);
    bool isViewable(const std::uint32_t& _iWindow);
    // The process that made the window (_NET_WM_PID); 0 when unknown.
    qint64 pid(const std::uint32_t& _iWindow);

private:
    void sync();
    std::uint32_t atom(const char* _pName);

    xcb_connection_t* m_pConnection;
    xcb_screen_t* m_pScreen = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

class QWindow;

// Follows the window of another client that a preview is embedded in. An X11
// window hears nothing of its parent, and Qt drops the events of a foreign
// window, so the host's StructureNotify events are read here, in a native
// event filter. When the host goes, the embedded window is closed as a window
// manager closes a window; the X errors that Qt's last requests on the dead
// windows draw are dropped, not printed. It owns the foreign QWindow that
// stands for the host in Qt and deletes it when the embedded window goes.
class QtHostWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    // Lives as a child of _pWindow, the embedded window, and dies with it;
    // _pHost is the foreign window made for the host _iHost.
    QtHostWatch(QWindow* _pWindow, QWindow* _pHost, const std::uint32_t& _iHost);
    ~QtHostWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    QWindow* m_pWindow;
    QWindow* m_pHost; // owned
    std::uint32_t m_iHost;
    bool m_bGone = false; // the host (and with it the embedded window) is destroyed
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_hostwatch.h"

#include "platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>
#include <xcb/xcb.h>

QtHostWatch::QtHostWatch(QWindow* _pWindow, QWindow* _pHost, const std::uint32_t& _iHost)
    : QObject(_pWindow), m_pWindow(_pWindow), m_pHost(_pHost), m_iHost(_iHost)
{
    // The base class's destructor takes the filter out again.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

QtHostWatch::~QtHostWatch()
{
    // The embedded window is past its own destructor here, and the host's
    // stand-in owns no QObject (setParent cut that link), so it can go. Its
    // platform window leaves the foreign X window alone.
    delete m_pHost;
}

bool QtHostWatch::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (!m_bGone) {
        if (platform::hostMessage(eventType.constData(), message, m_iHost) ==
            platform::HostMessage::Destroyed) {
            m_bGone = true;
            // Posted, not sent: Qt is in the middle of dispatching this event.
            QCoreApplication::postEvent(m_pWindow, new QCloseEvent);
        }
        return false;
    }
    // The server reports the destruction before any error that a later
    // request on the dead windows draws. From then on the preview only winds
    // down, and such errors are expected: a frame in flight, the unmap, a
    // graphics context that could not be made for the dead window and its use.
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(message);
    if (eventType != "xcb_generic_event_t" || pEvent->response_type != 0)
        return false;
    const auto* pError = static_cast<const xcb_generic_error_t*>(message);
    return pError->error_code == XCB_WINDOW || pError->error_code == XCB_DRAWABLE ||
           pError->error_code == XCB_G_CONTEXT;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The session on Linux: an X server, or a Wayland compositor (with or without
// XWayland beside it).

#include "session.h"

#include "display.h"
#include "wayland_layershell.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

namespace platform {

namespace {

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") == "wayland";
}

// A compositor and no X server: Qt would try xcb and abort whatever the
// session's type says (sway started from a console is "tty"). Where the
// compositor does not answer either, the display check says so.
bool isWaylandOnly()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           (qEnvironmentVariableIsEmpty("DISPLAY") || !reachesX());
}

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

bool prepareSession(const SessionRole& _eRole)
{
    const bool bChoose = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (_eRole == SessionRole::Foreign) {
        // A window id from another process means something only to an X
        // server; XWayland is one.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return false;
        if (bChoose && isWaylandSession())
            qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    // Qt 5 alone stays on xcb (XWayland) on GNOME: no layer-shell there, and
    // the X11 path's windows.
    if (bChoose && (isWaylandSession() || isWaylandOnly()))
        qputenv("QT_QPA_PLATFORM", "wayland");
    // Qt takes one shell for all of a process's windows: layer-shell only
    // where every window is the saver's.
    if (_eRole == SessionRole::Saver)
        useLayerShell();
    return true;
}

void placeSaverWindow(QWindow* _pWindow, QScreen* _pScreen)
{
    if (isWayland())
        makeOverlay(_pWindow, _pScreen);
}

// Qt hears of every output that comes, goes or changes.
void followMonitors()
{}

QRect deskRect(const QScreen* _pScreen)
{
    const QRect cLogical = _pScreen->geometry();
    if (!isWayland())
        return cLogical;
    // With Qt's own scaling off, what ratio is left is the output's scale,
    // by which Qt's Wayland platform fills a larger buffer.
    qreal dLargest = 1.0;
    for (const QScreen* pScreen : QGuiApplication::screens())
        dLargest = std::max(dLargest, pScreen->devicePixelRatio());
    const qreal dOwn = _pScreen->devicePixelRatio();
    return QRect(qRound(cLogical.x() * dLargest), qRound(cLogical.y() * dLargest),
                 qRound(cLogical.width() * dOwn), qRound(cLogical.height() * dOwn));
}

QCursor hiddenCursor()
{
    if (!isWayland())
        return QCursor(Qt::BlankCursor);
    // Qt 5.15's Wayland platform shows the pointer for a blank cursor; a
    // transparent one hides it.
    QPixmap cPixmap(16, 16);
    cPixmap.fill(Qt::transparent);
    return QCursor(cPixmap);
}

} // namespace platform

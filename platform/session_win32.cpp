// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has one kind of session, and a window id from another process
// names a real window there.

#include "session.h"

#include "win32.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QScreen>

namespace platform {

namespace {

// Qt 5.15 reads the monitors again on WM_DISPLAYCHANGE only when it brings
// another depth or primary size than the one before; a monitor that comes
// or goes beside an unchanged primary went unnoticed. Before each one Qt is
// handed one of no depth and no size, which it always takes for a change.
class CDisplayChanges : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray&, void* _pMessage, long*) override
    {
        const MSG* const pMessage = static_cast<const MSG*>(_pMessage);
        if (pMessage && pMessage->message == WM_DISPLAYCHANGE && pMessage->wParam != 0)
            SendMessageW(pMessage->hwnd, WM_DISPLAYCHANGE, 0, 0);
        return false;
    }
};

} // namespace

bool prepareSession(const SessionRole& _eRole)
{
    static_cast<void>(_eRole);
    return true;
}

void placeSaverWindow(QWindow* _pWindow, QScreen* _pScreen)
{
    static_cast<void>(_pWindow);
    static_cast<void>(_pScreen);
}

void followMonitors()
{
    static CDisplayChanges cFilter;
    static bool bInstalled = false;
    if (!bInstalled && QCoreApplication::instance()) {
        bInstalled = true;
        QCoreApplication::instance()->installNativeEventFilter(&cFilter);
    }
}

QRect deskRect(const QScreen* _pScreen)
{
    return _pScreen->geometry();
}

QCursor hiddenCursor()
{
    return QCursor(Qt::BlankCursor);
}

// The display's power comes by WM_POWERBROADCAST (platform.h).
bool isScreenPowered(const QScreen*)
{
    return true;
}

void watchScreenPower(QObject*, const std::function<void()>&)
{}

} // namespace platform

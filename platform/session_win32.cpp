// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has one kind of session, and a window id from another process
// names a real window there.

#include "session.h"

#include <QCursor>
#include <QScreen>

namespace platform {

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

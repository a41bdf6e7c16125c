// SPDX-License-Identifier: GPL-3.0-or-later
// The question asked of every platform's parts: each answers what its window
// system tells, and true for the rest (Windows has no output power to ask,
// Wayland no DPMS and no window ids).

#include "sight.h"

#include "platform.h"
#include "session.h"

#include <QWindow>

namespace platform {

bool isSeen(const QWindow* _pWindow)
{
    if (!_pWindow)
        return true;
    return isDisplayOn() && isScreenPowered(_pWindow->screen()) && isWindowSeen(_pWindow->winId());
}

} // namespace platform

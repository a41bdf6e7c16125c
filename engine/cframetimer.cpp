// SPDX-License-Identifier: GPL-3.0-or-later
#include "cframetimer.h"

// Calls the given function from the event loop when the time runs out; a new start replaces a
// pending one.
CFrameTimer::CFrameTimer(const std::function<void()>& _fTimeout)
{
    m_cTimer.setTimerType(Qt::PreciseTimer);
    m_cTimer.setSingleShot(true);
    QObject::connect(&m_cTimer, &QTimer::timeout, _fTimeout);
    m_cClock.start();
}

void CFrameTimer::start(const qint64& _iMs)
{
    m_cTimer.start(static_cast<int>(_iMs));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cframeclock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// A frame clock's time on the event loop of the thread that makes it: a
// monotonic clock, and a precise single-shot timer, since a coarse one may
// fire a 40 ms interval up to 5 % early or late.
class CFrameTimer : public CFrameClock::CTime
{
public:
    explicit CFrameTimer(const std::function<void()>& _fTimeout);

    qint64 now() override { return m_cClock.elapsed(); }
    void start(const qint64& _iMs) override;
    void stop() override { m_cTimer.stop(); }

private:
    QElapsedTimer m_cClock;
    QTimer m_cTimer;
};

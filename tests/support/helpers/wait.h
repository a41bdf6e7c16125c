// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Polls _fDone every _iStepMs, with the event loop running in between, until
// it holds; false when _iMs pass first. The pause keeps costly checks (a
// screenshot, a round trip to a Windows program) from loading the machine; a
// shorter one suits a cheap check that times the program.
template <class TDone> bool waitUntil(TDone _fDone, const int& _iMs = 10000, const int& _iStepMs = 100)
{
    QDeadlineTimer cDeadline(_iMs);
    while (!_fDone()) {
        if (cDeadline.hasExpired())
            return false;
        QTest::qWait(_iStepMs);
    }
    return true;
}

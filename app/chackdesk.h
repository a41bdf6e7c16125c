// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cdesk.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

// What one hack among the daemon's (one per monitor, each in its window) does
// for the user's way of using several monitors, from what every hack can
// learn alike: its window's place on the desk, the desk's monitors and a
// seed from the daemon's blanking. Where a way cannot be honoured (monitors
// unknown, a window on no single monitor, no seed) the hack animates on its
// own, as "each".
class CHackDesk
{
public:
    enum class EPlan
    {
        Own,    // an animation of its own
        Black,  // black, computing nothing: another monitor is the main one
        Seeded, // its own animation from the shared seed
        Span,   // the whole desk's animation from the shared seed, its part
    };

    struct CPlan
    {
        EPlan m_ePlan = EPlan::Own;
        unsigned m_iSeed = 0;
        // Span: the desk's size and the window's corner in it.
        QSize m_cFrame;
        QPoint m_cOrigin;
    };

    // _iMonitors is a value of COptionTable::monitors(); _cWindow the hack's
    // window in the desk's coordinates; _vMonitors the desk, empty when not
    // known; _bSeed whether _iSeed was found.
    static CPlan plan(const int& _iMonitors, const QRect& _cWindow,
                      const QVector<CDesk::CMonitor>& _vMonitors, const bool& _bSeed, const unsigned& _iSeed);

    // The monitor that holds more than half of _cWindow; -1 for none.
    static int monitorOf(const QRect& _cWindow, const QVector<CDesk::CMonitor>& _vMonitors);
};

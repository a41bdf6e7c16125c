// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QVector>

// How the saver lays its animations over the monitors of a desk: which
// animations run, at what size, and what each monitor shows of which one.
// "each" gives every monitor an animation of its own; "same" one animation
// per size of monitor, shown on every monitor of that size; "span" one
// animation over the rectangle around all monitors, each monitor showing
// its part; "main" one on the primary monitor, the others black.
// Rectangles are in device pixels, in the desk's own coordinates (they may
// start anywhere, also left of or above 0).
class CDesk
{
public:
    struct CMonitor
    {
        QRect m_cRect;
        bool m_bPrimary = false;
    };

    // What one monitor shows.
    struct CView
    {
        // Index into CLayout::m_vAnimations; -1 for black.
        int m_iAnimation = -1;
        // The monitor's top left corner in that animation's frame.
        QPoint m_cOrigin;
    };

    struct CLayout
    {
        QVector<QSize> m_vAnimations;
        // One per monitor, in the monitors' order.
        QVector<CView> m_vViews;
        // For each animation the first monitor that shows it.
        QVector<int> m_vFirst;
    };

    // _iMonitors is one of COptionTable's Monitors values; any other
    // value lays the monitors out as "each". Monitors with an empty
    // rectangle show black. With no primary monitor among them, "main"
    // takes the first.
    static CLayout lay(const QVector<CMonitor>& _vMonitors, const int& _iMonitors);
    // The rectangle around every monitor; empty for none.
    static QRect bounds(const QVector<CMonitor>& _vMonitors);

    // "1920x1080+0+0,1280x1024+1920+0": monitors as a user writes them, the
    // first one primary; an offset may be negative ("+-1280+0" or
    // "-1280+0"). False, with a one-line reason, for anything else or for a
    // monitor of no pixels.
    static bool parse(const QString& _sText, QVector<CMonitor>& _vMonitors, QString& _sError);
};

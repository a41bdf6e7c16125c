// SPDX-License-Identifier: GPL-3.0-or-later
#include "chackdesk.h"

#include "coptiontable.h"

// More than half is strict: a 1920x1080 window split evenly over two monitors shares 960x1080 with
// each, and twice that only equals its area, so the answer is -1. Where monitors overlap, the
// first in the list wins.
int CHackDesk::monitorOf(const QRect& _cWindow, const QVector<CDesk::CMonitor>& _vMonitors)
{
    // Widened before multiplying, so that a large window cannot overflow int.
    const qint64 iArea = qint64(_cWindow.width()) * _cWindow.height();
    for (int i = 0; i < _vMonitors.size(); ++i) {
        const QRect cCommon = _vMonitors.at(i).m_cRect.intersected(_cWindow);
        // One window over the whole desk (the root window) lies on none.
        if (!cCommon.isEmpty() && 2 * qint64(cCommon.width()) * cCommon.height() > iArea)
            return i;
    }
    return -1;
}

CHackDesk::CPlan CHackDesk::plan(const int& _iMonitors, const QRect& _cWindow,
                                 const QVector<CDesk::CMonitor>& _vMonitors, const bool& _bSeed,
                                 const unsigned& _iSeed)
{
    CPlan cPlan;
    const int iMonitor = monitorOf(_cWindow, _vMonitors);
    switch (_iMonitors) {
    case COptionTable::MonitorsMain:
        // The index is tested first because at() must not be given -1. A negative m_iAnimation
        // marks a view that shows no animation.
        if (iMonitor >= 0 && CDesk::lay(_vMonitors, _iMonitors).m_vViews.at(iMonitor).m_iAnimation < 0)
            cPlan.m_ePlan = EPlan::Black;
        break;
    case COptionTable::MonitorsSame:
        if (_bSeed) {
            cPlan.m_ePlan = EPlan::Seeded;
            cPlan.m_iSeed = _iSeed;
        }
        break;
    case COptionTable::MonitorsSpan:
        if (_bSeed && iMonitor >= 0) {
            const QRect cDesk = CDesk::bounds(_vMonitors);
            cPlan.m_ePlan = EPlan::Span;
            cPlan.m_iSeed = _iSeed;
            cPlan.m_cFrame = cDesk.size();
            // The desk's corner need not be 0,0: with its left edge at -1920, a window at x 0 gets
            // origin x 1920.
            cPlan.m_cOrigin = _cWindow.topLeft() - cDesk.topLeft();
        }
        break;
    default:
        break;
    }
    return cPlan;
}

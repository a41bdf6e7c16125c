// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdesk.h"

#include "ccommandgrammar.h"
#include "coptiontable.h"

#include <QRegularExpression>
#include <QStringList>

// Turns monitor text into rectangles, and rectangles into a layout of animations. parse() reads
// the text, lay() gives monitors their animation by index, and bounds() supplies the frame against
// which lay() places spanning views. Monitors with an empty rectangle take no part in bounds() or
// in choosing animations, yet they keep their entry in the views, so a view's index always matches
// its monitor's.
QRect CDesk::bounds(const QVector<CMonitor>& _vMonitors)
{
    QRect cBounds;
    for (const CMonitor& cMonitor : _vMonitors)
        if (!cMonitor.m_cRect.isEmpty())
            cBounds = cBounds.isEmpty() ? cMonitor.m_cRect : cBounds.united(cMonitor.m_cRect);
    return cBounds;
}

CDesk::CLayout CDesk::lay(const QVector<CMonitor>& _vMonitors, const int& _iMonitors)
{
    CLayout cLayout;
    cLayout.m_vViews.resize(_vMonitors.size());
    const auto add = [&](const QSize& _cSize, const int& _iFirst) {
        cLayout.m_vAnimations.append(_cSize);
        cLayout.m_vFirst.append(_iFirst);
        return cLayout.m_vAnimations.size() - 1;
    };
    int iMain = -1;
    for (int i = 0; i < _vMonitors.size() && iMain < 0; ++i)
        if (_vMonitors.at(i).m_bPrimary && !_vMonitors.at(i).m_cRect.isEmpty())
            iMain = i;
    // Reached with iMain still -1 when no monitor is primary, or when the primary one's rectangle
    // is empty.
    for (int i = 0; i < _vMonitors.size() && iMain < 0; ++i)
        if (!_vMonitors.at(i).m_cRect.isEmpty())
            iMain = i;
    const QRect cBounds = bounds(_vMonitors);
    int iSpan = -1;
    for (int i = 0; i < _vMonitors.size(); ++i) {
        const QRect cRect = _vMonitors.at(i).m_cRect;
        CView& cView = cLayout.m_vViews[i];
        if (cRect.isEmpty())
            continue;
        switch (_iMonitors) {
        case COptionTable::MonitorsSame: {
            // Sizes 1920x1080, 1280x1024 and 1920x1080 again give the views animations 0, 1 and 0;
            // the third adds nothing.
            const int iSame = cLayout.m_vAnimations.indexOf(cRect.size());
            cView.m_iAnimation = iSame >= 0 ? iSame : add(cRect.size(), i);
            break;
        }
        case COptionTable::MonitorsSpan:
            // Added at the first monitor with pixels, so a desk without one gets no animation.
            if (iSpan < 0)
                iSpan = add(cBounds.size(), i);
            cView.m_iAnimation = iSpan;
            // Relative to the bounds, origins are never negative: monitors starting at x -1280 and
            // 0 get 0 and 1280.
            cView.m_cOrigin = cRect.topLeft() - cBounds.topLeft();
            break;
        case COptionTable::MonitorsMain:
            if (i == iMain)
                cView.m_iAnimation = add(cRect.size(), i);
            break;
        default:
            cView.m_iAnimation = add(cRect.size(), i);
            break;
        }
    }
    return cLayout;
}

bool CDesk::parse(const QString& _sText, QVector<CMonitor>& _vMonitors, QString& _sError)
{
    // One sign before an offset, or "+-" as X geometries write a negative one.
    static const QRegularExpression cForm(
        QStringLiteral("^([0-9]{1,7})x([0-9]{1,7})(\\+-?|-)([0-9]{1,7})(\\+-?|-)([0-9]{1,7})$"));
    // Both "-" and "+-" end in a minus, so "+-1280" gives -1280. The form's limit of seven digits
    // keeps toInt() from overflowing.
    const auto offset = [](const QString& _sSign, const QString& _sValue) {
        return _sSign.endsWith(QLatin1Char('-')) ? -_sValue.toInt() : _sValue.toInt();
    };
    QVector<CMonitor> vMonitors;
    for (const QString& sPart : _sText.split(QLatin1Char(','))) {
        const QRegularExpressionMatch cMatch = cForm.match(sPart.trimmed());
        // Shown as a message shows an argument: on one line, however long.
        const QString sShown = CCommandGrammar::shown(sPart.trimmed());
        // Empty text or a trailing comma leaves an empty part, which fails here too.
        if (!cMatch.hasMatch()) {
            _sError = QStringLiteral("%1: not a monitor (WIDTHxHEIGHT+X+Y, monitors separated by commas)")
                          .arg(sShown.isEmpty() ? QStringLiteral("\"\"") : sShown);
            return false;
        }
        CMonitor cMonitor;
        cMonitor.m_cRect = QRect(offset(cMatch.captured(3), cMatch.captured(4)),
                                 offset(cMatch.captured(5), cMatch.captured(6)), cMatch.captured(1).toInt(),
                                 cMatch.captured(2).toInt());
        cMonitor.m_bPrimary = vMonitors.isEmpty();
        if (cMonitor.m_cRect.isEmpty()) {
            _sError = QStringLiteral("%1: a monitor of no pixels").arg(sShown);
            return false;
        }
        vMonitors.append(cMonitor);
    }
    // Assigned only after every part has passed, so a failure leaves the caller's list as it was.
    _vMonitors = vMonitors;
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtwidget.h"

#include "cparticlesystem.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <limits>

namespace {

const qint64 kFrameMs = 40;
// How far behind the frames may fall (a busy machine that ran something
// else) and still catch up, one frame straight after another.
const qint64 kCatchUpMs = 500;
// How often the subclass is asked whether the window can be seen.
const qint64 kLookMs = 1000;

} // namespace

QtWidget::QtWidget(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setDrawDirect(true);
    m_pImage = new QImage(width(), height(), QImage::Format_ARGB32);
    // A paint can come before the first frame: show black, not garbage.
    m_pImage->fill(Qt::black);
    m_pTimer = new QTimer(this);
    // A coarse timer may fire a 40 ms interval up to 5 % early or late.
    m_pTimer->setTimerType(Qt::PreciseTimer);
    m_pTimer->setSingleShot(true);
    setAttribute(Qt::WA_MouseTracking);
    // The frame covers the whole widget: nothing needs painting under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_pTimer, &QTimer::timeout, this, &QtWidget::slotTimer);
    m_cClock.start();
}

QtWidget::~QtWidget()
{
    delete m_pImage;
}

QSize QtWidget::minimumSizeHint() const
{
    return QSize(4 * logicalDpiX(), logicalDpiY() * 25 / 10);
}

void QtWidget::setDrawDirect(const bool& _bDirect)
{
    // As QUELMAR_NO_AVX2 does for the walk: today's copy, to compare with.
    m_bDirect = _bDirect && !qEnvironmentVariableIsSet("QUELMAR_NO_DIRECT");
}

bool QtWidget::step(QImage&)
{
    return false;
}

void QtWidget::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    cPainter.drawImage(QPointF(0.0, 0.0), CParticleSystem::paintable(*m_pImage));
    if (hasOverlay())
        paintOverlay(cPainter);
}

void QtWidget::paintOverlay(QPainter&)
{}

void QtWidget::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    if (m_pImage->isNull() && w > 0 && h > 0) {
        // Scaling an empty image stays empty: start again from black instead.
        *m_pImage = QImage(w, h, QImage::Format_ARGB32);
        m_pImage->fill(Qt::black);
    } else {
        *m_pImage = m_pImage->scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
}

void QtWidget::stopTimer()
{
    m_bStopped = true;
    schedule();
}

void QtWidget::setBlack(const bool& _bBlack)
{
    if (_bBlack == m_bBlack)
        return;
    m_bBlack = _bBlack;
    if (m_bBlack) {
        // Painted once; the frame that comes after fills the image anyway.
        m_pImage->fill(Qt::black);
        update();
    }
    schedule();
}

void QtWidget::showEvent(QShowEvent*)
{
    schedule();
}

void QtWidget::hideEvent(QHideEvent*)
{
    schedule();
}

void QtWidget::setLooking(const bool& _bLooks)
{
    m_bLooks = _bLooks;
    reconsider();
}

void QtWidget::reconsider()
{
    m_iNextLook = 0;
    schedule();
}

bool QtWidget::pacedByCompositor()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool QtWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pWatched)
        return false;
    switch (event->type()) {
    case QEvent::Expose:
        // Seen again, or no more: the platform's answer may have changed too
        // (an X11 window shown once more inside its host).
        m_iNextLook = 0;
        QTimer::singleShot(0, this, &QtWidget::schedule);
        return false;
    case QEvent::UpdateRequest:
        // Ours: taken here, since the window would repaint all its widgets.
        if (!m_bAwaitingUpdate)
            return false;
        m_bAwaitingUpdate = false;
        if (m_bAnimating)
            frame();
        else
            schedule();
        return true;
    default:
        return false;
    }
}

void QtWidget::slotTimer()
{
    if (!m_bAnimating) {
        // Paused by canBeSeen(): ask again.
        schedule();
        return;
    }
    if (pacedByCompositor() && m_pWatched) {
        // The frame comes with the compositor's callback, which does not
        // come for a surface it does not show.
        if (!m_bAwaitingUpdate) {
            m_bAwaitingUpdate = true;
            m_pWatched->requestUpdate();
        }
        return;
    }
    frame();
}

void QtWidget::frame()
{
    const qint64 iNow = m_cClock.elapsed();
    // Due 40 ms after the last one was due, not after now, so that late
    // wake-ups on a busy machine do not add up to fewer than 25 frames a
    // second; when far behind, from now.
    m_iDue = iNow - m_iDue >= kCatchUpMs ? iNow + kFrameMs : m_iDue + kFrameMs;
    m_bDrewDirect = stepDirect();
    if (!m_bDrewDirect) {
        step();
        update();
    }
    schedule();
}

void QtWidget::schedule()
{
    if (m_bStopped) {
        m_bAnimating = false;
        m_pTimer->stop();
        return;
    }
    QWindow* const pWindow = window()->windowHandle();
    if (pWindow != m_pWatched) {
        if (m_pWatched)
            m_pWatched->removeEventFilter(this);
        m_pWatched = pWindow;
        m_bAwaitingUpdate = false;
        if (pWindow)
            pWindow->installEventFilter(this);
    }
    const bool bExposed = isVisible() && pWindow && pWindow->isExposed();
    const qint64 iNow = m_cClock.elapsed();
    if (bExposed && !m_bBlack && iNow >= m_iNextLook) {
        m_bSeen = canBeSeen();
        m_iNextLook = m_bLooks ? iNow + kLookMs : std::numeric_limits<qint64>::max();
    }
    const bool bWasAnimating = m_bAnimating;
    m_bAnimating = bExposed && m_bSeen && !m_bBlack;
    // After a pause the frames go on from now: none are made up.
    if (m_bAnimating && !bWasAnimating)
        m_iDue = iNow;
    if (!m_bAnimating) {
        // Asleep: an expose or a show wakes the widget; only the subclass's
        // answer needs asking again, and not while black.
        if (bExposed && m_bLooks && !m_bBlack)
            m_pTimer->start(static_cast<int>(kLookMs));
        else
            m_pTimer->stop();
        return;
    }
    if (m_bAwaitingUpdate)
        return;
    m_pTimer->start(static_cast<int>(qBound<qint64>(0, m_iDue - iNow, kFrameMs)));
}

bool QtWidget::stepDirect()
{
    // Only a window's own backing store is the widget's alone, and only
    // while no child widget shows in it (the frame would cover it); one that
    // is not exposed shows nothing to draw into.
    if (!m_bDirect || !isWindow() || !isVisible())
        return false;
    for (const QObject* pChild : children())
        if (pChild->isWidgetType() && static_cast<const QWidget*>(pChild)->isVisible())
            return false;
    QBackingStore* const pStore = backingStore();
    const QWindow* const pWindow = windowHandle();
    if (!pStore || !pWindow || !pWindow->isExposed() || pStore->size() != size())
        return false;
    const QRect cAll(QPoint(0, 0), size());
    pStore->beginPaint(cAll);
    QPaintDevice* const pDevice = pStore->paintDevice();
    // The memory shown, as Qt's raster backing stores hand it out (xcb's
    // shared-memory image, Wayland's shm buffer, Windows' DIB section); its
    // pixels are device pixels, so a scaled screen falls back as well.
    QImage* const pTarget =
        pDevice && pDevice->devType() == QInternal::Image ? static_cast<QImage*>(pDevice) : nullptr;
    const bool bDrawn = pTarget && pTarget->devicePixelRatio() == 1.0 && step(*pTarget);
    if (bDrawn && hasOverlay()) {
        QPainter cPainter(pTarget);
        paintOverlay(cPainter);
    }
    pStore->endPaint();
    if (bDrawn)
        pStore->flush(cAll);
    return bDrawn;
}

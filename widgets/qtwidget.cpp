// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtwidget.h"

#include "cframeclock.h"
#include "cframetimer.h"
#include "cparticlesystem.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

// The widget's window as its frame clock sees it: the top-level window,
// followed for its expose events and frame callbacks.
class QtWidget::CClockWindow : public CFrameClock::CWindow
{
public:
    explicit CClockWindow(QtWidget& _rWidget) : m_rWidget(_rWidget) {}

    QWindow* watched() const { return m_pWatched; }

    quintptr watch() override
    {
        QWindow* const pWindow = m_rWidget.window()->windowHandle();
        // A QPointer, so that a window deleted and another made at its
        // address still counts as new.
        if (pWindow != m_pWatched || (!pWindow && m_iWindow != 0)) {
            if (m_pWatched)
                m_pWatched->removeEventFilter(&m_rWidget);
            m_pWatched = pWindow;
            if (pWindow)
                pWindow->installEventFilter(&m_rWidget);
            m_iWindow = pWindow ? ++m_iWindows : 0;
        }
        return m_iWindow;
    }
    bool isShown() override { return m_rWidget.isVisible(); }
    bool isExposed() override { return m_pWatched && m_pWatched->isExposed(); }
    bool canBeSeen() override { return m_rWidget.canBeSeen(); }
    bool isPaced() override
    {
        return m_pWatched && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    }
    void requestUpdate() override
    {
        if (m_pWatched)
            m_pWatched->requestUpdate();
    }
    void drawFrame() override { m_rWidget.drawFrame(); }

private:
    QtWidget& m_rWidget;
    QPointer<QWindow> m_pWatched;
    quintptr m_iWindow = 0;  // which window m_pWatched is, 0 for none
    quintptr m_iWindows = 0; // how many were watched
};

QtWidget::QtWidget(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setDrawDirect(true);
    m_pImage = new QImage(width(), height(), QImage::Format_ARGB32);
    // A paint can come before the first frame: show black, not garbage.
    m_pImage->fill(Qt::black);
    m_pClockWindow = new CClockWindow(*this);
    m_pTime = new CFrameTimer([this] { m_pClock->timeout(); });
    m_pClock = new CFrameClock(*m_pClockWindow, *m_pTime);
    setAttribute(Qt::WA_MouseTracking);
    // The frame covers the whole widget: nothing needs painting under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QtWidget::~QtWidget()
{
    // The time first: no timeout reaches a clock being deleted.
    delete m_pTime;
    delete m_pClock;
    if (QWindow* const pWindow = m_pClockWindow->watched())
        pWindow->removeEventFilter(this);
    delete m_pClockWindow;
    delete m_pImage;
}

QSize QtWidget::minimumSizeHint() const
{
    const QSize cHint(4 * logicalDpiX(), logicalDpiY() * 25 / 10);
    // A minimum set by hand is the smaller one a small screen leaves.
    return minimumSize().isEmpty() ? cHint : cHint.boundedTo(minimumSize());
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

QRegion QtWidget::changed() const
{
    return QRegion(rect());
}

void QtWidget::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    const QSize cPixels = shownPixels(this);
    if (m_bFixedFrame || cPixels != size())
        cPainter.drawImage(QRect(QPoint(0, 0), size()), CParticleSystem::paintable(*m_pImage),
                           QRect(m_cOrigin, cPixels));
    else
        cPainter.drawImage(QPointF(0.0, 0.0), CParticleSystem::paintable(*m_pImage));
    if (hasOverlay())
        paintOverlay(cPainter);
}

void QtWidget::paintOverlay(QPainter&)
{}

void QtWidget::resizeEvent(QResizeEvent*)
{
    if (m_bFixedFrame)
        return;
    m_cPixels = shownPixels(this);
    const int w = m_cPixels.width();
    const int h = m_cPixels.height();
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
    m_pClock->stop();
}

bool QtWidget::isAnimating() const
{
    return m_pClock->isAnimating();
}

void QtWidget::setHeld(const bool& _bHeld)
{
    m_pClock->setHeld(_bHeld);
}

bool QtWidget::isHeld() const
{
    return m_pClock->isHeld();
}

void QtWidget::setBlack(const bool& _bBlack)
{
    if (_bBlack == isHeld())
        return;
    if (_bBlack) {
        // Painted once; the frame that comes after fills the image anyway.
        m_pImage->fill(Qt::black);
        update();
        emit drawEvent(m_pImage);
    }
    setHeld(_bBlack);
}

void QtWidget::setFrame(const QSize& _cSize, const QPoint& _cOrigin)
{
    m_bFixedFrame = true;
    m_cOrigin = _cOrigin;
    *m_pImage = QImage(_cSize, QImage::Format_ARGB32);
    m_pImage->fill(Qt::black);
    update();
}

void QtWidget::showEvent(QShowEvent*)
{
    m_pClock->changed();
}

void QtWidget::hideEvent(QHideEvent*)
{
    m_pClock->changed();
}

void QtWidget::setLooking(const bool& _bLooks)
{
    m_pClock->setLooking(_bLooks);
}

void QtWidget::reconsider()
{
    m_pClock->reconsider();
}

bool QtWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pClockWindow->watched())
        return false;
    switch (event->type()) {
    case QEvent::Expose:
        // After the event: the platform's own answer to canBeSeen() may
        // follow it.
        QTimer::singleShot(0, this, [this] { m_pClock->exposed(); });
        return false;
    case QEvent::UpdateRequest:
        // Ours taken here, since the window would repaint all its widgets.
        return m_pClock->updateRequest();
    default:
        return false;
    }
}

QSize QtWidget::shownPixels(const QWidget* _pWidget)
{
    if (!QCoreApplication::testAttribute(Qt::AA_DisableHighDpiScaling))
        return _pWidget->size();
    return _pWidget->size() * _pWidget->devicePixelRatioF();
}

void QtWidget::drawFrame()
{
    // Qt's Wayland platform learns a surface's scale once the surface has
    // entered its output, after the window was sized: the size stays, the
    // pixels change, and no resize event comes.
    if (!m_bFixedFrame && shownPixels(this) != m_cPixels) {
        QResizeEvent cEvent(size(), size());
        resizeEvent(&cEvent);
    }
    m_bDrewDirect = stepDirect();
    if (!m_bDrewDirect) {
        step();
        update();
    }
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
    if (m_bFixedFrame && (m_pImage->size() != size() || !m_cOrigin.isNull()))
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
    // Only what changed is copied to the screen (an overlay may be anywhere).
    if (bDrawn)
        pStore->flush(hasOverlay() ? QRegion(cAll) : changed());
    return bDrawn;
}

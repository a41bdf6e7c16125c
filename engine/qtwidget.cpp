// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtwidget.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>

QtWidget::QtWidget(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setDrawDirect(true);
    m_pImage = new QImage(width(), height(), QImage::Format_ARGB32);
    // A paint can come before the first frame: show black, not garbage.
    m_pImage->fill(Qt::black);
    m_pTimer = new QTimer(this);
    setAttribute(Qt::WA_MouseTracking);
    // The frame covers the whole widget: nothing needs painting under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_pTimer, &QTimer::timeout, this, &QtWidget::slotTimer);
    m_pTimer->start(40);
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
    cPainter.drawImage(QPointF(0.0, 0.0), paintable(*m_pImage));
    if (hasOverlay())
        paintOverlay(cPainter);
}

void QtWidget::paintOverlay(QPainter&)
{}

QImage QtWidget::paintable(const QImage& _cImage)
{
    // Every pixel of the frame is opaque or else all zero (a colour scale's
    // answer to a value that is not a number), and such pixels read the same
    // premultiplied or not. Seen as premultiplied, the frame is blended by
    // the painter's fast path instead of being converted first, every frame.
    return QImage(_cImage.constBits(), _cImage.width(), _cImage.height(), _cImage.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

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
    m_pTimer->stop();
}

void QtWidget::slotTimer()
{
    m_bDrewDirect = stepDirect();
    if (m_bDrewDirect)
        return;
    step();
    update();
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

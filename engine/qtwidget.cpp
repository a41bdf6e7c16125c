// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtwidget.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

QtWidget::QtWidget(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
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

void QtWidget::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    cPainter.drawImage(QPointF(0.0, 0.0), paintable(*m_pImage));
}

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
    step();
    update();
}

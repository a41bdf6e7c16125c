// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsaverview.h"

#include "cparticlesystem.h"
#include "qtwidget.h"
#include "quelmar1f.h"
#include "session.h"
#include "sight.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

// Paints a rectangle of another widget's image over a whole window and turns user input into the
// end of the program. A drawEvent from the source only schedules a repaint; paintEvent() then
// reads the source's current image. Presses, keys and a movement for which countMovement() returns
// true go through close(), whose event quits the application.
QtSaverView::QtSaverView(QtWidget* _pSource, const QPoint& _cOrigin, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_pSource(_pSource),
      m_cOrigin(_cOrigin)
{
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(platform::hiddenCursor());
    if (_pSource)
        connect(_pSource, &QtWidget::drawEvent, this, [this] { update(); });
}

bool QtSaverView::isSeen() const
{
    return isVisible() && windowHandle() && windowHandle()->isExposed() && platform::isSeen(windowHandle());
}

void QtSaverView::paintEvent(QPaintEvent* event)
{
    QPainter cPainter(this);
    const QRect cAll(QPoint(0, 0), size());
    // Also taken once the source has been deleted, since the QPointer then turns null.
    if (!m_pSource) {
        cPainter.fillRect(event->rect(), Qt::black);
        return;
    }
    const QImage& cFrame = *m_pSource->getImage();
    // In image pixels, while cAll is in widget units: a view with origin (1920, 0) reads from
    // column 1920 on.
    const QRect cPart(m_cOrigin, QtWidget::shownPixels(this));
    // Where the frame ends short of the monitor (a desk that changed a
    // moment ago), black.
    if (!cFrame.rect().contains(cPart))
        cPainter.fillRect(cAll, Qt::black);
    cPainter.drawImage(cAll, CParticleSystem::paintable(cFrame), cPart);
}

void QtSaverView::mousePressEvent(QMouseEvent*)
{
    close();
}

void QtSaverView::mouseMoveEvent(QMouseEvent*)
{
    if (Quelmar1F::countMovement())
        close();
}

void QtSaverView::keyPressEvent(QKeyEvent*)
{
    close();
}

void QtSaverView::closeEvent(QCloseEvent*)
{
    QCoreApplication::quit();
}

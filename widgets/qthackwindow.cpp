// SPDX-License-Identifier: GPL-3.0-or-later
#include "qthackwindow.h"

#include "hackhost.h"

#include <QCoreApplication>
#include <QPainter>

QtHackWindow::QtHackWindow(const COptionTable::CValues& _cValues, const bool& _bFps, QWidget* parent)
    : QtSystem(parent), m_bFps(_bFps)
{
    // Mode first, while the population is empty: the count is built once.
    setMode(_cValues.m_iMode);
    setScale(_cValues.m_iScale);
    setParticle(_cValues.m_iParticle);
    setOnBattery(_cValues.m_iOnBattery);
    setMonitors(_cValues.m_iMonitors);
    // The daemon's own window shows through nowhere, and the pointer is
    // the daemon's business.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QtHackWindow::~QtHackWindow()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool QtHackWindow::embed(const platform::NativeHandle& _iHost)
{
    platform::Rect cRect;
    if (!platform::getClientRect(_iHost, cRect) || !platform::setParent(winId(), _iHost))
        return false;
    m_iHost = _iHost;
    move(0, 0);
    resize(cRect.right - cRect.left, cRect.bottom - cRect.top);
    // Qt drops the events of windows it does not own: the host's resizes
    // are read here.
    QCoreApplication::instance()->installNativeEventFilter(this);
    followPowerSource();
    return true;
}

bool QtHackWindow::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    platform::Rect cRect;
    if (m_iHost != 0 && platform::hostResized(eventType.constData(), message, m_iHost, cRect) &&
        QSize(cRect.right, cRect.bottom) != size())
        resize(cRect.right, cRect.bottom);
    return false;
}

void QtHackWindow::step()
{
    QElapsedTimer cStep;
    cStep.start();
    QtSystem::step();
    countFrame(cStep.nsecsElapsed());
}

bool QtHackWindow::step(QImage& _cTarget)
{
    QElapsedTimer cStep;
    cStep.start();
    if (!QtSystem::step(_cTarget))
        return false;
    countFrame(cStep.nsecsElapsed());
    return true;
}

void QtHackWindow::countFrame(const qint64& _iNs)
{
    if (!m_bFps)
        return;
    m_iStepNs += _iNs;
    ++m_iFrames;
    if (!m_cSecond.isValid()) {
        m_cSecond.start();
    } else if (m_cSecond.elapsed() >= 1000) {
        const double dFps = m_iFrames * 1000.0 / static_cast<double>(m_cSecond.elapsed());
        const double dStepMs = static_cast<double>(m_iStepNs) / m_iFrames / 1e6;
        m_sFps = QStringLiteral("%1 fps\nstep %2 ms").arg(dFps, 0, 'f', 1).arg(dStepMs, 0, 'f', 2);
        m_iFrames = 0;
        m_iStepNs = 0;
        m_cSecond.restart();
    }
}

void QtHackWindow::paintOverlay(QPainter& _cPainter)
{
    // Over the frame on screen: the next step must find the image as the
    // last one left it (drawn into the shown memory, the next frame clears
    // all of it).
    QFont cFont = font();
    cFont.setPixelSize(std::max(10, logicalDpiY() / 7));
    _cPainter.setFont(cFont);
    const int iLine = QFontMetrics(cFont).lineSpacing();
    const QRect cBox(iLine / 2, height() - 3 * iLine, width(), 2 * iLine + iLine / 2);
    const int iFlags = Qt::AlignLeft | Qt::AlignBottom;
    // A dark band behind the figures keeps them readable over the brightest
    // particles, as the dialog's credit lines are.
    const int iMargin = std::max(2, iLine / 4);
    _cPainter.fillRect(
        QFontMetrics(cFont).boundingRect(cBox, iFlags, m_sFps).adjusted(-iMargin, -iMargin, iMargin, iMargin),
        QColor(0, 0, 0, 176));
    _cPainter.setPen(Qt::white);
    _cPainter.drawText(cBox, iFlags, m_sFps);
}

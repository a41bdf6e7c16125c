// SPDX-License-Identifier: GPL-3.0-or-later
#include "quelmar1f.h"

#include "platform.h"
#include "qtsaverview.h"
#include "session.h"
#include "sight.h"

#include <QCoreApplication>
#include <QCursor>

std::uint8_t Quelmar1F::m_iMovements = 0;

Quelmar1F::Quelmar1F(QWidget* parent) : QtSystem(parent)
{
    announce();
}

Quelmar1F::~Quelmar1F()
{
    if (!m_bWithdraw)
        return;
    platform::announceScreenSaver(false);
    set1F(false);
}

void Quelmar1F::announce()
{
    set1F(true);
    setCursor(platform::hiddenCursor());
    platform::announceScreenSaver(true);
}

void Quelmar1F::mousePressEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    close();
}

bool Quelmar1F::countMovement()
{
    // The first eleven movements go unnoticed: a window appearing under the
    // pointer, or a nudged desk, must not end the saver.
    const std::uint8_t v = m_iMovements;
    m_iMovements = static_cast<std::uint8_t>(v + 1);
    return v > 10;
}

void Quelmar1F::mouseMoveEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (countMovement())
        close();
}

void Quelmar1F::addView(QtSaverView* _pView)
{
    m_vViews.emplace_back(_pView);
}

void Quelmar1F::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event);
    close();
}

void Quelmar1F::showEvent(QShowEvent* event)
{
    // Here, not in the constructor: the native window is made only once the
    // window has its screen.
    if (!m_bPowerWatched) {
        m_bPowerWatched = true;
        platform::watchDisplayPower(winId());
        platform::watchScreenPower(this, [this] { reconsider(); });
        followPowerSource();
    }
    QtSystem::showEvent(event);
}

bool Quelmar1F::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(result);
    if (platform::displayPowerMessage(eventType.constData(), message) != platform::DisplayPower::Unchanged)
        reconsider();
    return false;
}

bool Quelmar1F::canBeSeen()
{
    for (const QPointer<QtSaverView>& pView : m_vViews)
        if (pView && pView->isSeen())
            return true;
    return platform::isSeen(windowHandle());
}

void Quelmar1F::closeEvent(QCloseEvent* event)
{
    // Accepted as it comes: the window closes, and with it the whole saver.
    Q_UNUSED(event);
    QCoreApplication::quit();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "quelmar2f.h"

#include "sight.h"

#include <QTimer>

Quelmar2F::Quelmar2F(const platform::NativeHandle& _iHost, QWidget* parent)
    : QtSystem(parent), m_iHost(_iHost)
{
    // Embedded before the flag is written: a host that cannot hold the
    // preview leaves no trace in the settings file.
    m_bEmbedded = platform::setParent(winId(), m_iHost);
    if (!m_bEmbedded)
        return;
    set2F(true);
    platform::Rect cRect;
    if (!platform::getClientRect(m_iHost, cRect)) {
        // The host went away after main() looked at it: nothing to draw into.
        QTimer::singleShot(0, this, &Quelmar2F::close);
    }
    move(cRect.left, cRect.top);
    resize(cRect.right - cRect.left, cRect.bottom - cRect.top);
    followPowerSource();

    // Whether the host shows is asked on this poll too: one wake-up a second.
    setLooking(false);
    QTimer* pTimer = new QTimer(this);
    pTimer->start(1000);
    connect(pTimer, &QTimer::timeout, this, &Quelmar2F::slotTimer);
}

Quelmar2F::~Quelmar2F()
{
    if (m_bEmbedded)
        set2F(false);
}

bool Quelmar2F::isHost(const platform::NativeHandle& _iHost)
{
    platform::Rect cRect;
    return platform::getClientRect(_iHost, cRect);
}

void Quelmar2F::slotTimer()
{
    // A host whose process was killed may go without a destroy message
    // reaching us (Wine); the preview would live on unseen, "2F" true.
    platform::Rect cRect;
    if (!platform::getClientRect(m_iHost, cRect)) {
        close();
        return;
    }
    if (get1F()) {
        close();
        return;
    }
    if (get3F()) {
        close();
        return;
    }
    reconsider();
}

bool Quelmar2F::canBeSeen()
{
    return platform::isSeen(windowHandle());
}

bool Quelmar2F::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(result);
    if (message == nullptr)
        return false;
    switch (platform::hostMessage(eventType.constData(), message, m_iHost)) {
    case platform::HostMessage::Destroyed:
    case platform::HostMessage::SystemCommand:
        close();
        return true;
    case platform::HostMessage::Other:
        break;
    }
    return false;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cframeclock.h"

#include <limits>

namespace {

const qint64 kFrameMs = 40;
// How far behind the frames may fall (a busy machine that ran something
// else) and still catch up, one frame straight after another.
const qint64 kCatchUpMs = 500;
// How often canBeSeen() is asked, and an unexposed window looked at.
const qint64 kLookMs = 1000;
// How long a frame callback may take before it counts as lost. Qt gives up
// on a silent compositor 100 to 200 ms after a commit and marks the window
// unexposed, which pauses the clock; giving up later than that keeps a
// surface the compositor does not show from being drawn by the timer.
const qint64 kLostMs = 250;

} // namespace

CFrameClock::CFrameClock(CWindow& _rWindow, CTime& _rTime) : m_rWindow(_rWindow), m_rTime(_rTime)
{}

void CFrameClock::changed()
{
    settle();
}

void CFrameClock::exposed()
{
    // Seen again, or no more: the platform's answer may have changed too
    // (an X11 window shown once more inside its host).
    m_iNextLook = 0;
    settle();
}

void CFrameClock::reconsider()
{
    m_iNextLook = 0;
    settle();
}

void CFrameClock::setLooking(const bool& _bLooks)
{
    m_bLooks = _bLooks;
    reconsider();
}

void CFrameClock::setHeld(const bool& _bHeld)
{
    m_bHeld = _bHeld;
    settle();
}

void CFrameClock::stop()
{
    m_eState = State::Stopped;
    m_rTime.stop();
}

bool CFrameClock::updateRequest()
{
    if (m_eState != State::Requested)
        return false;
    m_eState = State::Waiting;
    frame();
    return true;
}

void CFrameClock::timeout()
{
    switch (m_eState) {
    case State::Waiting:
        if (m_rWindow.isPaced()) {
            // The frame comes with the compositor's callback, which does not
            // come for a surface it does not show.
            m_eState = State::Requested;
            m_rTime.start(kLostMs);
            m_rWindow.requestUpdate();
            return;
        }
        frame();
        return;
    case State::Requested:
        // Lost: Qt drops a callback while the window is unexposed, and asks
        // for none again while it counts that one pending. A frame drawn
        // asks for the next one with its commit.
        m_eState = State::Waiting;
        settle();
        if (m_eState == State::Waiting)
            frame();
        return;
    case State::Unseen:
    case State::Dimmed:
        settle();
        return;
    case State::Held:
    case State::Stopped:
        return;
    }
}

void CFrameClock::frame()
{
    const qint64 iNow = m_rTime.now();
    // Due 40 ms after the last one was due, not after now, so that late
    // wake-ups on a busy machine do not add up to fewer than 25 frames a
    // second; when far behind, from now.
    m_iDue = iNow - m_iDue >= kCatchUpMs ? iNow + kFrameMs : m_iDue + kFrameMs;
    m_rWindow.drawFrame();
    settle();
}

void CFrameClock::settle()
{
    if (m_eState == State::Stopped)
        return;
    if (m_bHeld) {
        m_eState = State::Held;
        m_rTime.stop();
        return;
    }
    const quintptr iWindow = m_rWindow.watch();
    if (iWindow != m_iWindow) {
        // A new native window: a callback asked of the old one never comes.
        m_iWindow = iWindow;
        m_iNextLook = 0;
        if (m_eState == State::Requested)
            m_eState = State::Waiting;
    }
    const bool bShown = m_rWindow.isShown();
    const bool bExposed = bShown && iWindow != 0 && m_rWindow.isExposed();
    const qint64 iNow = m_rTime.now();
    if (bExposed && iNow >= m_iNextLook) {
        m_bSeen = m_rWindow.canBeSeen();
        m_iNextLook = m_bLooks ? iNow + kLookMs : std::numeric_limits<qint64>::max();
    }
    if (!bExposed) {
        // An expose or a show wakes it; the look once a second finds an
        // expose that was lost, or one of a window made anew.
        m_eState = State::Unseen;
        if (bShown)
            m_rTime.start(kLookMs);
        else
            m_rTime.stop();
        return;
    }
    if (!m_bSeen) {
        m_eState = State::Dimmed;
        if (m_bLooks)
            m_rTime.start(kLookMs);
        else
            m_rTime.stop();
        return;
    }
    // After a pause the frames go on from now: none are made up.
    if (!isAnimating()) {
        m_eState = State::Waiting;
        m_iDue = iNow;
    }
    if (m_eState == State::Waiting)
        m_rTime.start(qBound<qint64>(0, m_iDue - iNow, kFrameMs));
}

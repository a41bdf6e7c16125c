// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The clock of a window's animation: a frame every 40 ms while the window can
// be seen, none while it cannot, and, where the compositor paces its clients
// (Wayland), each frame also waits for the window's frame callback. A state
// machine in which no state waits on one event alone: a frame callback that
// does not come is given up after a few frames, a window shown but not
// exposed is looked at once a second, so a lost event, a stall of any length
// or a window the platform re-created never leaves it waiting for good. It
// knows the window and the time only through the two interfaces below, so
// that it runs on fakes in a test.
class CFrameClock
{
public:
    // What the clock asks of the window that shows the frames.
    class CWindow
    {
    public:
        virtual ~CWindow() = default;
        // The native window shown now, followed for its events; 0 for none,
        // another value once the platform made a new one.
        virtual quintptr watch() = 0;
        // Shown by the program, and exposed by the window system.
        virtual bool isShown() = 0;
        virtual bool isExposed() = 0;
        // What the window system knows beyond exposure (monitor off, covered).
        virtual bool canBeSeen() = 0;
        // Whether frames wait for the compositor's frame callback, which
        // requestUpdate() asks for and updateRequest() brings.
        virtual bool isPaced() = 0;
        virtual void requestUpdate() = 0;
        // Computes and shows one frame.
        virtual void drawFrame() = 0;
    };
    // A monotonic time in milliseconds and one single-shot timer on it,
    // which calls timeout().
    class CTime
    {
    public:
        virtual ~CTime() = default;
        virtual qint64 now() = 0;
        // Replaces the timer that runs, if any.
        virtual void start(const qint64& _iMs) = 0;
        virtual void stop() = 0;
    };

    enum class State
    {
        Unseen,    // not shown or not exposed; looked at once a second while shown
        Dimmed,    // exposed, canBeSeen() false; asked again once a second
        Waiting,   // animating: the timer runs to the next frame
        Requested, // animating: a frame callback asked for; the timer runs to giving it up
        Held,      // setHeld(true): no timer, nothing asked
        Stopped,   // stop(): for good
    };

    CFrameClock(CWindow& _rWindow, CTime& _rTime);

    // The window was shown or hidden, or may have a new native window.
    void changed();
    // The window's expose event: exposure, and canBeSeen() asked again.
    void exposed();
    // The window's frame callback (Qt's UpdateRequest): true when the clock
    // asked for it and has taken it.
    bool updateRequest();
    // The timer of CTime.
    void timeout();
    // Asks canBeSeen() again now.
    void reconsider();
    // False: canBeSeen() is asked only on reconsider() and on exposes, not
    // once a second besides.
    void setLooking(const bool& _bLooks);
    // Held, the clock makes no frames, runs no timer and asks nothing; it
    // goes on from the time of its release, making none up.
    void setHeld(const bool& _bHeld);
    bool isHeld() const { return m_bHeld; }
    // No frames any more, for good.
    void stop();

    State state() const { return m_eState; }
    bool isAnimating() const { return m_eState == State::Waiting || m_eState == State::Requested; }

private:
    // Goes to the state the window's situation calls for and sets the timer.
    void settle();
    void frame();

    CWindow& m_rWindow;
    CTime& m_rTime;
    State m_eState = State::Unseen;
    quintptr m_iWindow = 0; // the native window the last request went to
    qint64 m_iDue = 0;      // when the next frame is due
    qint64 m_iNextLook = 0; // when canBeSeen() is asked next
    bool m_bSeen = true;    // canBeSeen()'s last answer
    bool m_bLooks = true;
    bool m_bHeld = false;
};

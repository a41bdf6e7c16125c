// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QImage;
class QTimer;
class QWindow;

// A drawing surface that animates at 25 frames a second: every 40 ms it asks
// its subclass to compute the next frame, while anything of it can be seen.
// A widget hidden, a window that is not exposed (unmapped, minimised, on a
// Wayland output that is powered off), one its subclass reports unseen, or
// one set black (setBlack) computes nothing and wakes nobody; it goes on
// where it was when seen again. On Wayland each frame also waits for the compositor's frame
// callback, so a surface the compositor does not show costs nothing.
//
// A top-level window has the frame computed straight into the memory the
// window system shows (its backing store) and flushed, with no copy;
// otherwise, and wherever that memory is not a 32-bit image of the widget's
// size (another backing store, a resize in flight, a child widget showing),
// the frame goes into an off-screen ARGB32 image the size of the widget,
// which is then painted unscaled. The image object keeps its address for the
// widget's life (particles hold a pointer to it); a resize only replaces its
// contents.
class QtWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget* parent = nullptr);
    ~QtWidget() override;

    QImage* getImage() const { return m_pImage; }

    // Four inches by two and a half, in logical pixels.
    QSize minimumSizeHint() const override;

    // Computes the next frame into the image.
    virtual void step() = 0;
    // Computes the next frame into _cTarget, the memory shown, instead; false,
    // with nothing done, where the subclass cannot. None can here.
    virtual bool step(QImage& _cTarget);

    // False has every frame go through the image and a paint, as for a
    // widget inside a window. True by default; QUELMAR_NO_DIRECT set keeps
    // it false for the whole process.
    void setDrawDirect(const bool& _bDirect);
    // Whether the last frame was drawn into the memory shown.
    bool drewDirect() const { return m_bDrewDirect; }
    // Whether frames are being computed now: false while nothing of the
    // widget can be seen, while it is black, or once stopTimer() was called.
    bool isAnimating() const { return m_bAnimating; }
    // True shows black and computes nothing, not even the look once a
    // second, until false goes on from the frame where it stopped.
    void setBlack(const bool& _bBlack);

signals:
    void drawEvent(QImage* _pImage);

protected:
    // Frames then come only from calls of step(), as a headless system needs.
    void stopTimer();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What the window system knows beyond Qt's exposure: false while the
    // monitor is off or the window is covered, or inside a host that is
    // hidden. Asked about once a second, and at once on every expose.
    virtual bool canBeSeen() { return true; }
    // Asks canBeSeen() again now: the subclass has news (a power message, its
    // own poll).
    void reconsider();
    // False: canBeSeen() is asked only on reconsider() and on exposes, not
    // once a second besides, for a subclass that polls anyway.
    void setLooking(const bool& _bLooks);
    // What a subclass shows over the frame, on screen only. The frame drawn
    // into the shown memory gets it there too; the next frame then clears
    // the whole of that memory.
    virtual bool hasOverlay() const { return false; }
    virtual void paintOverlay(QPainter& _cPainter);

private slots:
    void slotTimer();

private:
    // The frame into the window's backing store, flushed; false with nothing
    // done where that memory is not to be had.
    bool stepDirect();
    // One frame, and the wait for the next.
    void frame();
    // Runs or pauses the clock as the widget can or cannot be seen.
    void schedule();
    // Whether frames wait for the compositor's frame callbacks.
    static bool pacedByCompositor();

    QImage* m_pImage;
    QTimer* m_pTimer; // single-shot: the next frame, or the next look while paused
    QElapsedTimer m_cClock;
    QPointer<QWindow> m_pWatched; // the top-level window whose events are filtered
    qint64 m_iDue = 0;            // when the next frame is due, ms on m_cClock
    qint64 m_iNextLook = 0;       // when canBeSeen() is asked next, ms on m_cClock
    bool m_bDirect;
    bool m_bDrewDirect = false;
    bool m_bSeen = true;  // canBeSeen()'s last answer
    bool m_bLooks = true; // canBeSeen() asked once a second besides
    bool m_bAnimating = false;
    bool m_bStopped = false;        // stopTimer() called
    bool m_bBlack = false;          // setBlack(true) called
    bool m_bAwaitingUpdate = false; // requestUpdate() made, its UpdateRequest not come
};

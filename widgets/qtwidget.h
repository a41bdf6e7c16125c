// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class CFrameClock;
class CFrameTimer;
class QImage;

// A drawing surface that animates at 25 frames a second: its frame clock
// (CFrameClock) has it ask its subclass for the next frame every 40 ms while
// anything of it can be seen, paced by the compositor on Wayland, paused
// while the widget is hidden, its window not exposed or its subclass reports
// it unseen, and held while its owner wants no frames.
//
// A top-level window has the frame computed straight into the memory the
// window system shows (its backing store) and flushed, with no copy;
// otherwise, and wherever that memory is not a 32-bit image of the widget's
// size (another backing store, a resize in flight, a child widget showing),
// the frame goes into an off-screen ARGB32 image the size of the widget,
// which is then painted unscaled (in the pixels it is shown in,
// shownPixels()). The image object keeps its address for the
// widget's life (particles hold a pointer to it); a resize only replaces its
// contents.
class QtWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget* parent = nullptr);
    ~QtWidget() override;

    QImage* getImage() const { return m_pImage; }

    // Four inches by two and a half, in logical pixels, or less where a
    // smaller minimum size was set.
    QSize minimumSizeHint() const override;

    // Computes the next frame into the image.
    virtual void step() = 0;
    // Computes the next frame into _cTarget, the memory shown, instead; false,
    // with nothing done, where the subclass cannot. None can here.
    virtual bool step(QImage& _cTarget);
    // The part of the frame the last step changed, in widget pixels: what
    // the window system copies to the screen. The whole widget here.
    virtual QRegion changed() const;

    // False has every frame go through the image and a paint, as for a
    // widget inside a window. True by default; QUELMAR_NO_DIRECT set keeps
    // it false for the whole process.
    void setDrawDirect(const bool& _bDirect);
    // Whether the last frame was drawn into the memory shown.
    bool drewDirect() const { return m_bDrewDirect; }
    // Whether frames are being computed now: false while nothing of the
    // widget can be seen, while held, or once stopTimer() was called.
    bool isAnimating() const;
    // Held, no frame is computed and no timer runs, whatever can be seen;
    // released, the frames go on from then, none made up.
    void setHeld(const bool& _bHeld);
    bool isHeld() const;
    // True shows black and holds the clock; false goes on from the frame
    // where it stopped. The power source's switch.
    void setBlack(const bool& _bBlack);
    // A frame of _cSize whatever the widget's size, the widget showing the
    // part of it at _cOrigin: a monitor's part of a desk-wide animation, or
    // an animation that other windows show too. The frame is black until
    // the next one is computed, and stays as it is when the widget is
    // resized. It goes through the image, except where it is the widget's
    // own size at its corner and setDrawDirect() allows.
    void setFrame(const QSize& _cSize, const QPoint& _cOrigin);
    bool hasFixedFrame() const { return m_bFixedFrame; }
    QPoint frameOrigin() const { return m_cOrigin; }

    // _pWidget's size in the pixels it is shown in. Its own size, but where
    // Qt's scaling is off (the saver) and the platform scales all the same
    // (Wayland fills a buffer of the output's scale): the frame then goes
    // into the buffer pixel for pixel, every particle one pixel.
    static QSize shownPixels(const QWidget* _pWidget);

signals:
    // A frame was computed into _pImage, or the image turned black.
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

private:
    class CClockWindow;

    // One frame: into the memory shown where it can, else into the image
    // and painted.
    void drawFrame();
    // The frame into the window's backing store, flushed; false with nothing
    // done where that memory is not to be had.
    bool stepDirect();

    QImage* m_pImage;
    CClockWindow* m_pClockWindow;
    CFrameTimer* m_pTime;
    CFrameClock* m_pClock;
    bool m_bDirect;
    bool m_bDrewDirect = false;
    bool m_bFixedFrame = false;
    QPoint m_cOrigin;
    QSize m_cPixels; // shownPixels() when the image was last fitted
};

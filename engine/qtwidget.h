// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QImage;
class QTimer;

// A drawing surface that animates at 25 frames a second: every 40 ms it asks
// its subclass to compute the next frame. A top-level window has the frame
// computed straight into the memory the window system shows (its backing
// store) and flushed, with no copy; otherwise, and wherever that memory is
// not a 32-bit image of the widget's size (another backing store, a resize
// in flight, a child widget showing), the frame goes into an off-screen ARGB32 image the size of the
// widget, which is then painted unscaled. The image object keeps its
// address for the widget's life (particles hold a pointer to it); a resize
// only replaces its contents.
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

    // The frame as it is painted: the same pixels, without a copy.
    static QImage paintable(const QImage& _cImage);

    // False has every frame go through the image and a paint, as for a
    // widget inside a window. True by default; QUELMAR_NO_DIRECT set keeps
    // it false for the whole process.
    void setDrawDirect(const bool& _bDirect);
    // Whether the last frame was drawn into the memory shown.
    bool drewDirect() const { return m_bDrewDirect; }

signals:
    void drawEvent(QImage* _pImage);

protected:
    // Frames then come only from calls of step(), as a headless system needs.
    void stopTimer();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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

    QImage* m_pImage;
    QTimer* m_pTimer;
    bool m_bDirect;
    bool m_bDrewDirect = false;
};

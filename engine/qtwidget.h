// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QImage;
class QTimer;

// A drawing surface that animates at 25 frames a second: every 40 ms it asks
// its subclass to compute the next frame into an off-screen ARGB32 image the
// size of the widget, then paints that image unscaled. The image object keeps
// its address for the widget's life (particles hold a pointer to it); a resize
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

    // The frame as it is painted: the same pixels, without a copy.
    static QImage paintable(const QImage& _cImage);

signals:
    void drawEvent(QImage* _pImage);

protected:
    // Frames then come only from calls of step(), as a headless system needs.
    void stopTimer();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void slotTimer();

private:
    QImage* m_pImage;
    QTimer* m_pTimer;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

class QtWidget;

// A monitor of the full-screen saver that computes nothing: it shows what
// another window animates (its part of a desk-wide frame, or the same
// frames on a monitor of the same size), repainted whenever that window
// draws, or black where it has none. It hides the pointer and ends the
// saver as the animated windows do, its movements counted with theirs.
class QtSaverView : public QWidget
{
    Q_OBJECT

public:
    // _pSource nullptr: black. _cOrigin is where this monitor's corner lies
    // in the source's frame.
    QtSaverView(QtWidget* _pSource, const QPoint& _cOrigin, QWidget* parent = nullptr);

    // Whether anything of this window can be seen now.
    bool isSeen() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QtWidget> m_pSource;
    QPoint m_cOrigin;
};

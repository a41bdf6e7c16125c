// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qtsystem.h"

#include <QPointer>
#include <cstdint>
#include <vector>

class QtSaverView;

// The full-screen saver on one screen: a particle system without a cursor
// that ends the program on the first key or mouse-button press, or on the
// twelfth mouse movement counted over all full-screen windows together.
// While it exists the run-state flag "1F" is true and the system is told
// that a screen saver runs. With "black" on battery it is black while the
// machine saves power.
class Quelmar1F : public QtSystem
{
    Q_OBJECT

public:
    explicit Quelmar1F(QWidget* parent = nullptr);
    ~Quelmar1F() override;

    // Movement events seen so far by all full-screen windows, modulo 256.
    static std::uint8_t movements() { return m_iMovements; }
    // Counts one movement over any window of the saver; true when it is
    // the one that ends the saver.
    static bool countMovement();

    // A window that shows this one's frames: while anything of it can be
    // seen, this one animates, whether it is seen itself or not.
    void addView(QtSaverView* _pView);

    // False: the destructor leaves "1F" and the system's notice as they are,
    // for a window that goes while another window of the saver runs on.
    void setWithdrawOnDestruction(const bool& _bWithdraw) { m_bWithdraw = _bWithdraw; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Not while the monitors are off, nor while other windows cover this one.
    bool canBeSeen() override;

private:
    // Marks the run: the flag, the hidden pointer, the system told.
    void announce();

    // Shared by every window and never reset: a plain byte, since only event
    // handlers on the GUI thread touch it.
    static std::uint8_t m_iMovements;

    std::vector<QPointer<QtSaverView>> m_vViews;
    bool m_bWithdraw = true;
    bool m_bPowerWatched = false;
};

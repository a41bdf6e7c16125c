// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ccommandgrammar.h"

#include <QObject>
#include <QTimer>
#include <vector>

class QScreen;
class QWidget;
class Quelmar1F;

// The full-screen saver's windows ("/s"): a window on every monitor, for as
// long as the saver runs, also when monitors come, go or change, laid out
// as the Monitors setting says (CDesk).
//
// "each" (the default): a Quelmar1F on every screen.
// - At the start every window is built (each loading the settings) before
//   any is shown; each is then shown full screen on its screen (on Wayland
//   as an overlay surface on its output, see platform/session.h).
// - A screen added later gets a window of its own, built and shown the same
//   way (the same settings file, the movement counter that all windows
//   share, "1F" written true by its construction as by every window's).
// - A screen that is resized or moved takes its window along, so the
//   animation fills it again.
// - A screen that goes away takes its window along, without withdrawing the
//   flag and the system's notice: the saver still runs on the other screens.
//   The last window stays, whatever screen it is left on, and is given the
//   next screen that comes.
//
// "same", "span" and "main": one Quelmar1F per animation of the layout, on
// the first monitor that shows it, started from one seed (each on a random
// sequence of its own); every other monitor gets a QtSaverView of its part
// or of black. Any change of the screens (added, removed, moved, resized,
// another primary) lays the desk out anew a moment later: the new windows
// are shown before the old ones go, which leave the flag and the notice to
// the new ones.
//
// At the end the windows are destroyed, the last built first; each
// Quelmar1F writes "1F" false and withdraws the notice.
//
// For tests, QUELMAR_SEED=N starts the laid-out animations from seed N
// instead of the time of day.
class QtSaverScreens : public QObject
{
    Q_OBJECT

public:
    // _cLine: the options given after /s, over the settings file's values
    // for this run.
    explicit QtSaverScreens(const CCommandGrammar& _cLine, QObject* parent = nullptr);
    ~QtSaverScreens() override;
    QtSaverScreens(const QtSaverScreens&) = delete;
    QtSaverScreens& operator=(const QtSaverScreens&) = delete;

    // Called before the application object is built: the saver draws in
    // the screens' own pixels, whatever scale factor the desktop asks Qt
    // for (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS). A fractional factor
    // rounds a window's size to whole scaled pixels, which left a row or a
    // column of the desktop showing; and every particle is one pixel. On
    // Wayland an output's scale is left to the platform, and the frames
    // fill its buffer pixel for pixel (QtWidget::shownPixels()).
    static void useDevicePixels();

    // Builds and shows a window on every screen; false when there is no
    // screen, so that no window could ever end the saver.
    bool start();

private slots:
    void slotScreenAdded(QScreen* _pScreen);
    void slotScreenRemoved(QScreen* _pScreen);

private:
    struct CWindow
    {
        QScreen* m_pScreen; // nullptr: the last window, whose screen went away
        QWidget* m_pWindow;
        Quelmar1F* m_pSystem; // m_pWindow when it animates, else nullptr
    };

    // A window with the settings and the line's values over them.
    Quelmar1F* build();
    // Puts the window on its screen, full screen, and keeps it there.
    void show(const CWindow& _cWindow);
    void follow(QScreen* _pScreen);
    // "same", "span", "main": every monitor's window built anew.
    void layDesk();
    void watch(QScreen* _pScreen);
    void deleteWindows(std::vector<CWindow>& _vWindows, const bool& _bWithdraw);

    CCommandGrammar m_cLine;
    int m_iMonitors;
    QTimer m_cDeskChanged;
    std::vector<CWindow> m_vWindows;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <vector>

class QScreen;
class Quelmar1F;

// The full-screen saver's windows ("/s"): one Quelmar1F on every screen, for
// as long as the saver runs, also when monitors come, go or change.
//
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
// - At the end the windows are destroyed, the last built first; each writes
//   "1F" false and withdraws the notice.
class QtSaverScreens : public QObject
{
    Q_OBJECT

public:
    explicit QtSaverScreens(QObject* parent = nullptr);
    ~QtSaverScreens() override;
    QtSaverScreens(const QtSaverScreens&) = delete;
    QtSaverScreens& operator=(const QtSaverScreens&) = delete;

    // Called before the application object is built: the saver draws in
    // the screens' own pixels, whatever scale factor the desktop asks Qt
    // for (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS). A fractional factor
    // rounds a window's size to whole scaled pixels, which left a row or a
    // column of the desktop showing; and every particle is one pixel.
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
        Quelmar1F* m_pWindow;
    };

    // Puts the window on its screen, full screen, and keeps it there.
    void show(const CWindow& _cWindow);
    void follow(QScreen* _pScreen);

    std::vector<CWindow> m_vWindows;
};

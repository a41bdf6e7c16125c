// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsaverscreens.h"

#include "quelmar1f.h"
#include "session.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

QtSaverScreens::QtSaverScreens(QObject* parent) : QObject(parent)
{}

QtSaverScreens::~QtSaverScreens()
{
    for (auto it = m_vWindows.rbegin(); it != m_vWindows.rend(); ++it)
        delete it->m_pWindow;
}

void QtSaverScreens::useDevicePixels()
{
    for (const char* pName : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                              "QT_ENABLE_HIGHDPI_SCALING", "QT_DEVICE_PIXEL_RATIO"})
        qunsetenv(pName);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
}

bool QtSaverScreens::start()
{
    const QList<QScreen*> vScreens = QGuiApplication::screens();
    if (vScreens.isEmpty())
        return false;
    // Every window is built (and loads its settings) before any is shown.
    for (QScreen* pScreen : vScreens)
        m_vWindows.push_back({pScreen, new Quelmar1F(nullptr)});
    for (const CWindow& cWindow : m_vWindows)
        show(cWindow);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &QtSaverScreens::slotScreenAdded);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtSaverScreens::slotScreenRemoved);
    return true;
}

void QtSaverScreens::show(const CWindow& _cWindow)
{
    Quelmar1F* const pWindow = _cWindow.m_pWindow;
    QScreen* const pScreen = _cWindow.m_pScreen;
    // Without a window manager a full-screen window stays on the first
    // screen unless it is told its screen before it is shown.
    pWindow->winId();
    platform::placeSaverWindow(pWindow->windowHandle(), pScreen);
    pWindow->windowHandle()->setScreen(pScreen);
    pWindow->setGeometry(pScreen->availableGeometry());
    pWindow->showFullScreen();
    connect(pScreen, &QScreen::geometryChanged, this, [this, pScreen] { follow(pScreen); });
}

void QtSaverScreens::follow(QScreen* _pScreen)
{
    // A full-screen window keeps its old size when its screen changes (a
    // window manager would resize it; without one nobody does).
    for (const CWindow& cWindow : m_vWindows) {
        if (cWindow.m_pScreen == _pScreen) {
            cWindow.m_pWindow->windowHandle()->setScreen(_pScreen);
            cWindow.m_pWindow->setGeometry(_pScreen->geometry());
        }
    }
}

void QtSaverScreens::slotScreenAdded(QScreen* _pScreen)
{
    // The last window, left without a screen, takes the new one.
    for (CWindow& cWindow : m_vWindows) {
        if (!cWindow.m_pScreen) {
            cWindow.m_pScreen = _pScreen;
            show(cWindow);
            return;
        }
    }
    m_vWindows.push_back({_pScreen, new Quelmar1F(nullptr)});
    show(m_vWindows.back());
}

void QtSaverScreens::slotScreenRemoved(QScreen* _pScreen)
{
    const auto it = std::find_if(m_vWindows.begin(), m_vWindows.end(),
                                 [&](const CWindow& _cWindow) { return _cWindow.m_pScreen == _pScreen; });
    if (it == m_vWindows.end())
        return;
    disconnect(_pScreen, nullptr, this, nullptr);
    if (m_vWindows.size() == 1) {
        it->m_pScreen = nullptr;
        return;
    }
    // The saver goes on on the other screens: the flag and the notice stay.
    Quelmar1F* const pWindow = it->m_pWindow;
    m_vWindows.erase(it);
    pWindow->setWithdrawOnDestruction(false);
    delete pWindow;
}

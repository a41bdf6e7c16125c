// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsaverscreens.h"

#include "cdesk.h"
#include "csettingsfile.h"
#include "qtsaverview.h"
#include "quelmar1f.h"
#include "session.h"
#include "settingslocation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTime>
#include <QWindow>
#include <algorithm>

namespace {

// A whole number from the environment, or -1.
qint64 environmentNumber(const char* _pName)
{
    qint64 iValue = -1;
    const QString sText = qEnvironmentVariable(_pName);
    return COptionTable::toNumber(sText, 0, 0xffffffffLL, iValue) ? iValue : -1;
}

// A few screen changes come at once (one monitor's removal moves the
// others): the desk is laid out once they are over.
constexpr int kDeskSettles = 100;

} // namespace

QtSaverScreens::QtSaverScreens(const CCommandGrammar& _cLine, QObject* parent)
    : QObject(parent), m_cLine(_cLine),
      m_iMonitors(_cLine.over(CSettingsFile(settingsPath()).settings()).m_iMonitors)
{
    m_cDeskChanged.setSingleShot(true);
    m_cDeskChanged.setInterval(kDeskSettles);
    connect(&m_cDeskChanged, &QTimer::timeout, this, &QtSaverScreens::layDesk);
}

QtSaverScreens::~QtSaverScreens()
{
    deleteWindows(m_vWindows, true);
}

void QtSaverScreens::deleteWindows(std::vector<CWindow>& _vWindows, const bool& _bWithdraw)
{
    for (auto it = _vWindows.rbegin(); it != _vWindows.rend(); ++it) {
        if (it->m_pSystem && !_bWithdraw)
            it->m_pSystem->setWithdrawOnDestruction(false);
        delete it->m_pWindow;
    }
    _vWindows.clear();
}

void QtSaverScreens::useDevicePixels()
{
    for (const char* pName : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                              "QT_ENABLE_HIGHDPI_SCALING", "QT_DEVICE_PIXEL_RATIO"})
        qunsetenv(pName);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
}

Quelmar1F* QtSaverScreens::build()
{
    Quelmar1F* const pWindow = new Quelmar1F(nullptr);
    pWindow->takeValues(m_cLine.over(pWindow->values()));
    return pWindow;
}

bool QtSaverScreens::start()
{
    const QList<QScreen*> vScreens = QGuiApplication::screens();
    if (vScreens.isEmpty())
        return false;
    platform::followMonitors();
    if (m_iMonitors != COptionTable::MonitorsEach) {
        layDesk();
        for (QScreen* pScreen : vScreens)
            watch(pScreen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &QtSaverScreens::watch);
        connect(qGuiApp, &QGuiApplication::screenRemoved, &m_cDeskChanged, qOverload<>(&QTimer::start));
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &m_cDeskChanged,
                qOverload<>(&QTimer::start));
        return true;
    }
    // Every window is built (and loads its settings) before any is shown.
    for (QScreen* pScreen : vScreens) {
        Quelmar1F* const pWindow = build();
        m_vWindows.push_back({pScreen, pWindow, pWindow});
    }
    for (const CWindow& cWindow : m_vWindows) {
        show(cWindow);
        connect(cWindow.m_pScreen, &QScreen::geometryChanged, this,
                [this, pScreen = cWindow.m_pScreen] { follow(pScreen); });
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &QtSaverScreens::slotScreenAdded);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtSaverScreens::slotScreenRemoved);
    return true;
}

void QtSaverScreens::watch(QScreen* _pScreen)
{
    connect(_pScreen, &QScreen::geometryChanged, &m_cDeskChanged, qOverload<>(&QTimer::start));
    m_cDeskChanged.start();
}

void QtSaverScreens::layDesk()
{
    const QList<QScreen*> vScreens = QGuiApplication::screens();
    QVector<CDesk::CMonitor> vMonitors;
    for (QScreen* pScreen : vScreens)
        vMonitors.append({platform::deskRect(pScreen), pScreen == QGuiApplication::primaryScreen()});
    const CDesk::CLayout cLayout = CDesk::lay(vMonitors, m_iMonitors);
    // No animation to run (no screen left, or none with pixels): the
    // windows there are stay, as the last window does for "each".
    if (cLayout.m_vAnimations.isEmpty() && !m_vWindows.empty())
        return;
    const qint64 iSeed = environmentNumber("QUELMAR_SEED");
    const unsigned iStart = iSeed >= 0 ? static_cast<unsigned>(iSeed)
                                       : static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay());

    std::vector<CWindow> vWindows(static_cast<std::size_t>(vScreens.size()),
                                  CWindow{nullptr, nullptr, nullptr});
    QVector<Quelmar1F*> vSystems(cLayout.m_vAnimations.size(), nullptr);
    // The animations first, each on the first monitor that shows it, all
    // built before any is shown.
    for (int i = 0; i < cLayout.m_vAnimations.size(); ++i) {
        const int iMonitor = cLayout.m_vFirst.at(i);
        Quelmar1F* const pSystem = build();
        pSystem->setFrame(cLayout.m_vAnimations.at(i), cLayout.m_vViews.at(iMonitor).m_cOrigin);
        pSystem->restartFrom(iStart);
        vSystems[i] = pSystem;
        vWindows[static_cast<std::size_t>(iMonitor)] = {vScreens.at(iMonitor), pSystem, pSystem};
    }
    for (int i = 0; i < vScreens.size(); ++i) {
        CWindow& cWindow = vWindows[static_cast<std::size_t>(i)];
        if (cWindow.m_pWindow)
            continue;
        const CDesk::CView& cView = cLayout.m_vViews.at(i);
        Quelmar1F* const pSource = cView.m_iAnimation >= 0 ? vSystems.at(cView.m_iAnimation) : nullptr;
        QtSaverView* const pView = new QtSaverView(pSource, cView.m_cOrigin);
        if (pSource) {
            // The others read the frame from its image.
            pSource->setDrawDirect(false);
            pSource->addView(pView);
        }
        cWindow = {vScreens.at(i), pView, nullptr};
    }
    for (const CWindow& cWindow : vWindows)
        show(cWindow);
    std::swap(vWindows, m_vWindows);
    deleteWindows(vWindows, false);
}

void QtSaverScreens::show(const CWindow& _cWindow)
{
    QWidget* const pWindow = _cWindow.m_pWindow;
    QScreen* const pScreen = _cWindow.m_pScreen;
    // Without a window manager a full-screen window stays on the first
    // screen unless it is told its screen before it is shown.
    pWindow->winId();
    platform::placeSaverWindow(pWindow->windowHandle(), pScreen);
    pWindow->windowHandle()->setScreen(pScreen);
    pWindow->setGeometry(pScreen->availableGeometry());
    pWindow->showFullScreen();
}

void QtSaverScreens::follow(QScreen* _pScreen)
{
    // A full-screen window keeps its old size when its screen changes (a
    // window manager would resize it; without one nobody does).
    for (const CWindow& cWindow : m_vWindows) {
        if (cWindow.m_pScreen != _pScreen)
            continue;
        // Qt's Wayland platform keeps a surface's scale when its output's
        // changes, and the compositor would stretch its pixels: a surface
        // made anew takes the output's.
        if (cWindow.m_pWindow->devicePixelRatioF() != _pScreen->devicePixelRatio()) {
            cWindow.m_pWindow->hide();
            cWindow.m_pWindow->windowHandle()->destroy();
            show(cWindow);
            continue;
        }
        cWindow.m_pWindow->windowHandle()->setScreen(_pScreen);
        cWindow.m_pWindow->setGeometry(_pScreen->geometry());
    }
}

void QtSaverScreens::slotScreenAdded(QScreen* _pScreen)
{
    connect(_pScreen, &QScreen::geometryChanged, this, [this, _pScreen] { follow(_pScreen); });
    // The last window, left without a screen, takes the new one.
    for (CWindow& cWindow : m_vWindows) {
        if (!cWindow.m_pScreen) {
            cWindow.m_pScreen = _pScreen;
            show(cWindow);
            return;
        }
    }
    Quelmar1F* const pWindow = build();
    m_vWindows.push_back({_pScreen, pWindow, pWindow});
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
    Quelmar1F* const pWindow = it->m_pSystem;
    m_vWindows.erase(it);
    pWindow->setWithdrawOnDestruction(false);
    delete pWindow;
}

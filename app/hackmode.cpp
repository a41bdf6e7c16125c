// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackmode.h"

#include "ccommandgrammar.h"
#include "chackdesk.h"
#include "csettingsfile.h"
#include "hackdesk.h"
#include "hackhost.h"
#include "qthackwindow.h"
#include "quelmarversion.h"
#include "settingslocation.h"

#include <QApplication>
#include <cstdio>

int printCommandLine(const CCommandLine& _cLine, const CCommandLine::EAction& _eAction)
{
    switch (_eAction) {
    case CCommandLine::EAction::Help:
        std::fputs(qPrintable(CCommandLine::helpText()), stdout);
        return 0;
    case CCommandLine::EAction::Version:
        std::puts("quelmar " QUELMAR_VERSION);
        if (sizeof QUELMAR_BUILD_NOTE > 1)
            std::puts(QUELMAR_BUILD_NOTE);
        return 0;
    default:
        std::fprintf(stderr, "quelmar: %s\n", qPrintable(_cLine.error()));
        return 2;
    }
}

bool canReachForeignWindows(const char* _pWhat)
{
    // Only one of Qt's platforms speaks to the window system that holds it.
    const QString sPlatform = QGuiApplication::platformName();
    if (sPlatform == QLatin1String(platform::foreignWindowPlatform()))
        return true;
    std::fprintf(stderr,
                 "quelmar: %s draws into %s, which Qt's platform \"%s\" cannot reach (drop "
                 "-platform or QT_QPA_PLATFORM)\n",
                 _pWhat, platform::foreignWindowKind(), qPrintable(CCommandGrammar::shown(sPlatform)));
    return false;
}

namespace {

// What the hack in _iHost does for the monitors setting, from what the X
// server says of the desk.
CHackDesk::CPlan hackPlan(const int& _iMonitors, const platform::NativeHandle& _iHost,
                          const platform::Rect& _cRect)
{
    if (_iMonitors == COptionTable::MonitorsEach)
        return {};
    int iX = 0, iY = 0;
    if (!platform::rootOrigin(_iHost, iX, iY))
        return {};
    const QRect cWindow(iX, iY, _cRect.right - _cRect.left, _cRect.bottom - _cRect.top);
    std::vector<platform::Monitor> vFound;
    QVector<CDesk::CMonitor> vMonitors;
    if (platform::hackMonitors(vFound))
        for (const platform::Monitor& cFound : vFound) {
            CDesk::CMonitor cMonitor;
            cMonitor.m_cRect = QRect(QPoint(cFound.rect.left, cFound.rect.top),
                                     QPoint(cFound.rect.right - 1, cFound.rect.bottom - 1));
            cMonitor.m_bPrimary = cFound.primary;
            vMonitors.append(cMonitor);
        }
    std::uint32_t iTime = 0;
    const bool bSeed = platform::blankTime(iTime);
    return CHackDesk::plan(_iMonitors, cWindow, vMonitors, bSeed, iTime);
}

} // namespace

int runHack(const CCommandLine& _cLine)
{
    if (!platform::hostsHacks()) {
        std::fputs("quelmar: --root and --window-id need an X11 display\n", stderr);
        return 2;
    }
    if (!canReachForeignWindows("hack mode (--root, --window-id)"))
        return 2;
    const platform::NativeHandle iHost = _cLine.window() != 0 ? _cLine.window() : platform::rootWindow();
    // Checked before the particles are built: a bad window draws nothing.
    platform::Rect cRect;
    if (iHost == 0 || !platform::getClientRect(iHost, cRect)) {
        std::fprintf(stderr, "quelmar: window 0x%llx: no such window\n",
                     static_cast<unsigned long long>(iHost));
        return 2;
    }
    // The file's settings with the line's over them, before anything is built.
    COptionTable::CValues cValues = _cLine.over(CSettingsFile(defaultSettingsPath()).settings());
    const CHackDesk::CPlan cPlan = hackPlan(cValues.m_iMonitors, iHost, cRect);
    if (cPlan.m_ePlan == CHackDesk::EPlan::Black) {
        // Nothing to build, and black whatever the power source says.
        cValues.m_iParticle = 0;
        cValues.m_iOnBattery = COptionTable::OnBatteryAnimate;
    }
    // The window reads no file of its own and never writes one.
    useSettingsPath(QString());
    QtHackWindow cWindow(cValues, _cLine.fps(), nullptr);
    if (!cWindow.embed(iHost)) {
        std::fprintf(stderr, "quelmar: window 0x%llx: cannot draw into it (an input-only window?)\n",
                     static_cast<unsigned long long>(iHost));
        return 2;
    }
    cWindow.show();
    switch (cPlan.m_ePlan) {
    case CHackDesk::EPlan::Black:
        cWindow.setBlack(true);
        break;
    case CHackDesk::EPlan::Span:
        // The whole desk's frame, of which the window shows its part.
        cWindow.setFrame(cPlan.m_cFrame, cPlan.m_cOrigin);
        cWindow.restartFrom(cPlan.m_iSeed);
        break;
    case CHackDesk::EPlan::Seeded:
        // At the window's final size, as quelmar-render builds: from the
        // seed, the population once, then the frames.
        cWindow.restartFrom(cPlan.m_iSeed);
        break;
    default:
        break;
    }
    return QApplication::exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackmode.h"

#include "ccommandgrammar.h"
#include "csettingsfile.h"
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
    const COptionTable::CValues cValues = _cLine.over(CSettingsFile(defaultSettingsPath()).settings());
    // The window reads no file of its own and never writes one.
    useSettingsPath(QString());
    QtHackWindow cWindow(cValues, _cLine.fps(), nullptr);
    if (!cWindow.embed(iHost)) {
        std::fprintf(stderr, "quelmar: window 0x%llx: cannot draw into it (an input-only window?)\n",
                     static_cast<unsigned long long>(iHost));
        return 2;
    }
    cWindow.show();
    return QApplication::exec();
}

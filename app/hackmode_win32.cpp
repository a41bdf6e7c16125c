// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccommandgrammar.h"
#include "hackmode.h"

#include <QGuiApplication>

#include <cstdio>

bool canReachForeignWindows(const char* _pWhat)
{
    // A preview lives in the host's window, which only Qt's windows platform reaches.
    const QString sPlatform = QGuiApplication::platformName();
    if (sPlatform == QLatin1String("windows"))
        return true;
    std::fprintf(stderr,
                 "quelmar: %s draws into a Windows window, which Qt's platform \"%s\" cannot reach (drop "
                 "-platform or QT_QPA_PLATFORM)\n",
                 _pWhat, qPrintable(CCommandGrammar::shown(sPlatform)));
    return false;
}

int runHack(const CCommandLine&)
{
    std::fputs("quelmar: --root and --window-id need an X11 display\n", stderr);
    return 2;
}

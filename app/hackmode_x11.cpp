// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccommandgrammar.h"
#include "csettingsfile.h"
#include "hackhost.h"
#include "hackmode.h"
#include "qthackwindow.h"
#include "settingslocation.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

bool canReachForeignWindows(const char* _pWhat)
{
    // Only Qt's xcb platform speaks to the X server that holds the window.
    const QString sPlatform = QGuiApplication::platformName();
    if (sPlatform == QLatin1String("xcb"))
        return true;
    std::fprintf(stderr,
                 "quelmar: %s draws into an X window, which Qt's platform \"%s\" cannot reach (drop "
                 "-platform or QT_QPA_PLATFORM)\n",
                 _pWhat, qPrintable(CCommandGrammar::shown(sPlatform)));
    return false;
}

int runHack(const CCommandLine& _cLine)
{
    if (!canReachForeignWindows("hack mode (--root, --window-id)"))
        return 2;
    const platform::NativeHandle iHost = _cLine.window() != 0 ? _cLine.window() : platform::rootWindow();
    // Checked before the particles are built: a bad window draws nothing.
    platform::Rect cRect;
    if (iHost == 0 || !platform::getClientRect(iHost, cRect)) {
        std::fprintf(stderr, "quelmar: window 0x%lx: no such window\n", static_cast<unsigned long>(iHost));
        return 2;
    }
    // The file's settings with the line's over them, before anything is built.
    CSettingsFile::CValues cValues = CSettingsFile(defaultSettingsPath()).settings();
    if (_cLine.mode() >= 0)
        cValues.m_iMode = _cLine.mode();
    if (_cLine.particles() >= 0)
        cValues.m_iParticle = _cLine.particles();
    if (_cLine.scale() >= 0)
        cValues.m_iScale = _cLine.scale();
    QtHackWindow cWindow(cValues, _cLine.fps(), nullptr);
    if (!cWindow.embed(iHost)) {
        std::fprintf(stderr, "quelmar: window 0x%lx: cannot draw into it (an input-only window?)\n",
                     static_cast<unsigned long>(iHost));
        return 2;
    }
    cWindow.show();
    return QApplication::exec();
}

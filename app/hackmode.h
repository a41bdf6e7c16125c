// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ccommandline.h"

// The Unix screen-saver side of the entry, for a command line that holds
// the hack options. printCommandLine() answers --help, --version and a bad
// line before any window system is touched; runHack() draws into the window
// the line names, with the application object already built.
int printCommandLine(const CCommandLine& _cLine, const CCommandLine::EAction& _eAction);
int runHack(const CCommandLine& _cLine);

// False, after one line on stderr, when Qt's platform (-platform NAME,
// QT_QPA_PLATFORM) cannot reach another program's window: _pWhat names the
// way of running that needs one.
bool canReachForeignWindows(const char* _pWhat);

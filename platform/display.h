// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the window system a run needs can be reached, asked before the
// application object is built: Qt aborts when its platform plugin finds no
// display, after a page of advice about plugins. The answer is one or two
// lines a user can act on. Qt's own choice of platform is honoured
// (QT_QPA_PLATFORM, -platform NAME): offscreen and minimal need no display.

#include <string>

namespace platform {

struct DisplayCheck
{
    // 0 when the run can go on; else the status to end with.
    int status = 0;
    // Without the program's name and without the last line break; lines
    // are separated by '\n'.
    std::string message;
};

// The status of a run that found no display to reach.
constexpr int NoDisplayStatus = 3;

// _iArgc and _pArgv as main() has them, before QApplication takes its options out.
DisplayCheck checkDisplay(const int& _iArgc, char* const* _pArgv);

// Whether an X server answers on DISPLAY. Only where X11 is the native layer.
bool reachesX();

} // namespace platform

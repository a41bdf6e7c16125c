// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackmode.h"

#include <cstdio>

int runHack(const CCommandLine&)
{
    std::fputs("quelmar: --root and --window-id need an X11 display\n", stderr);
    return 2;
}

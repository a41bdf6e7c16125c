// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows desktop always has a display to draw on.

#include "display.h"

namespace platform {

DisplayCheck checkDisplay(const int&, char* const*)
{
    return DisplayCheck();
}

} // namespace platform

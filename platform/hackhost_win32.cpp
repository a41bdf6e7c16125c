// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackhost.h"

namespace platform {

// Answers the hack-host interface for Windows with constants: no hack hosts, no root window, and
// no message taken as a resize.
bool hostsHacks()
{
    return false;
}

const char* foreignWindowPlatform()
{
    return "windows";
}

const char* foreignWindowKind()
{
    return "a Windows window";
}

NativeHandle rootWindow()
{
    return 0;
}

bool hostResized(const char*, void*, const NativeHandle&, Rect&)
{
    return false;
}

} // namespace platform

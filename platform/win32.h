// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// windows.h as the native layer includes it: without the min and max macros
// that break std::min and std::max, and without the parts it never uses.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

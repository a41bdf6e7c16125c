// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Large blocks of memory, taken in the way that touches them fastest for the
// first time: where the system offers large pages, a block of many megabytes
// asks for them, so a new population faults in a few pages instead of tens of
// thousands. Free of Qt, like the rest of the native layer.

#include <cstddef>

namespace platform {

// At least _iBytes, aligned for any particle; throws std::bad_alloc.
void* allocateLarge(const std::size_t& _iBytes);
// Gives back a block from allocateLarge (nullptr is fine).
void releaseLarge(void* _pBlock, const std::size_t& _iBytes);

} // namespace platform

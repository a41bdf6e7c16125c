// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory.h"

#include <new>

namespace platform {

namespace {
// Serves blocks of every size from the aligned operator new, with one fixed alignment that the
// release must repeat.
constexpr std::align_val_t kAlignment{64};
}

void* allocateLarge(const std::size_t& _iBytes)
{
    return ::operator new(_iBytes, kAlignment);
}

void releaseLarge(void* _pBlock, const std::size_t&)
{
    ::operator delete(_pBlock, kAlignment);
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory.h"

#include <new>
#include <sys/mman.h>

namespace platform {

namespace {
// Takes blocks from the aligned operator new and, from 8 MiB up, advises the kernel to back them
// with huge pages.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeEnough = 4 * kHugePage;
constexpr std::align_val_t kSmallAlignment{64};

// Allocation and release both derive the alignment from the size, so a release must pass the size
// first asked for: 8 MiB gives 2 MiB, one byte less gives 64.
std::align_val_t alignmentFor(const std::size_t& _iBytes)
{
    return _iBytes >= kHugeEnough ? std::align_val_t{kHugePage} : kSmallAlignment;
}
} // namespace

void* allocateLarge(const std::size_t& _iBytes)
{
    void* const pBlock = ::operator new(_iBytes, alignmentFor(_iBytes));
#ifdef MADV_HUGEPAGE
    // Advice only: where transparent huge pages are off nothing changes.
    if (_iBytes >= kHugeEnough)
        madvise(pBlock, _iBytes, MADV_HUGEPAGE);
#endif
    return pBlock;
}

void releaseLarge(void* _pBlock, const std::size_t& _iBytes)
{
    ::operator delete(_pBlock, alignmentFor(_iBytes));
}

} // namespace platform

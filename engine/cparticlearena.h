// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// One block of memory for a whole population, the particles side by side in
// list order, so the passes stream through them instead of chasing separate
// allocations. The block is kept for the next population when it is large
// enough, which spares a rebuild the allocator and the page faults of fresh
// memory (the dialog's slider rebuilds at every step it passes).
class CParticleArena
{
public:
    CParticleArena() = default;
    ~CParticleArena();
    CParticleArena(const CParticleArena&) = delete;
    CParticleArena& operator=(const CParticleArena&) = delete;

    // Room for _iBytes, aligned for any particle; earlier contents are lost.
    void* reserve(const std::size_t& _iBytes);
    void* data() const { return m_pData; }

private:
    void* m_pData = nullptr;
    std::size_t m_iCapacity = 0;
};

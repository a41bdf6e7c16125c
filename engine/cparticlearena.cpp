// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticlearena.h"

#include "memory.h"

#include <algorithm>

CParticleArena::~CParticleArena()
{
    platform::releaseLarge(m_pData, m_iCapacity);
}

void* CParticleArena::reserve(const std::size_t& _iBytes)
{
    // Grown by half at least, so a population that grows step by step (the
    // dialog's slider) touches fresh memory rarely; given back when it would
    // stay mostly unused.
    if (_iBytes > m_iCapacity || _iBytes < m_iCapacity / 4) {
        const std::size_t iCapacity =
            _iBytes > m_iCapacity ? std::max(_iBytes, m_iCapacity + m_iCapacity / 2) : _iBytes;
        platform::releaseLarge(m_pData, m_iCapacity);
        m_pData = nullptr;
        m_iCapacity = 0;
        if (iCapacity > 0) {
            m_pData = platform::allocateLarge(iCapacity);
            m_iCapacity = iCapacity;
        }
    }
    return m_pData;
}

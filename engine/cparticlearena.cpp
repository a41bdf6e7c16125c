#include "cparticlearena.h"

#include <new>

namespace {
constexpr std::align_val_t kAlignment{64};
}

CParticleArena::~CParticleArena()
{
    ::operator delete(m_pData, kAlignment);
}

void* CParticleArena::reserve(const std::size_t& _iBytes)
{
    // Much too large a block goes back, so a population that shrinks for
    // good does not hold on to its old memory.
    if (_iBytes > m_iCapacity || _iBytes < m_iCapacity / 4) {
        ::operator delete(m_pData, kAlignment);
        m_pData = nullptr;
        m_iCapacity = 0;
        if (_iBytes > 0) {
            m_pData = ::operator new(_iBytes, kAlignment);
            m_iCapacity = _iBytes;
        }
    }
    return m_pData;
}

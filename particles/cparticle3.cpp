// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle3.h"

#include "cangletable.h"

// Places the target on the ring at the particle's phase and leaves it in the cache for particles
// of equal phase.
CParticle3::CParticle3(const CParticleContext* _pContext) : CSteeredKind(_pContext)
{
    respawn();
}

void CParticle3::computeTarget(const CFrame& _cFrame, CTargetCache& _cCache) const
{
    const double cx = _cFrame.centreX();
    const double cy = _cFrame.centreY();
    const double r = _cFrame.ringRadius();
    _cCache.m_dTx = cx + _cFrame.m_pCosTable->lookup(m_dPhase) * r;
    _cCache.m_dTy = cy + _cFrame.m_pSinTable->lookup(m_dPhase) * r;
    // The key updateTarget() compares: while the next particle's phase equals it, the lookups are
    // skipped.
    _cCache.m_dPhase1 = m_dPhase;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle4.h"

#include "cangletable.h"

// Places the target for a pair of phases and caches it under both, since updateTarget() recomputes
// when either differs.
CParticle4::CParticle4(const CParticleContext* _pContext) : CSteeredKind(_pContext)
{
    respawn();
}

void CParticle4::computeTarget(const CFrame& _cFrame, CTargetCache& _cCache) const
{
    const double cx = _cFrame.centreX();
    const double cy = _cFrame.centreY();
    // In an image 100 wide and 200 high r is 47.5, so the target's x runs from about -45 to 145,
    // beyond both sides.
    const double r = _cFrame.ringRadius();
    // The slow phase swings the target sideways only.
    _cCache.m_dTx =
        (cx + _cFrame.m_pCosTable->lookup(m_dPhase1) * r) + _cFrame.m_pCosTable->lookup(m_dPhase2) * r;
    _cCache.m_dTy = cy + _cFrame.m_pSinTable->lookup(m_dPhase2) * r;
    _cCache.m_dPhase1 = m_dPhase1;
    _cCache.m_dPhase2 = m_dPhase2;
}

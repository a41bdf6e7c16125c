// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cangletable.h"
#include "csteeredkind.h"

// "Rotor": steered particles are pulled towards a target that runs clockwise
// around a circle about the image centre.
class CParticle3 : public CSteeredKind<CParticle3>
{
public:
    explicit CParticle3(const CParticleContext* _pContext);

    using CParticleKind::accelerate;

    double getPhase() const { return m_dPhase; }

    QUELMAR_WALK_INLINE void accelerate(const double& _dTimeStep, const CFrame& _cFrame,
                                        CTargetCache& _cCache)
    {
        if (m_bSteered) {
            updateTarget(_cFrame, _cCache);
            addAcceleration((_cCache.m_dTx - m_dX) * 0.05, (_cCache.m_dTy - m_dY) * 0.05, _dTimeStep);
        }
        m_dPhase += 0.1;
    }

    // The cache made to hold the target of this particle's phase. It almost
    // always does already: only that test is inline.
    QUELMAR_WALK_INLINE void updateTarget(const CFrame& _cFrame, CTargetCache& _cCache) const
    {
        if (_cCache.m_dPhase1 != m_dPhase)
            computeTarget(_cFrame, _cCache);
    }

private:
    void computeTarget(const CFrame& _cFrame, CTargetCache& _cCache) const;

    double m_dPhase = 0; // radians, grows by 0.1 a frame
};

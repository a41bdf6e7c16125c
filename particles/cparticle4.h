// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cangletable.h"
#include "csteeredkind.h"

// "Dragon": steered particles are pushed away from a target that runs a
// compound course, a fast clockwise circle whose centre swings slowly from
// side to side, so the particles stream out of it.
class CParticle4 : public CSteeredKind<CParticle4>
{
public:
    explicit CParticle4(const CParticleContext* _pContext);

    using CParticleKind::accelerate;

    double getPhase1() const { return m_dPhase1; }
    double getPhase2() const { return m_dPhase2; }

    QUELMAR_WALK_INLINE void accelerate(const double& _dTimeStep, const CFrame& _cFrame,
                                        CTargetCache& _cCache)
    {
        if (m_bSteered) {
            updateTarget(_cFrame, _cCache);
            addAcceleration((_cCache.m_dTx - m_dX) * -0.05, (_cCache.m_dTy - m_dY) * -0.05, _dTimeStep);
        }
        m_dPhase1 += 0.02;
        m_dPhase2 += 0.1;
    }

    // The cache made to hold the target of this particle's phases. It almost
    // always does already: only that test is inline.
    QUELMAR_WALK_INLINE void updateTarget(const CFrame& _cFrame, CTargetCache& _cCache) const
    {
        if (_cCache.m_dPhase1 != m_dPhase1 || _cCache.m_dPhase2 != m_dPhase2)
            computeTarget(_cFrame, _cCache);
    }

private:
    void computeTarget(const CFrame& _cFrame, CTargetCache& _cCache) const;

    double m_dPhase1 = 0; // slow, radians, grows by 0.02 a frame
    double m_dPhase2 = 0; // fast, radians, grows by 0.1 a frame
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlekind.h"

// "Fountain": every jet leaves the image centre upward and falls back under a
// pull proportional to the image height.
class CParticle1 : public CParticleKind<CParticle1>
{
public:
    explicit CParticle1(const CParticleContext* _pContext);

    using CParticleKind::accelerate;
    using CParticleKind::respawn;

    QUELMAR_WALK_INLINE void accelerate(const double& _dTimeStep, const CFrame& _cFrame, CTargetCache&)
    {
        pullJet(_dTimeStep, _cFrame);
    }
    QUELMAR_WALK_INLINE bool advance(const double& _dTimeStep, const CFrame& _cFrame)
    {
        return advanceJet(_dTimeStep, _cFrame);
    }
    void respawn(const CFrame& _cFrame, CTargetCache&) { launch(_cFrame); }

private:
    void launch(const CFrame& _cFrame);
};

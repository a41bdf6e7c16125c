// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlekind.h"

// "Ring": each jet leaves its own point of a circle around the centre; the
// points turn clockwise together as the phases advance.
class CParticle2 : public CParticleKind<CParticle2>
{
public:
    explicit CParticle2(const CParticleContext* _pContext);

    using CParticleKind::accelerate;
    using CParticleKind::respawn;

    double getPhase() const { return m_dPhase; }

    QUELMAR_WALK_INLINE void accelerate(const double& _dTimeStep, const CFrame& _cFrame, CTargetCache&)
    {
        pullJet(_dTimeStep, _cFrame);
        m_dPhase += 0.05;
    }
    QUELMAR_WALK_INLINE bool advance(const double& _dTimeStep, const CFrame& _cFrame)
    {
        return advanceJet(_dTimeStep, _cFrame);
    }
    void respawn(const CFrame& _cFrame, CTargetCache&) { launch(_cFrame); }

private:
    void launch(const CFrame& _cFrame);

    double m_dPhase; // radians, grows by 0.05 a frame
};

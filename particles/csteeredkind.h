// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlekind.h"
#include "csteeredparticle.h"

// The relaunch that "Rotor" and "Dragon" share, written once: free, a
// particle starts again where CSteeredParticle puts it; steered, at the
// target of its own phases, which TKind::updateTarget(frame, cache) makes
// the cache hold.
template <class TKind> class CSteeredKind : public CParticleKind<TKind, CSteeredParticle>
{
public:
    using CParticleKind<TKind, CSteeredParticle>::CParticleKind;
    using CParticleKind<TKind, CSteeredParticle>::respawn;

    void respawn(const CFrame& _cFrame, CTargetCache& _cCache)
    {
        if (this->m_bSteered)
            static_cast<TKind&>(*this).updateTarget(_cFrame, _cCache);
        this->launch(_cFrame, _cCache.m_dTx, _cCache.m_dTy);
    }
};

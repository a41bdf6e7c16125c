// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticle.h"
#include "ctargetcache.h"

// The single-particle forms of a kind, written once on top of the pass forms
// that every kind TKind has:
//   accelerate(time step, frame, target cache)
//   advance(time step, frame): integrates; true when the particle must be relaunched
//   respawn(frame, target cache)
// The passes call the pass forms on the known kind, with the frame taken once
// per slice; these forms serve a particle on its own (a resize, the tests)
// and take the frame from the image each time.
template <class TKind, class TBase = CParticle> class CParticleKind : public TBase
{
public:
    using TBase::TBase;

    void move(const double& _dTimeStep) override
    {
        const CFrame cFrame = this->frame();
        if (kind().advance(_dTimeStep, cFrame)) {
            CTargetCache cCache;
            kind().respawn(cFrame, cCache);
        }
    }

    void accelerate(const double& _dTimeStep) override
    {
        CTargetCache cCache;
        kind().accelerate(_dTimeStep, this->frame(), cCache);
    }

    void respawn() override
    {
        CTargetCache cCache;
        kind().respawn(this->frame(), cCache);
    }

private:
    TKind& kind() { return static_cast<TKind&>(*this); }
};

#pragma once

#include "cparticle.h"

// What "Rotor" and "Dragon" share: a particle starts free at a random point
// and flies straight until it first leaves the image; from then on it is
// steered for good, relaunched at a target that circles the image centre and
// driven by a spring force towards or away from it.
class CSteeredParticle : public CParticle
{
public:
    using CParticle::CParticle;

    void move(const double& _dTimeStep) override;
    void respawn() override;

    bool isSteered() const { return m_bSteered; }

protected:
    // The target for the current phases, in image coordinates.
    virtual void target(double& _dTx, double& _dTy) const = 0;

    bool m_bSteered = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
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

    bool isSteered() const { return m_bSteered; }

    // The move without its relaunch: true when the particle has left the
    // image, which steers it for good, and must be relaunched.
    QUELMAR_WALK_INLINE bool advance(const double& _dTimeStep, const CFrame& _cFrame)
    {
        integrate(_dTimeStep);
        if (m_dX < 0 || m_dX > _cFrame.m_iWidth || m_dY < 0 || m_dY > _cFrame.m_iHeight) {
            m_bSteered = true;
            return true;
        }
        return false;
    }

protected:
    // The relaunch in the frame, at the target (_dTx, _dTy) when steered.
    void launch(const CFrame& _cFrame, const double& _dTx, const double& _dTy);

    bool m_bSteered = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle1.h"

// Launches a jet from the image centre once launchJet() has drawn its velocity; a parked particle
// stays at (0, 0).
CParticle1::CParticle1(const CParticleContext* _pContext) : CParticleKind(_pContext)
{
    respawn();
}

void CParticle1::launch(const CFrame& _cFrame)
{
    if (launchJet(_cFrame)) {
        m_dX = _cFrame.m_iWidth * 0.5;
        m_dY = _cFrame.m_iHeight * 0.5;
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle2.h"

#include "cangletable.h"
#include "crandom.h"
#include "mathconstants.h"

// Launches jets from a circle about the image centre, at the angle of the particle's phase. The
// phase is drawn once, in whole degrees, before the first launch reads it; relaunches use the
// value accelerate() has advanced.
CParticle2::CParticle2(const CParticleContext* _pContext)
    : CParticleKind(_pContext), m_dPhase((CRandom::rand() % 360) * kPi / 180)
{
    respawn();
}

void CParticle2::launch(const CFrame& _cFrame)
{
    if (!launchJet(_cFrame))
        return;
    const double cx = _cFrame.centreX();
    const double cy = _cFrame.centreY();
    const double r = _cFrame.ringRadius();
    m_dX = cx + _cFrame.m_pCosTable->lookup(m_dPhase) * r;
    m_dY = cy + _cFrame.m_pSinTable->lookup(m_dPhase) * r;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle.h"

#include "cangletable.h"
#include "ccolorscale.h"
#include "crandom.h"
#include "mathconstants.h"

#include <QImage>
#include <algorithm>

CParticle::~CParticle() = default;

void CParticle::plot()
{
    // On its own, outside a pass, the particle may meet a shared image:
    // detach it first, as any writer must.
    m_pContext->m_pImage->bits();
    plot(frame());
}

void CParticle::setState(const double& _dX, const double& _dY, const double& _dVx, const double& _dVy)
{
    m_dX = _dX;
    m_dY = _dY;
    m_dVx = _dVx;
    m_dVy = _dVy;
}

bool CParticle::launchJet(const CFrame& _cFrame)
{
    const int iMax = std::max(_cFrame.m_iWidth, _cFrame.m_iHeight);
    if (iMax == 0) {
        park();
        return false;
    }
    const double s = (CRandom::rand() % iMax) * 0.075;
    const double theta = ((CRandom::rand() % 10000) * -0.0001) * kPi;
    m_dVx = _cFrame.m_pCosTable->lookup(theta) * s;
    m_dVy = _cFrame.m_pSinTable->lookup(theta) * (2 * s);
    const double e = iMax * 0.075;
    m_dEnergyNorm = e * e * 3;
    return true;
}

void CParticle::park()
{
    m_dX = 0;
    m_dY = 0;
    m_dVx = 0;
    m_dVy = 0;
    m_dEnergyNorm = 1;
}

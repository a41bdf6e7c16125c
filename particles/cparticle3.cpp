// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle3.h"

#include <QImage>

CParticle3::CParticle3(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CSteeredParticle(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

void CParticle3::target(double& _dTx, double& _dTy) const
{
    targetAt(m_pImage->width(), m_pImage->height(), _dTx, _dTy);
}

void CParticle3::accelerate(const double& _dTimeStep)
{
    CTargetCache cCache;
    accelerate(_dTimeStep, CFrame(*m_pImage), cCache);
}

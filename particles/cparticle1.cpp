// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle1.h"

CParticle1::CParticle1(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CParticleKind(_pImage, _pColorScale, _pCosTable, _pSinTable)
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

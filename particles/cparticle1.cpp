// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle1.h"

#include <algorithm>

CParticle1::CParticle1(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CParticleKind(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

void CParticle1::launch(const CFrame& _cFrame)
{
    const int w = _cFrame.m_iWidth;
    const int h = _cFrame.m_iHeight;
    const int m = std::max(w, h);
    if (m == 0) {
        park();
        return;
    }
    m_dX = w * 0.5;
    m_dY = h * 0.5;
    launchJet(m, _cFrame);
}

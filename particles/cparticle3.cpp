// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle3.h"

CParticle3::CParticle3(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CParticleKind(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

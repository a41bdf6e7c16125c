// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticle4.h"

CParticle4::CParticle4(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CParticleKind(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

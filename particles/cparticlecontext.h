// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cframe.h"

class QImage;

// What the particles of one system share and own none of: the frame image,
// the colour scale and the angle tables. A particle keeps one pointer to its
// context instead of four pointers, which makes every particle 24 bytes
// smaller and a frame's walk through the population that much shorter.
class CParticleContext
{
public:
    // The one context of these four objects, made on first use and kept for
    // the life of the process: a handful of words for every system made.
    static const CParticleContext* of(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                                      CSinTable* _pSinTable);

    // The frame as the image shows it now.
    CFrame frame() const { return CFrame(*m_pImage, m_pColorScale, m_pCosTable, m_pSinTable); }

    QImage* m_pImage;
    CColorScale* m_pColorScale;
    CCosTable* m_pCosTable;
    CSinTable* m_pSinTable;
};

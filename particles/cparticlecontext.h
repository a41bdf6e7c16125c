// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cframe.h"

class QImage;

// What the particles of one population share and own none of: the frame
// image, the colour scale and the angle tables. A particle keeps one pointer
// to its context instead of four pointers, which makes every particle 24
// bytes smaller and a frame's walk through the population that much shorter.
// The population owns the context its particles point to.
class CParticleContext
{
public:
    // The frame as the image shows it now.
    CFrame frame() const { return CFrame(*m_pImage, m_pColorScale, m_pCosTable, m_pSinTable); }

    QImage* m_pImage = nullptr;
    CColorScale* m_pColorScale = nullptr;
    CCosTable* m_pCosTable = nullptr;
    CSinTable* m_pSinTable = nullptr;
};

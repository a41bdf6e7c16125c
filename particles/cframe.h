// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "walkinline.h"

#include <QImage>

class CColorScale;
class CCosTable;
class CSinTable;

// The geometry and pixels of the frame image as a pass sees them, with the
// colour scale and the angle tables that every particle shares: read once
// per slice on behalf of every particle in it, the same values each particle
// would read from the image itself. Each worker takes its own from the image
// after the GUI thread has detached it, so writing through it never touches a
// shared copy.
class CFrame
{
public:
    CFrame(const QImage& _cImage, const CColorScale* _pColorScale, const CCosTable* _pCosTable,
           const CSinTable* _pSinTable)
        : m_pBits(reinterpret_cast<QRgb*>(const_cast<uchar*>(_cImage.constBits()))),
          m_iStride(_cImage.bytesPerLine() / static_cast<int>(sizeof(QRgb))), m_iWidth(_cImage.width()),
          m_iHeight(_cImage.height()), m_pColorScale(_pColorScale), m_pCosTable(_pCosTable),
          m_pSinTable(_pSinTable)
    {}

    QUELMAR_WALK_INLINE QRgb* row(const int& _iRow) const
    {
        return m_pBits + static_cast<qsizetype>(_iRow) * m_iStride;
    }

    // The image centre, and the radius of the circle about it that "Ring"
    // launches from and the targets of "Rotor" and "Dragon" run around.
    QUELMAR_WALK_INLINE double centreX() const { return m_iWidth * 0.5; }
    QUELMAR_WALK_INLINE double centreY() const { return m_iHeight * 0.5; }
    QUELMAR_WALK_INLINE double ringRadius() const
    {
        const double cx = centreX();
        const double cy = centreY();
        return 0.95 * (cy > cx ? cx : cy);
    }

    QRgb* m_pBits;
    int m_iStride; // pixels from one row to the next
    int m_iWidth;
    int m_iHeight;
    const CColorScale* m_pColorScale;
    const CCosTable* m_pCosTable;
    const CSinTable* m_pSinTable;
};

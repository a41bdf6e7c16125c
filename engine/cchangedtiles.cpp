// SPDX-License-Identifier: GPL-3.0-or-later
#include "cchangedtiles.h"

#include <algorithm>

void CChangedTiles::begin(const QImage& _cImage)
{
    m_iWidth = _cImage.width();
    m_iHeight = _cImage.height();
    m_iStride = std::max<qint64>(1, _cImage.bytesPerLine() / static_cast<int>(sizeof(QRgb)));
    m_dPerRow = 1.0 / static_cast<double>(m_iStride);
    m_iTilesX = (m_iWidth + (1 << WidthShift) - 1) >> WidthShift;
    const int iTilesY = (m_iHeight + (1 << HeightShift) - 1) >> HeightShift;
    // A stride wider than the image still maps every pixel to its tile row:
    // x stays below the width.
    m_vMarked.assign(static_cast<std::size_t>(m_iTilesX) * static_cast<std::size_t>(std::max(0, iTilesY)), 0);
    m_bAll = false;
}

QRegion CChangedTiles::region() const
{
    QRegion cRegion;
    if (m_bAll) {
        cRegion = QRegion(0, 0, m_iWidth, m_iHeight);
        return cRegion;
    }
    // Each row of tiles gives its runs of marked tiles, left to right, rows
    // top to bottom: the banded order QRegion::setRects takes as it is.
    std::vector<QRect> vRects;
    const int iTilesY = m_iTilesX > 0 ? static_cast<int>(m_vMarked.size()) / m_iTilesX : 0;
    for (int ty = 0; ty < iTilesY; ++ty) {
        const quint8* const pRow = m_vMarked.data() + static_cast<std::size_t>(ty) * m_iTilesX;
        const int y = ty << HeightShift;
        const int h = std::min(1 << HeightShift, m_iHeight - y);
        for (int tx = 0; tx < m_iTilesX;) {
            if (!pRow[tx]) {
                ++tx;
                continue;
            }
            const int iFirst = tx;
            while (tx < m_iTilesX && pRow[tx])
                ++tx;
            const int x = iFirst << WidthShift;
            vRects.emplace_back(x, y, std::min(tx << WidthShift, m_iWidth) - x, h);
        }
    }
    if (!vRects.empty())
        cRegion.setRects(vRects.data(), static_cast<int>(vRects.size()));
    return cRegion;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cchangedtiles.h"

#include <algorithm>

void CChangedTiles::begin(const QImage& _cImage, const bool& _bCleared)
{
    const qint64 iStride = std::max<qint64>(1, _cImage.bytesPerLine() / static_cast<int>(sizeof(QRgb)));
    if (_cImage.width() != m_iWidth || _cImage.height() != m_iHeight || iStride != m_iStride) {
        m_iWidth = _cImage.width();
        m_iHeight = _cImage.height();
        m_iStride = iStride;
        m_dPerRow = 1.0 / static_cast<double>(m_iStride);
        m_iTilesX = (m_iWidth + (1 << WidthShift) - 1) >> WidthShift;
        const qint64 iTilesY = (m_iHeight + (1 << HeightShift) - 1) >> HeightShift;
        m_vDrawn.assign(static_cast<std::size_t>(m_iTilesX * std::max<qint64>(0, iTilesY)), 0);
    }
    // What the last step drew is what this one clears, when it clears.
    m_vDrawnLast.swap(m_vDrawn);
    m_vDrawn.assign(m_vDrawnLast.size(), 0);
    m_pDrawn = m_vDrawn.data();
    m_bCleared = _bCleared;
    m_bAll = !_bCleared;
}

QRegion CChangedTiles::region() const
{
    const QRegion cAll(0, 0, std::max(0, m_iWidth), std::max(0, m_iHeight));
    if (m_bAll)
        return cAll;
    // Each row of tiles gives its runs of changed tiles, left to right, the
    // rows top to bottom: the banded order QRegion::setRects takes as it is.
    std::vector<QRect> vRects;
    const qint64 iTilesY = m_iTilesX > 0 ? static_cast<qint64>(m_vDrawn.size()) / m_iTilesX : 0;
    std::vector<quint8> vRow(static_cast<std::size_t>(m_iTilesX));
    qint64 iChanged = 0;
    for (qint64 ty = 0; ty < iTilesY; ++ty) {
        quint8* const pRow = vRow.data();
        for (qint64 tx = 0; tx < m_iTilesX; ++tx) {
            const std::size_t i = static_cast<std::size_t>(ty * m_iTilesX + tx);
            pRow[tx] = m_vDrawn[i] | (m_bCleared ? m_vDrawnLast[i] : 0);
            iChanged += pRow[tx];
        }
        const int y = static_cast<int>(ty << HeightShift);
        const int h = std::min(1 << HeightShift, m_iHeight - y);
        for (qint64 tx = 0; tx < m_iTilesX;) {
            if (!pRow[tx]) {
                ++tx;
                continue;
            }
            const qint64 iFirst = tx;
            while (tx < m_iTilesX && pRow[tx])
                ++tx;
            const int x = static_cast<int>(iFirst << WidthShift);
            vRects.emplace_back(x, y, std::min(static_cast<int>(tx << WidthShift), m_iWidth) - x, h);
        }
    }
    // Past half the tiles the window system's cost per rectangle outweighs
    // what it saves on the pixels: the whole image in one.
    if (iChanged * 2 > static_cast<qint64>(m_vDrawn.size()))
        return cAll;
    QRegion cRegion;
    if (!vRects.empty())
        cRegion.setRects(vRects.data(), static_cast<int>(vRects.size()));
    return cRegion;
}

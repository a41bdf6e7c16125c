// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdrawnpixels.h"

void CDrawnPixels::fillBlack(QImage& _cImage)
{
    if (m_bValid && _cImage.cacheKey() == m_iKey) {
        // Black everywhere but where the last draw put its pixels.
        // The pixels are scattered and, a frame later, no longer cached:
        // asked for well ahead, their misses overlap instead of queueing.
        QRgb* const pBits = reinterpret_cast<QRgb*>(_cImage.bits());
        const std::size_t iCount = m_vDrawn.size();
        const quint32* const pDrawn = m_vDrawn.data();
        constexpr std::size_t Ahead = 32;
        for (std::size_t i = 0; i < iCount; ++i) {
            if (i + Ahead < iCount && pDrawn[i + Ahead] != NoPixel)
                __builtin_prefetch(pBits + pDrawn[i + Ahead], 1);
            if (pDrawn[i] != NoPixel)
                pBits[pDrawn[i]] = 0xFF000000u;
        }
        m_bCleared = true;
    } else {
        _cImage.fill(Qt::black);
        m_bCleared = false;
    }
    m_bValid = false;
}

void CDrawnPixels::beginDraw(const QImage& _cImage, const std::size_t& _iParticles)
{
    // Clearing a pixel at a time pays off while particles are few beside
    // the pixels; then one sweep of the whole image costs less.
    m_bRecording = _iParticles > 0 && static_cast<qint64>(_iParticles) * 8 <=
                                          static_cast<qint64>(_cImage.width()) * _cImage.height();
    if (m_bRecording)
        m_vDrawn.resize(_iParticles);
    m_cTiles.begin(_cImage, m_bCleared);
    m_bCleared = false;
}

void CDrawnPixels::endDraw(const QImage& _cImage, const bool& _bTilesMarked)
{
    if (m_bRecording && !_bTilesMarked) {
        for (const quint32 iPixel : m_vDrawn)
            if (iPixel != NoPixel)
                m_cTiles.mark(iPixel);
    } else if (!m_bRecording) {
        m_cTiles.markAll();
    }
    // Right after the draw: a write to the image from now on changes its key.
    m_bValid = m_bRecording;
    m_iKey = _cImage.cacheKey();
    m_bRecording = false;
}

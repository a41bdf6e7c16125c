// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdrawnpixels.h"

void CDrawnPixels::fillBlack(QImage& _cImage)
{
    if (m_bValid && _cImage.cacheKey() == m_iKey) {
        // Black everywhere but where the last draw put its pixels.
        QRgb* const pBits = reinterpret_cast<QRgb*>(_cImage.bits());
        for (const quint32 iPixel : m_vDrawn)
            if (iPixel != NoPixel)
                pBits[iPixel] = 0xFF000000u;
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

void CDrawnPixels::endDraw(const QImage& _cImage)
{
    if (m_bRecording) {
        for (const quint32 iPixel : m_vDrawn)
            if (iPixel != NoPixel)
                m_cTiles.mark(iPixel);
    } else {
        m_cTiles.markAll();
    }
    // Right after the draw: a write to the image from now on changes its key.
    m_bValid = m_bRecording;
    m_iKey = _cImage.cacheKey();
    m_bRecording = false;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdrawnpixels.h"

namespace {

constexpr QRgb Black = 0xFF000000u;

} // namespace

void CDrawnPixels::fillBlack(QImage& _cImage)
{
    if (m_bValid && _cImage.cacheKey() == m_iKey) {
        QRgb* const pBits = reinterpret_cast<QRgb*>(_cImage.bits());
        for (const CPixelWrite& cWrite : m_vLastDrawn)
            pBits[cWrite.m_iPixel] = Black;
        // Black throughout now, and known to be.
        m_vLastDrawn.clear();
        m_iKey = _cImage.cacheKey();
    } else {
        _cImage.fill(Qt::black);
        m_vLastDrawn.clear();
        m_bValid = false;
    }
}

void CDrawnPixels::beginDraw(QImage& _cImage, const std::size_t& _iParticles, const unsigned& _iWorkers,
                             const bool& _bClear)
{
    m_cTiles.begin(_cImage);
    const bool bTrusted = m_bValid && _cImage.cacheKey() == m_iKey;
    // Listing and grouping the stores pays off while particles are few
    // beside the pixels; then one sweep of the whole image costs less.
    m_bListing = _iParticles > 0 && static_cast<qint64>(_iParticles) * 8 <=
                                        static_cast<qint64>(_cImage.width()) * _cImage.height();
    m_bClearLast = _bClear && m_bListing && bTrusted;
    if (_bClear && !m_bClearLast) {
        _cImage.fill(Qt::black);
        m_cTiles.markAll();
    } else if (!bTrusted) {
        // Written by someone else since: where, is not known.
        m_cTiles.markAll();
    }
    if (!m_bClearLast)
        m_vLastDrawn.clear();
    if (m_bListing) {
        m_vWrites.resize(_iParticles);
        m_vSlices.assign(_iWorkers, CSlice{0, 0});
    } else {
        m_cTiles.markAll();
    }
    m_bValid = false;
}

void CDrawnPixels::endDraw(QImage& _cImage)
{
    if (m_bListing) {
        QRgb* const pBits = reinterpret_cast<QRgb*>(_cImage.bits());
        const std::size_t iPixels =
            static_cast<std::size_t>(_cImage.bytesPerLine() / 4) * static_cast<std::size_t>(_cImage.height());
        apply(pBits, (iPixels >> GroupShift) + 1);
        // The stores made now are the ones the next frame clears.
        m_vLastDrawn.swap(m_vSorted);
    }
    m_bValid = m_bListing;
    m_bListing = false;
    m_bClearLast = false;
    // Right after the draw: a write to the image from now on changes its key.
    m_iKey = _cImage.cacheKey();
}

void CDrawnPixels::apply(QRgb* _pBits, const std::size_t& _iGroups)
{
    // A counting sort by group, stable: the slices in order, each in list
    // order, so every group keeps its stores in list order.
    m_vGroupEnd.assign(_iGroups, 0);
    std::size_t iTotal = 0;
    for (const CSlice& cSlice : m_vSlices) {
        const CPixelWrite* const pWrites = m_vWrites.data() + cSlice.m_iFirst;
        for (unsigned i = 0; i < cSlice.m_iCount; ++i)
            ++m_vGroupEnd[pWrites[i].m_iPixel >> GroupShift];
        iTotal += cSlice.m_iCount;
    }
    quint32 iStart = 0;
    for (quint32& iGroup : m_vGroupEnd) {
        const quint32 iCount = iGroup;
        iGroup = iStart;
        iStart += iCount;
    }
    m_vSorted.resize(iTotal);
    CPixelWrite* const pSorted = m_vSorted.data();
    quint32* const pNext = m_vGroupEnd.data();
    for (const CSlice& cSlice : m_vSlices) {
        const CPixelWrite* const pWrites = m_vWrites.data() + cSlice.m_iFirst;
        for (unsigned i = 0; i < cSlice.m_iCount; ++i)
            pSorted[pNext[pWrites[i].m_iPixel >> GroupShift]++] = pWrites[i];
    }
    // Now each entry is where its group ends. Page after page: the last
    // frame's pixels there made black, then this frame's stores made. Each
    // pixel is asked for a few stores ahead, so the misses overlap.
    constexpr std::size_t Ahead = 16;
    const quint32* const pLastPixel = m_bClearLast ? &m_vLastDrawn.data()->m_iPixel : nullptr;
    const std::size_t iLastCount = m_bClearLast ? m_vLastDrawn.size() : 0;
    std::size_t j = 0;
    std::size_t k = 0;
    for (std::size_t iGroup = 0; iGroup < _iGroups; ++iGroup) {
        for (; j < iLastCount && (pLastPixel[2 * j] >> GroupShift) == iGroup; ++j) {
            if (j + Ahead < iLastCount)
                __builtin_prefetch(_pBits + pLastPixel[2 * (j + Ahead)], 1);
            const quint32 iPixel = pLastPixel[2 * j];
            _pBits[iPixel] = Black;
            m_cTiles.mark(iPixel);
        }
        for (const std::size_t iEnd = pNext[iGroup]; k < iEnd; ++k) {
            if (k + Ahead < iTotal)
                __builtin_prefetch(_pBits + pSorted[k + Ahead].m_iPixel, 1);
            const CPixelWrite cWrite = pSorted[k];
            _pBits[cWrite.m_iPixel] = cWrite.m_iColor;
            m_cTiles.mark(cWrite.m_iPixel);
        }
    }
}

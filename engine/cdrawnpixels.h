// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cchangedtiles.h"
#include "cpixelwrite.h"

#include <QImage>
#include <QRegion>
#include <vector>

// The pixels of a frame: cleared, drawn and told to the screen in the order
// of memory. While the particles are few beside the pixels, a draw lists its
// stores (CPixelWrite) instead of making them, each worker for its own
// slice in list order; the end of the draw groups them by page of the image,
// keeping each page's stores in list order, and then, page after page,
// clears the pixels the last frame drew there and makes the new stores. So
// every page is visited once, its lines close together, instead of twice a
// particle at scattered places; the last store to a pixel still wins, and
// the picture does not depend on the number of workers. The list is kept
// for the next frame's clear, trusted only while the image's cache key is
// the one the draw left: Qt changes the key whenever the image can have
// been written through its API, or replaced. Otherwise the whole image is
// made black first and the particles store their pixels as they go.
//
// The tiles that a frame changed are kept for the window system (changed()).
//
// The workers of a draw list their own stores; the rest runs on the calling
// thread between passes.
class CDrawnPixels
{
public:
    // Makes the whole image opaque black, as QImage::fill does (the
    // separate pass; a frame's draw clears as it stores).
    void fillBlack(QImage& _cImage);
    // A draw of _iParticles particles on _iWorkers workers into _cImage
    // begins. With _bClear the image is to be made black first: where the
    // stores are not listed, or the list of the last frame is not to be
    // trusted, that happens here; else the end of the draw does it.
    void beginDraw(QImage& _cImage, const std::size_t& _iParticles, const unsigned& _iWorkers,
                   const bool& _bClear);
    bool isListing() const { return m_bListing; }
    // Room for the stores of the slice that begins at particle _iFirst, one
    // per particle; wrote() says how many were listed there.
    CPixelWrite* writes(const unsigned& _iFirst) { return m_vWrites.data() + _iFirst; }
    void wrote(const unsigned& _iWorker, const unsigned& _iFirst, const unsigned& _iCount)
    {
        m_vSlices[_iWorker] = CSlice{_iFirst, _iCount};
    }
    // Makes the listed stores (and the clear), in the order of memory.
    void endDraw(QImage& _cImage);
    // The image was changed where the record cannot see it.
    void forget() { m_bValid = false; }
    // The part of the image the last frame changed, in tiles; the whole
    // image when it was made black whole.
    QRegion changed() const { return m_cTiles.region(); }

private:
    // Pixels per group: a 4 KiB page of the image's memory.
    static constexpr int GroupShift = 10;

    struct CSlice
    {
        unsigned m_iFirst;
        unsigned m_iCount;
    };

    void apply(QRgb* _pBits, const std::size_t& _iGroups);

    std::vector<CPixelWrite> m_vWrites;    // the slices' lists, at their first particle
    std::vector<CSlice> m_vSlices;         // per worker, in slice order
    std::vector<quint32> m_vGroupEnd;      // per group, where it ends in m_vSorted
    std::vector<CPixelWrite> m_vSorted;    // this draw's stores, grouped
    std::vector<CPixelWrite> m_vLastDrawn; // the last draw's, grouped: to be cleared
    CChangedTiles m_cTiles;
    bool m_bListing = false;
    bool m_bClearLast = false; // the end of the draw clears m_vLastDrawn
    bool m_bValid = false;     // m_vLastDrawn lists every pixel that is not black
    qint64 m_iKey = 0;
};

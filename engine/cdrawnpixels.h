// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cchangedtiles.h"
#include "cframe.h"

#include <QImage>
#include <vector>

// The pixel each particle wrote in the last draw pass, so that the next fill
// can clear just those instead of sweeping the whole image. Kept only while
// the particles are few beside the pixels, and trusted only while the image's
// cache key is the one the draw left: Qt changes the key whenever the image
// can have been written through its API, or replaced.
//
// From the record it also knows the tiles a frame changed: those where the
// last frame drew, if the fill cleared only those pixels, and those where
// this one drew (changed()).
//
// The workers of a draw write the records of their own particles; the
// rest runs on the GUI thread between passes.
class CDrawnPixels
{
public:
    // Makes the whole image opaque black, as QImage::fill does.
    void fillBlack(QImage& _cImage);
    // A draw of _iParticles particles into _cImage begins.
    void beginDraw(const QImage& _cImage, const std::size_t& _iParticles);
    bool isRecording() const { return m_bRecording; }
    // While recording, the draw stores entry(pixel written or null) of
    // particle i at record().m_pPixels[i]; the walk also marks the tile of
    // each pixel it wrote through m_cTiles.
    struct CRecord
    {
        quint32* m_pPixels;
        CChangedTiles::CMarks m_cTiles;
    };
    CRecord record() { return {m_vDrawn.data(), m_cTiles.marks()}; }
    static QUELMAR_WALK_INLINE quint32 entry(const QRgb* _pPixel, const CFrame& _cFrame)
    {
        return _pPixel ? static_cast<quint32>(_pPixel - _cFrame.m_pBits) : NoPixel;
    }
    // _bTilesMarked: the draw marked its tiles through record(); otherwise
    // they are found from the entries here.
    void endDraw(const QImage& _cImage, const bool& _bTilesMarked);
    // The image was changed where the record cannot see it.
    void forget() { m_bValid = false; }
    // The part of the image the last frame changed, in tiles: all of it
    // unless the fill and the draw were both recorded.
    QRegion changed() const { return m_cTiles.region(); }

private:
    static constexpr quint32 NoPixel = 0xFFFFFFFFu;

    std::vector<quint32> m_vDrawn; // index from the first pixel, or NoPixel
    bool m_bRecording = false;     // in a draw, with m_vDrawn sized
    bool m_bValid = false;
    bool m_bCleared = false; // the last fill cleared the recorded pixels only
    qint64 m_iKey = 0;
    CChangedTiles m_cTiles;
};

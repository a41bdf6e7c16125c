// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "walkinline.h"

#include <QImage>
#include <QRegion>
#include <vector>

// The tiles of a frame that one step changed, as the region a window system
// is to copy to the screen: where the last frame drew (its pixels are
// cleared now) and where this one draws. A tile counts whole; copying a few
// hundred tiles costs the window system less than many one-pixel
// rectangles, and far less than the whole frame while the particles are few.
class CChangedTiles
{
public:
    // Measured with saver-cpu on Xorg (docs/performance.md).
    static constexpr int WidthShift = 6;  // 64 pixels
    static constexpr int HeightShift = 4; // 16 rows

    // A step into _cImage begins; _bCleared: the image was cleared only where
    // the last step drew, so what that step drew is changed once more.
    void begin(const QImage& _cImage, const bool& _bCleared);
    // Everything changed in this step.
    void markAll() { m_bAll = true; }
    // The marks as the walk writes them, while it finds each pixel's row
    // and column anyway: plain memory, no call.
    struct CMarks
    {
        quint8* m_pDrawn;
        qint64 m_iTilesX;
        // This step drew pixel (_iX, _iY). Workers of other slices may mark
        // the same tile.
        QUELMAR_WALK_INLINE void mark(const int& _iX, const int& _iY) const
        {
            __atomic_store_n(m_pDrawn + (_iY >> HeightShift) * m_iTilesX + (_iX >> WidthShift),
                             static_cast<quint8>(1), __ATOMIC_RELAXED);
        }
    };
    // Valid from begin() to the next begin().
    CMarks marks() const { return {m_pDrawn, m_iTilesX}; }
    // This step drew pixel _iPixel (its index from the first pixel).
    void mark(const quint32& _iPixel)
    {
        // The row by a multiplication, made exact by one correction.
        qint64 y = static_cast<qint64>(_iPixel * m_dPerRow);
        qint64 iRowStart = y * m_iStride;
        if (iRowStart > _iPixel) {
            --y;
            iRowStart -= m_iStride;
        } else if (iRowStart + m_iStride <= _iPixel) {
            ++y;
            iRowStart += m_iStride;
        }
        const qint64 x = _iPixel - iRowStart;
        // A plain store: no load of the mark to wait for.
        m_pDrawn[(y >> HeightShift) * m_iTilesX + (x >> WidthShift)] = 1;
    }
    // The changed tiles as rectangles within the image, the whole image after
    // markAll().
    QRegion region() const;

private:
    // Per tile, row by row: drawn by this step, and drawn by the step
    // before (its pixels cleared by this one).
    std::vector<quint8> m_vDrawn;
    std::vector<quint8> m_vDrawnLast;
    quint8* m_pDrawn = nullptr;
    bool m_bCleared = false;
    int m_iWidth = -1;
    int m_iHeight = -1;
    qint64 m_iStride = 1; // pixels from one row to the next
    double m_dPerRow = 1.0;
    qint64 m_iTilesX = 0;
    bool m_bAll = true;
};

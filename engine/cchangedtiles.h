// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRegion>
#include <vector>

// The tiles of a frame that one step changed, as the region a window system
// is to copy to the screen. A tile is marked when any pixel in it was
// cleared or drawn; copying a few whole tiles costs the window system less
// than many one-pixel rectangles, and far less than the whole frame when
// the particles are few.
class CChangedTiles
{
public:
    // Measured with saver-cpu on Xorg at 3840x2160 (docs/performance.md).
    static constexpr int WidthShift = 6;  // 64 pixels
    static constexpr int HeightShift = 4; // 16 rows

    // A step into _cImage begins: no tile marked.
    void begin(const QImage& _cImage);
    // The whole image changed.
    void markAll() { m_bAll = true; }
    // The pixel _iPixel (index from the first pixel) changed.
    void mark(const quint32& _iPixel)
    {
        // The row by a multiplication, made exact by one correction.
        int y = static_cast<int>(_iPixel * m_dPerRow);
        qint64 iRowStart = static_cast<qint64>(y) * m_iStride;
        if (iRowStart > _iPixel) {
            --y;
            iRowStart -= m_iStride;
        } else if (iRowStart + m_iStride <= _iPixel) {
            ++y;
            iRowStart += m_iStride;
        }
        const int x = static_cast<int>(_iPixel - iRowStart);
        m_vMarked[static_cast<std::size_t>((y >> HeightShift) * m_iTilesX + (x >> WidthShift))] = 1;
    }
    // The marked tiles as rectangles within the image (all of it after
    // markAll()).
    QRegion region() const;

private:
    std::vector<quint8> m_vMarked;
    int m_iWidth = 0;
    int m_iHeight = 0;
    qint64 m_iStride = 1; // pixels from one row to the next
    double m_dPerRow = 1.0;
    int m_iTilesX = 0;
    bool m_bAll = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pixels.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Tests pixels by colour, then counts, locates or compares them. countPixels() and centroid() scan
// the rectangle clipped here, so pixel() is not asked for a point outside the image. A rectangle
// wholly outside leaves nothing to scan, which gives 0 and (-1, -1).
QRect area(const QImage& _cImage, const QRect& _cRect)
{
    return _cRect.isNull() ? _cImage.rect() : _cRect & _cImage.rect();
}

} // namespace

bool isGreen(const QRgb& _iPixel)
{
    return qGreen(_iPixel) >= 40 && qRed(_iPixel) <= 30 && qBlue(_iPixel) <= 30;
}

bool isRed(const QRgb& _iPixel)
{
    return qRed(_iPixel) >= 40 && qGreen(_iPixel) <= 30 && qBlue(_iPixel) <= 30;
}

bool isWhite(const QRgb& _iPixel)
{
    return qRed(_iPixel) >= 200 && qGreen(_iPixel) >= 200 && qBlue(_iPixel) >= 200;
}

bool isLit(const QRgb& _iPixel)
{
    // The mask drops alpha: opaque black, 0xFF000000, is not lit.
    return (_iPixel & 0xFFFFFFu) != 0;
}

int countPixels(const QImage& _cImage, FPixelTest _fTest, const QRect& _cRect)
{
    const QRect cRect = area(_cImage, _cRect);
    int n = 0;
    for (int y = cRect.top(); y <= cRect.bottom(); ++y)
        for (int x = cRect.left(); x <= cRect.right(); ++x)
            n += _fTest(_cImage.pixel(x, y)) ? 1 : 0;
    return n;
}

QPoint centroid(const QImage& _cImage, FPixelTest _fTest, const QRect& _cRect)
{
    const QRect cRect = area(_cImage, _cRect);
    // 64 bits, as the sums of coordinates over a large picture can exceed an int.
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = cRect.top(); y <= cRect.bottom(); ++y)
        for (int x = cRect.left(); x <= cRect.right(); ++x)
            if (_fTest(_cImage.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // The division drops the fraction: hits at x 2 and 5 give 3.
    return n ? QPoint(int(sx / n), int(sy / n)) : QPoint(-1, -1);
}

int distance(const QRgb& _iA, const QRgb& _iB)
{
    // For example, (10, 200, 0) and (15, 180, 0) differ by 5, 20 and 0, so the result is 20. Alpha
    // is not compared.
    return std::max({std::abs(qRed(_iA) - qRed(_iB)), std::abs(qGreen(_iA) - qGreen(_iB)),
                     std::abs(qBlue(_iA) - qBlue(_iB))});
}

bool covers(const QImage& _cShot, const QRgb& _iBackground)
{
    // Without this a null picture would pass, since the loops would find no pixel to object to.
    if (_cShot.isNull())
        return false;
    // The comparison includes alpha, so _iBackground must carry what pixel() returns: 0xFF for an
    // opaque format.
    for (int y = 0; y < _cShot.height(); ++y)
        for (int x = 0; x < _cShot.width(); ++x)
            if (_cShot.pixel(x, y) == _iBackground)
                return false;
    return true;
}

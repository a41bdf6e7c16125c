// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// Screenshots read as a person reads them: pixels of a kind, how many there
// are and where.

using FPixelTest = bool (*)(const QRgb&);

// Particles of the "Green" scale are pure green, of "Red" pure red.
bool isGreen(const QRgb& _iPixel);
bool isRed(const QRgb& _iPixel);
// White and near it: a host window's background, text.
bool isWhite(const QRgb& _iPixel);
// Anything but black: a particle on the saver's background.
bool isLit(const QRgb& _iPixel);

// The pixels of _cRect (the whole image when null) that pass _fTest.
int countPixels(const QImage& _cImage, FPixelTest _fTest, const QRect& _cRect = QRect());
// Their mean position; (-1, -1) when there are none.
QPoint centroid(const QImage& _cImage, FPixelTest _fTest, const QRect& _cRect = QRect());

// The largest difference of one channel, 0 to 255.
int distance(const QRgb& _iA, const QRgb& _iB);

// True when no pixel of _iBackground (what shows where nothing covers it)
// is left in _cShot; false for a null picture.
bool covers(const QImage& _cShot, const QRgb& _iBackground);

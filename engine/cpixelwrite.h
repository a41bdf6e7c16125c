// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>
#include <QtGlobal>

// One pixel store of a frame, listed instead of made at once: the pixel's
// index from the image's first pixel and the colour it gets. Listed in the
// order the stores would have been made, so that applying a list in that
// order gives the same image.
struct CPixelWrite
{
    quint32 m_iPixel;
    QRgb m_iColor;
};

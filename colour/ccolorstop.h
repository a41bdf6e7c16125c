// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>

// One stop of a colour scale: a position on [0, 1] and the opaque colour
// (0xAARRGGBB) found there.
class CColorStop
{
public:
    CColorStop(const double& _dPosition, const QRgb& _iColor) : m_dPosition(_dPosition), m_iColor(_iColor) {}

    double m_dPosition;
    QRgb m_iColor;
};

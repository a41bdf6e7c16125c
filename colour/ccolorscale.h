#pragma once

#include "ccolorstop.h"

#include <QRgb>
#include <QString>
#include <vector>

class QLinearGradient;
class QRect;

// Turns a value into an opaque colour through one of twelve scales. Each
// scale is an ordered list of stops between which the colour is mixed
// channel by channel with truncation toward zero. Index 0 to 11 picks a scale
// in alphabetical order of its name; any other index stands for "Rainbow" but
// is stored and reported unchanged.
//
// color() runs on every worker of a draw pass at once and only reads; the
// owner must not call setIndex() while a pass runs.
class CColorScale
{
public:
    using StopList = std::vector<CColorStop>;

    static constexpr int Count = 12;
    static constexpr int Fallback = 6;

    CColorScale();

    void setIndex(const int& _iIndex);
    int getIndex() const { return m_iIndex; }

    // 0x00000000 for NaN; the end colours below 0 and above 1.
    QRgb color(const double& _dValue) const;

    static QString name(const int& _iIndex);
    static StopList createStops(const int& _iIndex);
    static QRgb interpolate(const QRgb& _iColor1, const QRgb& _iColor2, const double& _dT);

    // Horizontal gradient of a scale from the left to the inclusive right edge
    // of the rectangle, at its top.
    static QLinearGradient gradient(const QRect& _cRect, const int& _iIndex);
    QLinearGradient gradient(const QRect& _cRect) const;

    const StopList& stops() const { return m_vStops; }

private:
    int m_iIndex;
    StopList m_vStops;
};

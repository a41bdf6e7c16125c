// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ccolorstop.h"
#include "walkinline.h"

#include <QRgb>
#include <QString>
#include <array>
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
    // Not copied: the lookup points into its own buckets.
    CColorScale(const CColorScale&) = delete;
    CColorScale& operator=(const CColorScale&) = delete;

    void setIndex(const int& _iIndex);
    int getIndex() const { return m_iIndex; }

    // 0x00000000 for NaN; the end colours below 0 and above 1.
    QUELMAR_WALK_INLINE QRgb color(const double& _dValue) const;

    // A scale: its name and its stops.
    struct CRow
    {
        const char* m_pName;
        StopList m_vStops;
    };
    // Index to scale, in alphabetical order of the names.
    static const std::array<CRow, Count>& rows();

    static QString name(const int& _iIndex);
    static StopList createStops(const int& _iIndex);
    // The mix of two colours at _dT, channel by channel, truncated toward
    // zero: what every colour between two stops is.
    QUELMAR_WALK_INLINE static QRgb interpolate(const QRgb& _iColor1, const QRgb& _iColor2,
                                                const double& _dT);

    // Horizontal gradient of a scale from the left to the inclusive right edge
    // of the rectangle, at its top.
    static QLinearGradient gradient(const QRect& _cRect, const int& _iIndex);
    QLinearGradient gradient(const QRect& _cRect) const;

    const StopList& stops() const { return m_vStops; }

private:
    static constexpr int MaxStops = 21;
    // Buckets of the value range that say where the search for a value's
    // upper stop may start.
    static constexpr int Buckets = 256;
    // Finer buckets, each either of one colour throughout or marked for the
    // full computation. A power of two, so a value's bucket is exact.
    static constexpr int ColorBuckets = 65536;
    static constexpr QRgb Mixed = 1; // not opaque: no answer of a scale

    void prepareLookup();
    // Out of line, for every processor: the rare colour between two stops
    // keeps the walk's loop small.
    QRgb mix(const double& _dValue) const;

    int m_iIndex;
    StopList m_vStops;

    // The stops again, laid out for color(): positions, colours and the
    // width of the interval that ends at each stop. Plain arrays and a plain
    // pointer: the walk reads them, and calls no function of a library
    // container that its AVX2 build could emit.
    int m_iStops = 0;
    double m_aPosition[MaxStops]{};
    double m_aWidth[MaxStops]{};
    QRgb m_aColor[MaxStops]{};
    unsigned char m_aFirst[Buckets]{};
    std::vector<QRgb> m_vColorBuckets;
    const QRgb* m_pColorBuckets = nullptr; // m_vColorBuckets' data
};

QUELMAR_WALK_INLINE QRgb CColorScale::color(const double& _dValue) const
{
    if (m_aPosition[0] >= _dValue)
        return m_aColor[0];
    if (_dValue >= m_aPosition[m_iStops - 1])
        return m_aColor[m_iStops - 1];
    if (_dValue != _dValue)
        return 0; // NaN: no stop lies above it
    // The first stop at 0 and the last at 1 put the value inside (0, 1).
    const QRgb iColor = m_pColorBuckets[static_cast<std::size_t>(_dValue * ColorBuckets)];
    return iColor != Mixed ? iColor : mix(_dValue);
}

QUELMAR_WALK_INLINE QRgb CColorScale::interpolate(const QRgb& _iColor1, const QRgb& _iColor2,
                                                  const double& _dT)
{
    QRgb iResult = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((_iColor1 >> shift) & 0xFF);
        const int b = static_cast<int>((_iColor2 >> shift) & 0xFF);
        const int d = static_cast<int>((b - a) * _dT); // toward zero
        iResult |= static_cast<QRgb>((a + d) & 0xFF) << shift;
    }
    return iResult;
}

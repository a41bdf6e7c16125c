// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccolorscale.h"

#include <QColor>
#include <QLinearGradient>
#include <QRect>
#include <cmath>

namespace {

bool inRange(const int& _iIndex)
{
    return _iIndex >= 0 && _iIndex < CColorScale::Count;
}

QRgb opaque(const unsigned& _iRgb)
{
    return 0xFF000000u | _iRgb;
}

// Red-white and blue-red in turn, 21 stops.
CColorScale::StopList waves()
{
    CColorScale::StopList vStops;
    vStops.reserve(21);
    for (unsigned i = 0; i <= 20; ++i) {
        const unsigned k = (i * 255) / 20;
        const unsigned rgb = (i % 2 == 0) ? (255u << 16 | (255 - k) << 8 | (255 - k)) : (k << 16 | (255 - k));
        // i / 20.0 is the double nearest to i/20, as the positions require.
        vStops.emplace_back(i / 20.0, opaque(rgb));
    }
    return vStops;
}

} // namespace

CColorScale::CColorScale()
{
    setIndex(Fallback);
}

void CColorScale::setIndex(const int& _iIndex)
{
    m_iIndex = _iIndex;
    m_vStops = createStops(_iIndex);
    prepareLookup();
}

void CColorScale::prepareLookup()
{
    m_iStops = static_cast<int>(m_vStops.size());
    for (int k = 0; k < m_iStops; ++k) {
        m_aPosition[k] = m_vStops[k].m_dPosition;
        m_aColor[k] = m_vStops[k].m_iColor;
        // The same subtraction that a lookup between stops k-1 and k would compute.
        if (k > 0)
            m_aWidth[k] = m_vStops[k].m_dPosition - m_vStops[k - 1].m_dPosition;
    }
    // A value in bucket i (truncated value x Buckets == i) exceeds
    // (i - 0.5) / Buckets, so its upper stop is at or after the first stop
    // above that.
    for (int i = 0; i < Buckets; ++i) {
        const double dFloor = (i - 0.5) / Buckets;
        int k = 1;
        while (k < m_iStops - 1 && !(m_aPosition[k] > dFloor))
            ++k;
        m_aFirst[i] = static_cast<unsigned char>(k);
    }
    // Bucket i holds exactly the values v with i <= v x ColorBuckets < i + 1.
    // Between two stops every channel is a monotonic function of v, so a
    // bucket with no stop inside it whose first and last values share a
    // colour has that colour throughout.
    m_vColorBuckets.assign(ColorBuckets, Mixed);
    int k = 1;
    for (int i = 0; i < ColorBuckets; ++i) {
        const double dLow = i == 0 ? std::nextafter(0.0, 1.0) : static_cast<double>(i) / ColorBuckets;
        const double dHigh = std::nextafter(static_cast<double>(i + 1) / ColorBuckets, 0.0);
        while (!(m_aPosition[k] > dLow))
            ++k;
        if (m_aPosition[k] <= dHigh)
            continue; // a stop inside
        const QRgb iLow = mix(dLow);
        if (iLow == mix(dHigh))
            m_vColorBuckets[i] = iLow;
    }
    m_pColorBuckets = m_vColorBuckets.data();
}

QString CColorScale::name(const int& _iIndex)
{
    return QString::fromLatin1(
        rows()[static_cast<std::size_t>(inRange(_iIndex) ? _iIndex : Fallback)].m_pName);
}

const std::array<CColorScale::CRow, CColorScale::Count>& CColorScale::rows()
{
    static const std::array<CRow, Count> aRows{{
        {"Blue", {{0.0, opaque(0x000000)}, {1.0, opaque(0x0000FF)}}},
        {"Flame",
         {{0.0, opaque(0x000000)},
          {0.1, opaque(0x000080)},
          {0.2, opaque(0x0000FF)},
          {0.3, opaque(0x00FFFF)},
          {0.4, opaque(0xFFFFFF)},
          {0.5, opaque(0xFFFF00)},
          {0.75, opaque(0xFFA500)},
          {1.0, opaque(0xFF0000)}}},
        {"Grass", {{0.0, opaque(0x008000)}, {1.0, opaque(0xFFFFFF)}}},
        {"Green", {{0.0, opaque(0x000000)}, {1.0, opaque(0x00FF00)}}},
        {"Lightness",
         {{0.0, opaque(0xFFFFFF)},
          {0.7, opaque(0x00FFFF)},
          {0.8, opaque(0x00FF00)},
          {0.9, opaque(0xFFFF00)},
          {1.0, opaque(0xFF0000)}}},
        {"Prism",
         {{0.0, opaque(0x000000)},
          {0.25, opaque(0xFF0000)},
          {0.5, opaque(0x00FF00)},
          {0.75, opaque(0x0000FF)},
          {1.0, opaque(0x000000)}}},
        {"Rainbow",
         {{0.0, opaque(0x000000)},
          {1.0 / 9.0, opaque(0x800080)},
          {2.0 / 9.0, opaque(0x000080)},
          {3.0 / 9.0, opaque(0x0000FF)},
          {4.0 / 9.0, opaque(0x00FFFF)},
          {5.0 / 9.0, opaque(0x00FF00)},
          {6.0 / 9.0, opaque(0xFFFF00)},
          {7.0 / 9.0, opaque(0xFFA500)},
          {8.0 / 9.0, opaque(0xFF0000)},
          {1.0, opaque(0x000000)}}},
        {"Red", {{0.0, opaque(0x000000)}, {1.0, opaque(0xFF0000)}}},
        {"Rose",
         {{0.0, opaque(0x000000)},
          {0.25, opaque(0x800000)},
          {0.5, opaque(0xFF0000)},
          {0.75, opaque(0xFF00FF)},
          {1.0, opaque(0xFFFFFF)}}},
        {"Temperature",
         {{0.0, opaque(0x000000)},
          {1.0 / 3.0, opaque(0x800000)},
          {2.0 / 3.0, opaque(0xFFA500)},
          {1.0, opaque(0xFFFFFF)}}},
        {"Water",
         {{0.0, opaque(0x000000)},
          {0.25, opaque(0x000080)},
          {0.5, opaque(0x0000FF)},
          {0.75, opaque(0x00FFFF)},
          {1.0, opaque(0xFFFFFF)}}},
        {"Waves", waves()},
    }};
    return aRows;
}

CColorScale::StopList CColorScale::createStops(const int& _iIndex)
{
    return rows()[static_cast<std::size_t>(inRange(_iIndex) ? _iIndex : Fallback)].m_vStops;
}

QLinearGradient CColorScale::gradient(const QRect& _cRect, const int& _iIndex)
{
    QLinearGradient cGradient(QPointF(_cRect.left(), _cRect.top()), QPointF(_cRect.right(), _cRect.top()));
    for (const CColorStop& cStop : createStops(_iIndex))
        cGradient.setColorAt(cStop.m_dPosition, QColor::fromRgb(cStop.m_iColor));
    return cGradient;
}

QLinearGradient CColorScale::gradient(const QRect& _cRect) const
{
    return gradient(_cRect, m_iIndex);
}

QRgb CColorScale::mix(const double& _dValue) const
{
    int k = m_aFirst[static_cast<int>(_dValue * Buckets)];
    while (!(m_aPosition[k] > _dValue))
        ++k;
    const double t = (_dValue - m_aPosition[k - 1]) / m_aWidth[k];
    return interpolate(m_aColor[k - 1], m_aColor[k], t);
}

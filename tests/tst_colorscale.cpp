// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccolorscale.h"

#include <QLinearGradient>
#include <QRect>
#include <QtTest>
#include <cmath>
#include <limits>

// Pins the colour scales to exact 32-bit values. Fixed rows check single lookups, blending and the
// fallback for indexes out of range, while other tests walk each index from 0 to Count - 1 to
// check the stop lists and compare the lookup with a plain scan of the same stops. Qt Test runs
// the private slots, feeding a slot from the one of the same name ending in _data where there is
// one. Each test builds its own scale, so no state passes between them.
class TestColorScale : public QObject
{
    Q_OBJECT

private slots:
    void color_data();
    void color();
    void nanIsTransparentBlack();
    void matchesPlainLookup();
    void waves();
    void stopInvariants();
    void fallbackIndex_data();
    void fallbackIndex();
    void interpolate_data();
    void interpolate();
    void gradient();
};

void TestColorScale::color_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("value");
    QTest::addColumn<uint>("expected");
    QTest::newRow("Rainbow 0") << 6 << 0.0 << 0xFF000000u;
    QTest::newRow("Rainbow 7/9") << 6 << 7.0 / 9.0 << 0xFFFFA500u;
    QTest::newRow("Rainbow 1") << 6 << 1.0 << 0xFF000000u;
    // Halfway from 0 to 255 is 127.5, and the fraction is dropped: 0x7F. In the same way 0.999
    // gives 254.745 and so 0xFE; only the end itself reaches 0xFF.
    QTest::newRow("Blue 0.5") << 0 << 0.5 << 0xFF00007Fu;
    QTest::newRow("Blue 0.999") << 0 << 0.999 << 0xFF0000FEu;
    QTest::newRow("Blue 1") << 0 << 1.0 << 0xFF0000FFu;
    QTest::newRow("Blue 2") << 0 << 2.0 << 0xFF0000FFu;
    QTest::newRow("Blue -1") << 0 << -1.0 << 0xFF000000u;
    QTest::newRow("Blue 0") << 0 << 0.0 << 0xFF000000u;
    QTest::newRow("Grass 0.5") << 2 << 0.5 << 0xFF7FBF7Fu;
    QTest::newRow("Prism 0.375") << 5 << 0.375 << 0xFF807F00u;
    QTest::newRow("Prism 0.25") << 5 << 0.25 << 0xFFFF0000u;
    // A value right on a stop must give that stop's colour unblended.
    QTest::newRow("Flame 0.1 on its stop") << 1 << 0.1 << 0xFF000080u;
    QTest::newRow("Flame 0.45") << 1 << 0.45 << 0xFFFFFF80u;
    QTest::newRow("Lightness 1e-300") << 4 << 1e-300 << 0xFFFFFFFFu;
    QTest::newRow("Temperature 1/3") << 9 << 1.0 / 3.0 << 0xFF800000u;
    // Midway between the stops at 0.95 (F2000D) and 1.0 (FF0000): red rises by 6.5, cut to 6, from
    // 242 to 248 (F8), and blue falls by 6 from 13 to 7.
    QTest::newRow("Waves 0.975") << 11 << 0.975 << 0xFFF80007u;
    QTest::newRow("Rose +inf") << 8 << std::numeric_limits<double>::infinity() << 0xFFFFFFFFu;
}

void TestColorScale::color()
{
    QFETCH(int, index);
    QFETCH(double, value);
    QFETCH(uint, expected);
    CColorScale cScale;
    cScale.setIndex(index);
    QCOMPARE(cScale.color(value), QRgb(expected));
}

void TestColorScale::nanIsTransparentBlack()
{
    CColorScale cScale;
    // Both ends of the loop lie outside the valid indexes, so the fallback scale is covered too.
    for (int i = -1; i <= CColorScale::Count; ++i) {
        cScale.setIndex(i);
        QCOMPARE(cScale.color(std::nan("")), QRgb(0));
    }
}

// The lookup as a plain scan of the stop list, to hold the fast one to.
static QRgb plainColor(const CColorScale::StopList& _vStops, const double& v)
{
    // Values at or below the first stop, negative ones included, take its colour; the next check
    // does the same at the upper end, infinity included.
    if (_vStops.front().m_dPosition >= v)
        return _vStops.front().m_iColor;
    if (v >= _vStops.back().m_dPosition)
        return _vStops.back().m_iColor;
    // The first stop strictly above v closes the segment. A v equal to stop k - 1 therefore gets t
    // = 0 and that stop's exact colour.
    for (std::size_t k = 1; k < _vStops.size(); ++k)
        if (_vStops[k].m_dPosition > v)
            return CColorScale::interpolate(_vStops[k - 1].m_iColor, _vStops[k].m_iColor,
                                            (v - _vStops[k - 1].m_dPosition) /
                                                (_vStops[k].m_dPosition - _vStops[k - 1].m_dPosition));
    // Reached by NaN, for which every comparison above is false; the result is transparent black,
    // as in nanIsTransparentBlack().
    return 0;
}

// Both sides blend with interpolate() and use the same stop list, so this compares the search for
// the segment; the rounding itself is held by the fixed values of the other tests.
void TestColorScale::matchesPlainLookup()
{
    CColorScale cScale;
    for (int i = 0; i < CColorScale::Count; ++i) {
        cScale.setIndex(i);
        const CColorScale::StopList vStops = CColorScale::createStops(i);
        std::vector<double> vValues;
        // Every stop, its neighbouring doubles, and the bucket edges of the
        // search, where an off-by-one would show.
        for (const CColorStop& cStop : vStops)
            for (double d : {cStop.m_dPosition, std::nextafter(cStop.m_dPosition, -1.0),
                             std::nextafter(cStop.m_dPosition, 2.0)})
                vValues.push_back(d);
        for (int k = 0; k <= 65536; ++k)
            for (double d :
                 {k / 65536.0, std::nextafter(k / 65536.0, -1.0), std::nextafter(k / 65536.0, 2.0)})
                vValues.push_back(d);
        // A fixed seed repeats the same values on every run. The state wraps at 32 bits, and the
        // scaling spreads it over -0.1 to just under 1.1, so both clamped ends are hit as well.
        unsigned iState = 12345;
        for (int k = 0; k < 20000; ++k) {
            iState = iState * 1664525u + 1013904223u;
            vValues.push_back(iState / 4294967296.0 * 1.2 - 0.1);
        }
        for (double v : vValues)
            QCOMPARE(cScale.color(v), plainColor(vStops, v));
    }
}

void TestColorScale::waves()
{
    // Colours without alpha, which is added in the comparison. Even entries fade from white to
    // red, odd ones go from blue towards red.
    const uint expected[21] = {0xFFFFFF, 0x0C00F3, 0xFFE6E6, 0x2600D9, 0xFFCCCC, 0x3F00C0, 0xFFB3B3,
                               0x5900A6, 0xFF9999, 0x72008D, 0xFF8080, 0x8C0073, 0xFF6666, 0xA5005A,
                               0xFF4D4D, 0xBF0040, 0xFF3333, 0xD80027, 0xFF1A1A, 0xF2000D, 0xFF0000};
    const CColorScale::StopList vStops = CColorScale::createStops(11);
    QCOMPARE(vStops.size(), std::size_t(21));
    for (int i = 0; i < 21; ++i) {
        QCOMPARE(vStops[i].m_dPosition, i / 20.0);
        QCOMPARE(vStops[i].m_iColor, QRgb(0xFF000000u | expected[i]));
    }
}

void TestColorScale::stopInvariants()
{
    for (int i = 0; i < CColorScale::Count; ++i) {
        const CColorScale::StopList vStops = CColorScale::createStops(i);
        QVERIFY2(vStops.size() >= 2, qPrintable(CColorScale::name(i)));
        QCOMPARE(vStops.front().m_dPosition, 0.0);
        QCOMPARE(vStops.back().m_dPosition, 1.0);
        for (std::size_t k = 0; k < vStops.size(); ++k) {
            QCOMPARE(vStops[k].m_iColor >> 24, 0xFFu);
            // Strictly rising positions keep the divisor in the blend, the distance between two
            // neighbouring stops, from being zero.
            if (k > 0)
                QVERIFY(vStops[k - 1].m_dPosition < vStops[k].m_dPosition);
        }
    }
    QCOMPARE(CColorScale::createStops(1).size(), std::size_t(8));
    QCOMPARE(CColorScale::createStops(6).size(), std::size_t(10));
}

void TestColorScale::fallbackIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("12") << 12;
    QTest::newRow("-1") << -1;
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min();
}

void TestColorScale::fallbackIndex()
{
    QFETCH(int, index);
    CColorScale cScale;
    QCOMPARE(cScale.getIndex(), 6);
    // A new scale already stands at 6, so it is moved away first; otherwise a setIndex() that
    // ignored bad input would still show Rainbow.
    cScale.setIndex(0);
    cScale.setIndex(index);
    // The index is kept as given, even INT_MIN; only the name, colours and stops fall back to
    // those of 6.
    QCOMPARE(cScale.getIndex(), index);
    QCOMPARE(CColorScale::name(index), QStringLiteral("Rainbow"));
    QCOMPARE(cScale.color(7.0 / 9.0), QRgb(0xFFFFA500u));
    QCOMPARE(cScale.stops().size(), CColorScale::createStops(6).size());
}

void TestColorScale::interpolate_data()
{
    QTest::addColumn<uint>("lower");
    QTest::addColumn<uint>("upper");
    QTest::addColumn<double>("t");
    QTest::addColumn<uint>("expected");
    // The change is cut towards zero, not the result: 255 - 127 = 128 (0x80) when falling, but 0 +
    // 127 (0x7F) when rising.
    QTest::newRow("falling channel stays above") << 0xFFFF0000u << 0xFF000000u << 0.5 << 0xFF800000u;
    QTest::newRow("rising channel stays below") << 0xFF000000u << 0xFF0000FFu << 0.5 << 0xFF00007Fu;
    QTest::newRow("input alpha ignored") << 0x00102030u << 0x00102030u << 0.7 << 0xFF102030u;
    QTest::newRow("t = 0") << 0xFF123456u << 0xFFFFFFFFu << 0.0 << 0xFF123456u;
}

void TestColorScale::interpolate()
{
    QFETCH(uint, lower);
    QFETCH(uint, upper);
    QFETCH(double, t);
    QFETCH(uint, expected);
    QCOMPARE(CColorScale::interpolate(lower, upper, t), QRgb(expected));
}

void TestColorScale::gradient()
{
    const QRect cRect(10, 5, 101, 20);
    const QLinearGradient cWaves = CColorScale::gradient(cRect, 11);
    QCOMPARE(cWaves.start(), QPointF(10, 5));
    // The gradient runs level along the top edge to the last pixel column, 10 + 101 - 1 = 110,
    // which is QRect's right().
    QCOMPARE(cWaves.finalStop(), QPointF(110, 5));
    QCOMPARE(cWaves.stops().size(), 21);
    QCOMPARE(CColorScale::gradient(cRect, 1).stops().size(), 8);
    QCOMPARE(CColorScale::gradient(cRect, 12).stops(), CColorScale::gradient(cRect, 6).stops());

    CColorScale cScale;
    cScale.setIndex(1);
    QCOMPARE(cScale.gradient(cRect).stops(), CColorScale::gradient(cRect, 1).stops());
}

QTEST_APPLESS_MAIN(TestColorScale)
#include "tst_colorscale.moc"

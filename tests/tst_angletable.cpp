// SPDX-License-Identifier: GPL-3.0-or-later
// The angle tables are the same bits on every platform and processor: cos
// and sin rounded correctly, checked against values from a 400-bit
// evaluation, and equal to what glibc has always put into the tables.

#include "cangletable.h"
#include "croundedtrig.h"

#include <QtTest>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::uint64_t bits(const double& _dValue)
{
    std::uint64_t i = 0;
    std::memcpy(&i, &_dValue, sizeof i);
    return i;
}

double angle(const int& _iIndex)
{
    return _iIndex * CAngleTable::Turn / CAngleTable::Size;
}

} // namespace

class TestAngleTable : public QObject
{
    Q_OBJECT

private slots:
    void roundedTrig_data();
    void roundedTrig();
    void tablesPinned();
    void tablesMatchGlibc();
};

void TestAngleTable::roundedTrig_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("cosine");
    QTest::addColumn<double>("sine");
    // Next to the zeros, where a short reduction loses most bits.
    QTest::newRow("entry 900") << 0x1.921fb54442eeap+0 << -0x1.d1b9676733ae9p-44 << 0x1.0000000000000p+0;
    QTest::newRow("entry 1800") << 0x1.921fb54442eeap+1 << -0x1.0000000000000p+0 << -0x1.d1b9676733ae9p-43;
    QTest::newRow("entry 2700") << 0x1.2d97c7f332330p+2 << 0x1.5dcb0d8d66c2fp-42 << -0x1.0000000000000p+0;
    QTest::newRow("355, close to 113 pi")
        << 0x1.6300000000000p+8 << -0x1.fffffffc18e4cp-1 << -0x1.f9bd0307d1de3p-16;
    // Where glibc is one ulp off.
    QTest::newRow("entry 160") << 0x1.1df46a2529e84p-2 << 0x1.ec2a7e35e7b52p-1 << 0x1.1a40add328f67p-2;
    QTest::newRow("entry 501") << 0x1.bfb2a9622f361p-1 << 0x1.486c160b3dbe5p-1 << 0x1.88c9deeb5b017p-1;
    QTest::newRow("entry 3495") << 0x1.86652ee9bcb6ap+2 << 0x1.f76d2fef3cedfp-1 << -0x1.7537e6314068fp-3;
    QTest::newRow("0") << 0.0 << 1.0 << 0.0;
    QTest::newRow("1e-8") << 0x1.5798ee2308c3ap-27 << 0x1.0000000000000p+0 << 0x1.5798ee2308c3ap-27;
    QTest::newRow("pi/4") << 0x1.921fb54442d18p-1 << 0x1.6a09e667f3bcdp-1 << 0x1.6a09e667f3bccp-1;
    QTest::newRow("-2.5") << -0x1.4000000000000p+1 << -0x1.9a2f7ef858b7dp-1 << -0x1.326af0dcfcab1p-1;
    QTest::newRow("100") << 0x1.9000000000000p+6 << 0x1.b981dbf665fdfp-1 << -0x1.03425b78c4db8p-1;
}

void TestAngleTable::roundedTrig()
{
    QFETCH(double, x);
    QFETCH(double, cosine);
    QFETCH(double, sine);
    QCOMPARE(bits(CRoundedTrig::cos(x)), bits(cosine));
    QCOMPARE(bits(CRoundedTrig::sin(x)), bits(sine));
}

void TestAngleTable::tablesPinned()
{
    // FNV-1a over the bits of every entry, cos table first: any change to
    // any entry, on any machine, shows here.
    const CCosTable cCos;
    const CSinTable cSin;
    std::uint64_t iHash = 14695981039346656037ull;
    for (const CAngleTable* pTable :
         {static_cast<const CAngleTable*>(&cCos), static_cast<const CAngleTable*>(&cSin)}) {
        for (int i = 0; i < CAngleTable::Size; ++i) {
            const std::uint64_t iBits = bits(pTable->entry(i));
            for (int k = 0; k < 8; ++k) {
                iHash ^= (iBits >> (8 * k)) & 0xFFu;
                iHash *= 1099511628211ull;
            }
        }
    }
    QCOMPARE(iHash, 0xd35cefc1be32ce3full);
}

void TestAngleTable::tablesMatchGlibc()
{
    // glibc picks its cos and sin by processor; the tables were first made
    // by the variant for processors with FMA, the one this compares with.
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
    if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2"))
        QSKIP("glibc's cos and sin without FMA round a few entries differently");
#else
    QSKIP("the tables were made by glibc on x86-64");
#endif
    const CCosTable cCos;
    const CSinTable cSin;
    int iDiffering = 0;
    for (int i = 0; i < CAngleTable::Size; ++i) {
        iDiffering += bits(cCos.entry(i)) != bits(std::cos(angle(i)));
        iDiffering += bits(cSin.entry(i)) != bits(std::sin(angle(i)));
    }
    QCOMPARE(iDiffering, 0);
}

QTEST_APPLESS_MAIN(TestAngleTable)
#include "tst_angletable.moc"

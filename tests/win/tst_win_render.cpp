// SPDX-License-Identifier: GPL-3.0-or-later
// One animation on both platforms: quelmar-render.exe under Wine and the
// Linux quelmar-render with the same options write the same state file and
// the same pixels, and quelmar-angles of both builds prints the same angle
// tables. The C libraries' own cos and sin are reported beside them.

#include "cwine.h"
#include "files.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// "index cos sin libcos libsin" per line, each value its 16 hex digits.
QList<QList<std::uint64_t>> parseAngles(const QByteArray& _cOutput)
{
    QList<QList<std::uint64_t>> vLines;
    for (const QByteArray& cLine : _cOutput.split('\n')) {
        const QList<QByteArray> vWords = cLine.trimmed().split(' ');
        if (vWords.size() != 5)
            continue;
        QList<std::uint64_t> vValues;
        for (int i = 1; i < 5; ++i)
            vValues << vWords[i].toULongLong(nullptr, 16);
        vLines << vValues;
    }
    return vLines;
}

double toDouble(const std::uint64_t& _iBits)
{
    double d = 0;
    std::memcpy(&d, &_iBits, sizeof d);
    return d;
}

// Entries where a library's column differs from the table's, and the largest
// difference in units of the table value's last place.
QString libraryReport(const QList<QList<std::uint64_t>>& _vLines, const int& _iTable, const int& _iLibrary)
{
    int n = 0;
    double dMax = 0;
    for (const QList<std::uint64_t>& vLine : _vLines) {
        if (vLine[_iTable] == vLine[_iLibrary])
            continue;
        ++n;
        const double dTable = toDouble(vLine[_iTable]);
        const double dUlp = std::nextafter(std::fabs(dTable), INFINITY) - std::fabs(dTable);
        dMax = std::max(dMax, std::fabs(toDouble(vLine[_iLibrary]) - dTable) / dUlp);
    }
    return QStringLiteral("%1 entries, up to %2 ulp").arg(n).arg(dMax, 0, 'g', 6);
}

} // namespace

// The offscreen platform needs no display, but Wine's user32 does: the
// X server of CWineTest serves both builds' programs.
class TestWinRender : public CWineTest
{
    Q_OBJECT

private slots:
    void sameAnimation_data();
    void sameAnimation();
    void sameAngleTables();

private:
    QTemporaryDir m_cDir;
};

void TestWinRender::sameAnimation_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("seed");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("frames");
    QTest::newRow("Dragon") << 0 << 7 << "160x120" << 40;
    QTest::newRow("Fountain") << 1 << 1 << "97x61" << 30;
    QTest::newRow("Ring") << 2 << 5 << "64x200" << 30;
    QTest::newRow("Rotor") << 3 << 3 << "200x150" << 40;
    QTest::newRow("Rotor, another seed") << 3 << 12345 << "33x17" << 25;
}

void TestWinRender::sameAnimation()
{
    QFETCH(int, mode);
    QFETCH(int, seed);
    QFETCH(QString, size);
    QFETCH(int, frames);
    QVERIFY(m_cDir.isValid());
    // One worker: with several, particles that share a pixel are drawn in
    // no fixed order, on either platform.
    const QStringList vOptions = {"--mode",      QString::number(mode),
                                  "--seed",      QString::number(seed),
                                  "--size",      size,
                                  "--frames",    QString::number(frames),
                                  "--particles", "4000",
                                  "--threads",   "1"};
    const QString sLinux = m_cDir.filePath(QStringLiteral("linux-%1").arg(QTest::currentDataTag()));
    const QString sWindows = m_cDir.filePath(QStringLiteral("windows-%1").arg(QTest::currentDataTag()));
    QCOMPARE(m_cServer.run(QUELMAR_RENDER,
                           QStringList(vOptions) << "--out" << sLinux + ".png"
                                                 << "--state" << sLinux + ".csv",
                           nullptr, 60000),
             0);
    QCOMPARE(m_pWine->run(CWine::program("quelmar-render.exe"),
                          QStringList(vOptions) << "--out" << CWine::windowsPath(sWindows + ".png")
                                                << "--state" << CWine::windowsPath(sWindows + ".csv")),
             0);

    const QByteArray cState = readFile(sLinux + ".csv");
    QVERIFY(cState.count('\n') == 4001);
    QVERIFY(cState == readFile(sWindows + ".csv"));
    // Pixels, not bytes: the two PNG encoders need not agree.
    const QImage cLinux = QImage(sLinux + ".png").convertToFormat(QImage::Format_ARGB32);
    const QImage cWindows = QImage(sWindows + ".png").convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!cLinux.isNull());
    QCOMPARE(cWindows.size(), cLinux.size());
    QVERIFY(cWindows == cLinux);
}

void TestWinRender::sameAngleTables()
{
    QByteArray cLinux, cWindows;
    QCOMPARE(m_cServer.run(QUELMAR_ANGLES, {}, &cLinux), 0);
    QCOMPARE(m_pWine->run(CWine::program("quelmar-angles.exe"), {}, &cWindows), 0);
    const QList<QList<std::uint64_t>> vLinux = parseAngles(cLinux);
    const QList<QList<std::uint64_t>> vWindows = parseAngles(cWindows);
    QCOMPARE(vLinux.size(), 3600);
    QCOMPARE(vWindows.size(), 3600);
    for (int i = 0; i < 3600; ++i) {
        QCOMPARE(vWindows[i][0], vLinux[i][0]);
        QCOMPARE(vWindows[i][1], vLinux[i][1]);
    }
    qInfo("C library beside the tables: glibc cos %s, sin %s; MinGW cos %s, sin %s",
          qPrintable(libraryReport(vLinux, 0, 2)), qPrintable(libraryReport(vLinux, 1, 3)),
          qPrintable(libraryReport(vWindows, 0, 2)), qPrintable(libraryReport(vWindows, 1, 3)));
}

QTEST_GUILESS_MAIN(TestWinRender)
#include "tst_win_render.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Quelmar.scr /s under Wine with "black" on battery: the power broadcasts
// for the power source and the battery saver turn it black, computing
// nothing, and back. Wine sends none of its own, so the host stand-in sends
// them, their settings written into the saver's memory as Windows' are; its
// GetSystemPowerStatus follows the machine's own power supply, which a test
// cannot set, so the status broadcast is checked against what Wine reports.

#include "cwine.h"

#include "childprocess.h"
#include "pixels.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// What a black saver may take: Wine's own message traffic, which a loaded
// machine makes dearer. Frames cost tens of percent.
const double kBlackShare = 0.02;

} // namespace

class TestWinPower : public CWineTest
{
    Q_OBJECT

public:
    TestWinPower() : CWineTest(QSize(800, 600)) {}

private slots:
    void blackWhileSavingPower_data();
    void blackWhileSavingPower();

private:
    bool isBlack() { return countPixels(m_cServer.grab(), isLit) == 0; }
    bool isAnimating()
    {
        const QImage cFirst = m_cServer.grab();
        QTest::qWait(200);
        return countPixels(cFirst, isLit) > 1000 && m_cServer.grab() != cFirst;
    }
};

void TestWinPower::blackWhileSavingPower_data()
{
    // The choice in the settings file, the command that tells the saver
    // the machine saves power, and the one that tells it no more.
    QTest::addColumn<QString>("sOnBattery");
    QTest::addColumn<QString>("sSaving");
    QTest::addColumn<QString>("sMains");
    QTest::newRow("on battery") << "black"
                                << "battery 1"
                                << "battery 0";
    QTest::newRow("on a UPS") << "black"
                              << "battery 2"
                              << "battery 0";
    QTest::newRow("battery saver") << "black"
                                   << "batterysaver 1"
                                   << "batterysaver 0";
    // The status read again: what Wine reports of the machine.
    QTest::newRow("status read again") << "black"
                                       << "battery 1"
                                       << "powerstatus";
    QTest::newRow("animate chosen") << "animate"
                                    << "battery 1"
                                    << "battery 0";
}

void TestWinPower::blackWhileSavingPower()
{
    QFETCH(QString, sOnBattery);
    QFETCH(QString, sSaving);
    QFETCH(QString, sMains);
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() &&
            cCopy.writeSettings({{"Particle", 30000}, {"Mode", 3}, {"Scale", 1}, {"OnBattery", sOnBattery}}));
    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("start " + CWine::windowsPath(cCopy.path()) + " /s"), QString("1"));
    QVERIFY(waitUntil([&] { return cHost.command("windows") == "1 0,0,800,600"; }, 30000));
    // On mains whatever Wine made of this machine's power supply at the start.
    QCOMPARE(cHost.command("battery 0"), QString("1"));
    QCOMPARE(cHost.command("batterysaver 0"), QString("1"));
    QVERIFY2(waitUntil([&] { return isAnimating(); }, 10000), "no animation on mains");
    const qint64 iPid = wineProcessIn(cCopy.dir());
    QVERIFY(iPid != 0);

    QCOMPARE(cHost.command(sSaving), QString("1"));
    const bool bBlack = sOnBattery == QLatin1String("black");
    if (!bBlack) {
        QTest::qWait(500);
        QVERIFY2(isAnimating(), "stopped on battery with animate chosen");
    } else {
        QVERIFY2(waitUntil([&] { return isBlack(); }, 5000), "still drawing while saving power");
        const double dBlack = cpuShare(iPid, 3000);
        qInfo("CPU share of one core while black: %.2f %%", 100.0 * dBlack);
        QVERIFY(dBlack >= 0.0);
        QVERIFY2(dBlack <= kBlackShare, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dBlack)));
        QVERIFY(isBlack());
    }

    const QString sAnswer = cHost.command(sMains);
    // The status broadcast gives black only where Wine says the machine
    // runs on battery (ACLineStatus 0) or saves power.
    const QRegularExpressionMatch cStatus =
        QRegularExpression(QStringLiteral("^(\\d+) ac=(\\d+) saver=(\\d)$")).match(sAnswer);
    bool bStillSaving = false;
    if (sMains == QLatin1String("powerstatus")) {
        QVERIFY2(cStatus.hasMatch(), qPrintable(sAnswer));
        QCOMPARE(cStatus.captured(1), QString("1"));
        bStillSaving = cStatus.captured(2) == QLatin1String("0") || cStatus.captured(3) == QLatin1String("1");
        qInfo("Wine's power status: %s", qPrintable(sAnswer));
    } else {
        QCOMPARE(sAnswer, QString("1"));
    }
    if (bBlack && bStillSaving) {
        QTest::qWait(500);
        QVERIFY(isBlack());
    } else {
        QVERIFY2(waitUntil([&] { return isAnimating(); }, 5000), "no animation back on mains");
    }

    // Black or not, the first key ends it.
    QCOMPARE(cHost.command(sSaving), QString("1"));
    if (bBlack)
        QVERIFY(waitUntil([&] { return isBlack(); }, 5000));
    QCOMPARE(m_cServer.xdotool({"key", "a"}), 0);
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
}

QTEST_GUILESS_MAIN(TestWinPower)
#include "tst_win_power.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Quelmar.scr /s under Wine: one window over the whole screen that animates
// with the pointer hidden, the screen saver announced to Windows and "1F"
// true while it runs, and a key press ending it with status 0, after which
// both read false.

#include "cwine.h"

#include "childprocess.h"
#include "pixels.h"

#include <QTest>

class TestWinFullScreen : public CWineTest
{
    Q_OBJECT

public:
    TestWinFullScreen() : CWineTest(QSize(800, 600)) {}

private slots:
    void runAndKey();
    void pausesWhileDisplayOff();

private:
    // SPI_GETSCREENSAVERRUNNING from a new process: Wine keeps the system
    // parameters a process has read, so a long-lived one would not see a change.
    QString screenSaverRunning();
};

void TestWinFullScreen::pausesWhileDisplayOff()
{
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 30000}, {"Mode", 3}, {"Scale", 1}}));
    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("start " + CWine::windowsPath(cCopy.path()) + " /s"), QString("1"));
    QVERIFY(waitUntil([&] { return cHost.command("windows") == "1 0,0,800,600"; }, 30000));
    QVERIFY(waitUntil([&] { return countPixels(m_cServer.grab(), isLit) > 1000; }, 10000));
    const qint64 iPid = wineProcessIn(cCopy.dir());
    QVERIFY(iPid != 0);
    const double dOn = cpuShare(iPid, 3000);

    // Wine sends no power broadcast of its own: the host stand-in sends one.
    QCOMPARE(cHost.command("power 0"), QString("1"));
    QTest::qWait(500);
    const double dOff = cpuShare(iPid, 5000);
    qInfo("CPU share of one core, display on: %.2f %%, off: %.2f %%", 100.0 * dOn, 100.0 * dOff);
    QVERIFY(dOn > 0.0 && dOff >= 0.0);
    // Frames cost tens of percent; what is left is Wine's own message
    // traffic, which a loaded machine makes dearer.
    QVERIFY2(dOff <= 0.02, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dOff)));
    const QImage cStill = m_cServer.grab();
    QTest::qWait(300);
    QCOMPARE(m_cServer.grab(), cStill);

    QCOMPARE(cHost.command("power 1"), QString("1"));
    QVERIFY(waitUntil([&] { return m_cServer.grab() != cStill; }, 5000));
    // The first key after the display came back ends it.
    QCOMPARE(m_cServer.xdotool({"key", "a"}), 0);
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
}

QString TestWinFullScreen::screenSaverRunning()
{
    QByteArray cOutput;
    if (m_pWine->run(CWine::program("quelmar-winhost.exe"), {"running"}, &cOutput) != 0)
        return QString();
    return QString::fromLatin1(cOutput).trimmed();
}

void TestWinFullScreen::runAndKey()
{
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 30000}, {"Mode", 3}, {"Scale", 1}}));
    const QString sIni = cCopy.settingsPath();
    QCOMPARE(screenSaverRunning(), QString("running 0"));
    // The bare server's own pointer: the check below can see a cursor.
    QVERIFY(cursorIsDrawn(m_cServer.display()));

    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("start " + CWine::windowsPath(cCopy.path()) + " /s"), QString("1"));
    QVERIFY(waitUntil([&] { return cHost.command("windows") == "1 0,0,800,600"; }, 30000));
    QVERIFY(readSetting(sIni, "1F").toBool());
    QCOMPARE(screenSaverRunning(), QString("running 1"));

    QImage cFirst;
    QVERIFY(waitUntil([&] { return countPixels(cFirst = m_cServer.grab(), isLit) > 1000; }, 10000));
    QCOMPARE(cFirst.size(), QSize(800, 600));
    QVERIFY(waitUntil([&] { return m_cServer.grab() != cFirst; }, 5000));
    QVERIFY(waitUntil([&] { return !cursorIsDrawn(m_cServer.display()); }, 5000));

    QCOMPARE(m_cServer.xdotool({"key", "a"}), 0);
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
    QCOMPARE(readSetting(sIni, "1F").toString(), QString("false"));
    QCOMPARE(screenSaverRunning(), QString("running 0"));
}

QTEST_GUILESS_MAIN(TestWinFullScreen)
#include "tst_win_fullscreen.moc"

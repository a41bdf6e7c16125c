// SPDX-License-Identifier: GPL-3.0-or-later
// Quelmar.scr /s under Wine: one window over the whole screen that animates
// with the pointer hidden, the screen saver announced to Windows and "1F"
// true while it runs, and a key press ending it with status 0, after which
// both read false. With two monitors (Xorg's RandR outputs, which Wine
// takes for Windows' monitors), what each shows for the Monitors setting,
// against quelmar-render.exe of the same seed and frame count, also after
// a monitor came or went.

#include "cwine.h"

#include "childprocess.h"
#include "pixels.h"
#include "renderline.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const int kParticles = 3000;
const int kMode = 3;
const int kScale = 6;
const unsigned kSeed = 7;
const int kFrames = 15;

// The outputs DUMMY1... as _vDesk has them (DUMMY0 stays as it started; an
// empty rectangle turns one off), DUMMY<_iPrimary> the primary one.
bool arrange(const CXServer& _cDesk, const QList<QRect>& _vDesk, const int& _iPrimary)
{
    for (int i = 1; i < _vDesk.size(); ++i)
        if (!_cDesk.randrMonitor(i, _vDesk.at(i).size(), _vDesk.at(i).topLeft()))
            return false;
    return _cDesk.xrandr({"--output", QStringLiteral("DUMMY%1").arg(_iPrimary), "--primary"});
}

// quelmar-render.exe's last frame of _cSize.
QImage rendered(CWine& _cWine, const QSize& _cSize)
{
    QTemporaryDir cDir;
    const QString sFile = cDir.filePath(QStringLiteral("frame.png"));
    const QStringList vArguments = renderArguments(_cSize, kMode, kScale, kParticles, kSeed, kFrames, 1)
                                   << "--out" << CWine::windowsPath(sFile);
    if (_cWine.run(CWine::program("quelmar-render.exe"), vArguments) != 0)
        return QImage();
    return QImage(sFile).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestWinFullScreen : public CWineTest
{
    Q_OBJECT

public:
    TestWinFullScreen() : CWineTest(QSize(800, 600)) {}

private slots:
    void runAndKey();
    void pausesWhileDisplayOff();
    void monitors_data();
    void monitors();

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

void TestWinFullScreen::monitors_data()
{
    QTest::addColumn<QString>("monitors");
    // The first desk at the start, each next one while the saver runs.
    QTest::addColumn<QList<QList<QRect>>>("desks");
    QTest::addColumn<int>("primary");
    const QRect cLeft(0, 0, 640, 480);
    const QRect cRight(640, 0, 400, 300);
    // Windows puts the primary monitor at 0,0: the other one lies left of it.
    QTest::newRow("span, the primary on the right") << "span" << QList<QList<QRect>>{{cLeft, cRight}} << 1;
    QTest::newRow("main, the primary on the right") << "main" << QList<QList<QRect>>{{cLeft, cRight}} << 1;
    QTest::newRow("span, a monitor comes and goes")
        << "span" << QList<QList<QRect>>{{cLeft}, {cLeft, cRight}, {cLeft, QRect()}} << 0;
}

void TestWinFullScreen::monitors()
{
    QFETCH(QString, monitors);
    QFETCH(QList<QList<QRect>>, desks);
    QFETCH(int, primary);
    CXServer cDesk;
    QVERIFY2(cDesk.startXorgRandr(desks.first().first().size()), qPrintable(cDesk.log()));
    QVERIFY(arrange(cDesk, desks.first(), primary));
    // Not black: a monitor the saver leaves uncovered shows.
    cDesk.run("xsetroot", {"-solid", "#123456"});
    CWine cWine(cDesk);
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() &&
            cCopy.writeSettings(
                {{"Particle", kParticles}, {"Mode", kMode}, {"Scale", kScale}, {"Monitors", monitors}}));
    // Wine hands the environment on to the saver.
    qputenv("QUELMAR_SEED", QByteArray::number(kSeed));
    qputenv("QUELMAR_FRAMES", QByteArray::number(kFrames));
    const auto cUnset = qScopeGuard([] {
        qunsetenv("QUELMAR_SEED");
        qunsetenv("QUELMAR_FRAMES");
    });
    CWinHost cHost(cWine);
    QCOMPARE(cHost.command("start " + CWine::windowsPath(cCopy.path()) + " /s"), QString("1"));

    for (int iDesk = 0; iDesk < desks.size(); ++iDesk) {
        const QList<QRect>& vDesk = desks.at(iDesk);
        QRect cBounds;
        for (const QRect& cRect : vDesk)
            cBounds |= cRect;
        if (iDesk > 0) {
            QVERIFY(arrange(cDesk, vDesk, primary));
            const QString sCount = QString::number(vDesk.count() - vDesk.count(QRect()));
            QVERIFY(waitUntil([&] { return cHost.command("monitors").section(' ', 0, 0) == sCount; }));
            // Wine follows the X server's monitors but tells no program:
            // the host does, as Windows would.
            QVERIFY(cHost.command("displaychange").toInt() > 0);
        }
        const QImage cSpan = monitors == "span" ? rendered(cWine, cBounds.size()) : QImage();
        QList<QImage> vExpected;
        int iLit = 0;
        for (int i = 0; i < vDesk.size(); ++i) {
            const QRect cRect = vDesk.at(i);
            QImage cExpected(cRect.size(), QImage::Format_RGB32);
            cExpected.fill(Qt::black);
            if (monitors == "span")
                cExpected = cSpan.copy(cRect.translated(-cBounds.topLeft()));
            else if (i == primary)
                cExpected = rendered(cWine, cRect.size());
            iLit += countPixels(cExpected, isLit);
            vExpected << cExpected;
        }
        QVERIFY2(iLit > 100, "too few particles to show anything");
        int iWrong = -1;
        const bool bShown = waitUntil(
            [&] {
                const QImage cShot = cDesk.grab().convertToFormat(QImage::Format_RGB32);
                for (iWrong = 0; iWrong < vDesk.size(); ++iWrong)
                    if (!vDesk.at(iWrong).isEmpty() && cShot.copy(vDesk.at(iWrong)) != vExpected.at(iWrong))
                        return false;
                return true;
            },
            30000, 500);
        QVERIFY2(bShown, qPrintable(QStringLiteral("desk %1: monitor %2 differs from the render (windows %3)")
                                        .arg(iDesk)
                                        .arg(iWrong)
                                        .arg(cHost.command("windows"))));
    }
    QCOMPARE(cDesk.xdotool({"key", "a"}), 0);
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
}

QTEST_GUILESS_MAIN(TestWinFullScreen)
#include "tst_win_fullscreen.moc"

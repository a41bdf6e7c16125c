// SPDX-License-Identifier: GPL-3.0-or-later
// "/s" with the Monitors setting on Xorg (dummy outputs on one RandR screen):
// what every monitor shows, pixel for pixel, against quelmar-render of the
// same seed and frame count; and a desk whose monitors come and go.

#include "pixels.h"
#include "programrun.h"
#include "renderedframe.h"
#include "wait.h"

#include <QtTest>
#include <memory>

namespace {

// The colour startDesk() paints on the root window, there spelled "#123456". The covers() checks
// are given this constant, so the two must change together.
const QRgb kBackground = qRgb(0x12, 0x34, 0x56);
const int kParticles = 3000;
// The seed and the frame count go to the saver through its environment and to renderedFrame() as
// arguments. The pictures can only match while both sides get the same values.
const unsigned kSeed = 7;
const int kFrames = 15;

// The frame quelmar-render makes of _cSize.
QImage rendered(const QSize& _cSize, const int& _iMode, const int& _iScale)
{
    return renderedFrame(_cSize, _iMode, _iScale, kParticles, kSeed, kFrames);
}

// The smallest rectangle around all monitors. It starts null, which united() ignores, so an empty
// list gives a null rectangle. Monitors of 640x480 at 0,0 and 400x300 at 640,0 give 1040x480.
QRect bounds(const QList<QRect>& _vMonitors)
{
    QRect cBounds;
    for (const QRect& cRect : _vMonitors)
        cBounds = cBounds.united(cRect);
    return cBounds;
}

// A desk of RandR monitors with the saver on it.
class CDeskRun : public CProgramRun
{
public:
    // DUMMY0 is the first monitor; the others are turned on as listed.
    // _iPrimary names the primary one.
    bool startDesk(const QList<QRect>& _vMonitors, const int& _iPrimary)
    {
        // The list must hold at least one monitor, since first() is called on it. Only that
        // monitor's size is passed on, so the desks here place it at 0,0.
        if (!isValid() || !server().startXorgRandr(_vMonitors.first().size(), QSize(2048, 1536)))
            return false;
        // Starts at 1 because DUMMY0 came up with the server. The output number equals the list
        // index, so _iPrimary can serve as both.
        for (int i = 1; i < _vMonitors.size(); ++i)
            if (!server().randrMonitor(i, _vMonitors.at(i).size(), _vMonitors.at(i).topLeft()))
                return false;
        server().run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#123456")});
        return server().xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY%1").arg(_iPrimary),
                                QStringLiteral("--primary")});
    }

    // The screen once it has held still for half a second with every
    // monitor covered; null when it never does.
    QImage settled(const QList<QRect>& _vMonitors)
    {
        QImage cLast;
        QImage cShot;
        const bool bStill = waitUntil(
            [&] {
                // Both images outlive a single poll. The first poll compares with a null image and
                // so cannot succeed; it takes two equal shots in a row, the later one covered.
                cLast = cShot;
                // QImage's == is false for images of different formats, so every shot is brought
                // to the same one first.
                cShot = server().grab().convertToFormat(QImage::Format_RGB32);
                for (const QRect& cRect : _vMonitors)
                    if (!covers(cShot.copy(cRect), kBackground))
                        return false;
                return cShot == cLast;
            },
            30000, 500);
        return bStill ? cShot : QImage();
    }

    // Whether every monitor is covered and, but the black ones, animating.
    bool animates(const QList<QRect>& _vMonitors, const QList<int>& _vBlack)
    {
        // All monitors must pass in the same pair of shots; if one fails, the next poll takes a
        // fresh pair, for up to 5 seconds.
        return waitUntil(
            [&] {
                const QImage cFirst = server().grab().convertToFormat(QImage::Format_RGB32);
                QTest::qWait(200);
                const QImage cSecond = server().grab().convertToFormat(QImage::Format_RGB32);
                for (int i = 0; i < _vMonitors.size(); ++i) {
                    const QImage cPart = cSecond.copy(_vMonitors.at(i));
                    if (!covers(cPart, kBackground))
                        return false;
                    const bool bBlack = countPixels(cPart, isLit) == 0;
                    // A monitor listed in _vBlack fails with a single lit pixel. Any other fails
                    // when it is wholly black or has not changed between the shots. With _vBlack
                    // {1}, monitor 1 must stay dark while monitor 0 moves.
                    if (_vBlack.contains(i) ? !bBlack : bBlack || cPart == cFirst.copy(_vMonitors.at(i)))
                        return false;
                }
                return true;
            },
            5000, 100);
    }
};

} // namespace

// pictures() compares a still picture with the renderer's, so it fixes seed and frame count.
// monitorsComeAndGo() sets neither and only asks which monitors are covered, moving or black while
// the desk changes under one running saver.
class TestMonitors : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void monitorsComeAndGo_data();
    void monitorsComeAndGo();
};

void TestMonitors::pictures_data()
{
    QTest::addColumn<QString>("monitors");
    QTest::addColumn<bool>("onLine"); // --monitors, else the settings file
    QTest::addColumn<QList<QRect>>("desk");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("scaleFactors"); // QT_SCREEN_SCALE_FACTORS
    const QRect cFirst(0, 0, 640, 480);
    // The desk's bounds are 1040x480. The second monitor must show the 400x300 part at 640,0 of
    // that one picture; the strip below it belongs to no monitor.
    QTest::newRow("span, two of different sizes")
        << "span" << false << QList<QRect>{cFirst, QRect(640, 0, 400, 300)} << 0 << 3 << QString();
    // Scale factors asked of Qt change no device pixel of the saver's.
    QTest::newRow("span, scale factors 2 and 1")
        << "span" << false << QList<QRect>{cFirst, QRect(640, 0, 400, 300)} << 0 << 0 << "2;1";
    // Here the bounds are 1040x720, and the third monitor shows the part at 200,480.
    QTest::newRow("span, three, one below, on the line")
        << "span" << true << QList<QRect>{cFirst, QRect(640, 100, 400, 300), QRect(200, 480, 320, 240)} << 1
        << 1 << QString();
    // Each monitor is compared with a render of its own size, so the small one must show a 320x240
    // picture and not a cut or shrunken 640x480 one.
    QTest::newRow("same, two equal and a smaller")
        << "same" << false << QList<QRect>{cFirst, QRect(640, 0, 640, 480), QRect(1280, 0, 320, 240)} << 0
        << 0 << QString();
    // Only monitor 1 may show particles, in a 400x300 render; monitors 0 and 2 must be black.
    QTest::newRow("main, the second primary")
        << "main" << true << QList<QRect>{cFirst, QRect(640, 0, 400, 300), QRect(1040, 0, 320, 240)} << 1 << 2
        << "1;1.5;2";
}

void TestMonitors::pictures()
{
    QFETCH(QString, monitors);
    QFETCH(bool, onLine);
    QFETCH(QList<QRect>, desk);
    QFETCH(int, primary);
    QFETCH(int, mode);
    QFETCH(QString, scaleFactors);
    const int iScale = 6;
    CDeskRun cRun;
    QVERIFY2(cRun.startDesk(desk, primary), qPrintable(cRun.error()));
    QVariantMap vSettings{{QStringLiteral("Particle"), kParticles},
                          {QStringLiteral("Mode"), mode},
                          {QStringLiteral("Scale"), iScale}};
    // With onLine the file leaves the setting out, so the expected layout can only come from the
    // command line.
    if (!onLine)
        vSettings.insert(QStringLiteral("Monitors"), monitors);
    QVERIFY(cRun.writeSettings(vSettings));
    QProcessEnvironment cEnvironment = cRun.environment();
    cEnvironment.insert(QStringLiteral("QUELMAR_SEED"), QString::number(kSeed));
    cEnvironment.insert(QStringLiteral("QUELMAR_FRAMES"), QString::number(kFrames));
    if (!scaleFactors.isEmpty())
        cEnvironment.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), scaleFactors);
    QStringList vLine{QStringLiteral("/s")};
    if (onLine)
        vLine << QStringLiteral("--monitors") << monitors;
    cRun.start(vLine, cEnvironment);

    const QImage cShot = cRun.settled(desk);
    QVERIFY2(!cShot.isNull(), "the saver's monitors never held still, covered");
    const QRect cBounds = bounds(desk);
    // Spanning needs one render for the whole desk, made once and cut up below. For the other
    // values this stays null and each monitor gets its own render.
    const QImage cDesk =
        monitors == QLatin1String("span") ? rendered(cBounds.size(), mode, iScale) : QImage();
    int iLit = 0;
    for (int i = 0; i < desk.size(); ++i) {
        const QRect cRect = desk.at(i);
        const QImage cShown = cShot.copy(cRect);
        QImage cExpected;
        // Moves the monitor from screen coordinates into those of the picture, whose origin is the
        // corner of the bounds.
        if (monitors == QLatin1String("span"))
            cExpected = cDesk.copy(cRect.translated(-cBounds.topLeft()));
        else if (monitors == QLatin1String("same") || i == primary)
            cExpected = rendered(cRect.size(), mode, iScale);
        // No expected picture means a monitor that must stay black: under "main", those that are
        // not primary.
        if (cExpected.isNull()) {
            QVERIFY2(countPixels(cShown, isLit) == 0,
                     qPrintable(QStringLiteral("monitor %1 is not black").arg(i)));
            continue;
        }
        iLit += countPixels(cExpected, isLit);
        QVERIFY2(cShown == cExpected,
                 qPrintable(QStringLiteral("monitor %1 differs from the render").arg(i)));
    }
    // Summed over all monitors, so that black matching black cannot pass for a correct picture.
    QVERIFY2(iLit > 100, "too few particles to show anything");
}

void TestMonitors::monitorsComeAndGo_data()
{
    QTest::addColumn<QString>("monitors");
    QTest::newRow("each") << "each";
    QTest::newRow("same") << "same";
    QTest::newRow("span") << "span";
    QTest::newRow("main") << "main";
}

void TestMonitors::monitorsComeAndGo()
{
    QFETCH(QString, monitors);
    const bool bMain = monitors == QLatin1String("main");
    const QRect cFirst(0, 0, 640, 480);
    const QRect cSecond(640, 0, 400, 300);
    CDeskRun cRun;
    QVERIFY2(cRun.startDesk({cFirst}, 0), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettings({{QStringLiteral("Particle"), 20000},
                                {QStringLiteral("Mode"), 1},
                                {QStringLiteral("Monitors"), monitors}}));
    QProcess* const pSaver = cRun.start({QStringLiteral("/s")});
    // The saver must be up and moving before the desk changes, so that each change below reaches a
    // running program.
    QVERIFY(cRun.animates({cFirst}, {}));

    // Added to the right.
    QVERIFY(cRun.server().randrMonitor(1, cSecond.size(), cSecond.topLeft()));
    // The new monitor is not primary yet, so under "main" it is the black one; the indices are
    // those of the list passed here.
    QVERIFY2(cRun.animates({cFirst, cSecond}, bMain ? QList<int>{1} : QList<int>{}), "after a monitor came");
    // The second made primary: for "main" the animation moves there.
    QVERIFY(cRun.server().xrandr(
        {QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--primary")}));
    QVERIFY2(cRun.animates({cFirst, cSecond}, bMain ? QList<int>{0} : QList<int>{}),
             "after the primary changed");
    // Moved below the first and made larger.
    const QRect cMoved(100, 480, 800, 600);
    QVERIFY(cRun.server().randrMonitor(1, cMoved.size(), cMoved.topLeft()));
    // The bounds go from 1040x480 to 900x1080, while the primary stays the second monitor.
    QVERIFY2(cRun.animates({cFirst, cMoved}, bMain ? QList<int>{0} : QList<int>{}), "after a monitor moved");
    // The first removed.
    QVERIFY(cRun.server().randrMonitor(0, QSize()));
    // The remaining monitor is the primary, so nothing may be black under any setting. The desk
    // now begins at 100,480 instead of the origin.
    QVERIFY2(cRun.animates({cMoved}, {}), "after a monitor went");
    // Checked before the key press, so that the exit below is the answer to the key and not an
    // earlier end.
    QCOMPARE(pSaver->state(), QProcess::Running);
    QVERIFY(cRun.server().xdotool({QStringLiteral("key"), QStringLiteral("a")}) == 0);
    QVERIFY(pSaver->waitForFinished(10000));
    QCOMPARE(pSaver->exitCode(), 0);
}

QTEST_MAIN(TestMonitors)
#include "tst_monitors.moc"

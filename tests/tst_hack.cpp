// SPDX-License-Identifier: GPL-3.0-or-later
// Hack mode against a real X server, without a daemon: the program draws into
// a window the test made (as XScreenSaver makes one), named by --window-id or
// XSCREENSAVER_WINDOW, fills it, follows its resizes, reads the settings file
// but writes nothing, and ends on SIGTERM with status 0. Bad command lines
// end with status 2 before anything is drawn. Hacks in windows side by side,
// as the daemon starts one per monitor, agree on the monitors setting.

#include "files.h"
#include "pixels.h"
#include "programrun.h"
#include "wait.h"

#include <QtTest>
#include <unistd.h>

namespace {

QString hex(const quint32& _iWindow)
{
    return QStringLiteral("0x") + QString::number(_iWindow, 16);
}

// The run of every case: 20,000 "Rotor" particles in "Red" in the settings
// file, an X server with a host window when a geometry is given, and words
// that stand for window ids in the hack's command line. With two monitors
// (Xorg, needs root) DUMMY0 and DUMMY1 show 640x480 each, side by side.
class CHackRun : public CProgramRun
{
public:
    explicit CHackRun(const QRect& _cHost = QRect(), const bool& _bTwoMonitors = false)
    {
        m_bValid = CProgramRun::isValid() &&
                   (_bTwoMonitors ? server().startXorgRandr(QSize(640, 480)) &&
                                        server().randrMonitor(1, QSize(640, 480), QPoint(640, 0))
                                  : server().startXvfb(QSize(640, 480))) &&
                   writeSettings({{QStringLiteral("Particle"), 20000},
                                  {QStringLiteral("Mode"), 3},
                                  {QStringLiteral("Scale"), 7}}) &&
                   windows().isValid();
        if (m_bValid && !_cHost.isNull()) {
            m_iHost = windows().createWindow(_cHost);
            m_vWords.insert(QStringLiteral("HOST"), QString::number(m_iHost));
            m_vWords.insert(QStringLiteral("HEX"), hex(m_iHost));
        }
    }

    bool isValid() const { return m_bValid; }
    // The host window; 0 without one.
    quint32 host() const { return m_iHost; }

    // Starts the programs without DISPLAY: the line must name the display.
    void unsetDisplay() { m_bNoDisplayVariable = true; }

    // Lets _sWord stand for _iWindow, in hexadecimal, in what start() is
    // given.
    void name(const QString& _sWord, const quint32& _iWindow) { m_vWords.insert(_sWord, hex(_iWindow)); }

    // A variable for the programs started from now on.
    void setVariable(const QString& _sName, const QString& _sValue) { m_vVariables.insert(_sName, _sValue); }

    // Starts the hack with _sVariable as XSCREENSAVER_WINDOW (unset when
    // null). In both, HOST stands for the host window's id, HEX for the same
    // in hexadecimal, and each word given to name() for its window.
    QProcess* start(QStringList _vArguments, const QString& _sVariable = QString())
    {
        for (QString& sArgument : _vArguments)
            sArgument = fill(sArgument);
        QProcessEnvironment cEnvironment = environment();
        cEnvironment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
        if (m_bNoDisplayVariable)
            cEnvironment.remove(QStringLiteral("DISPLAY"));
        if (!_sVariable.isNull())
            cEnvironment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), fill(_sVariable));
        for (auto it = m_vVariables.cbegin(); it != m_vVariables.cend(); ++it)
            cEnvironment.insert(it.key(), it.value());
        return CProgramRun::start(_vArguments, cEnvironment);
    }

    // The hack's window once it is a viewable child of _iHost covering it; 0
    // when that does not come about.
    quint32 waitCovering(const quint32& _iHost)
    {
        quint32 iChild = 0;
        (void)waitUntil(
            [&] {
                const QVector<quint32> vChildren = windows().children(_iHost);
                const QRect cHost = windows().geometry(_iHost);
                for (const quint32 iWindow : vChildren)
                    if (windows().isViewable(iWindow) &&
                        windows().geometry(iWindow) == QRect(QPoint(0, 0), cHost.size()))
                        iChild = iWindow;
                return iChild != 0;
            },
            20000);
        return iChild;
    }

    // The window's picture once it holds still with _fTest true for at least
    // _iPixels of it; null when that does not come about.
    QImage waitStill(const quint32& _iWindow, FPixelTest _fTest, const int& _iPixels)
    {
        QImage cLast, cImage;
        const bool bStill = waitUntil(
            [&] {
                cLast = cImage;
                cImage = server().grab(QString::number(_iWindow));
                return cImage == cLast && countPixels(cImage, _fTest) >= _iPixels;
            },
            30000, 300);
        return bStill ? cImage.convertToFormat(QImage::Format_RGB32) : QImage();
    }

    // The window's picture once _fTest holds for at least _iPixels of it.
    QImage waitPicture(const quint32& _iWindow, FPixelTest _fTest, const int& _iPixels = 1000)
    {
        QImage cImage;
        (void)waitUntil(
            [&] {
                cImage = server().grab(QString::number(_iWindow));
                return countPixels(cImage, _fTest) >= _iPixels;
            },
            20000);
        return cImage;
    }

private:
    QString fill(QString _sText) const
    {
        for (auto it = m_vWords.cbegin(); it != m_vWords.cend(); ++it)
            _sText.replace(it.key(), it.value());
        return _sText;
    }

    quint32 m_iHost = 0;
    QMap<QString, QString> m_vWords;
    QMap<QString, QString> m_vVariables;
    bool m_bValid = false;
    bool m_bNoDisplayVariable = false;
};

// SIGTERM, as the daemon sends it: the hack ends at once with status 0.
// Empty when it did, else what happened. At once is well under a second;
// the bound leaves room for a sanitizer build's exit on a loaded machine.
QString endOnSigterm(QProcess* _pProcess)
{
    _pProcess->terminate();
    return exitProblem(_pProcess, 0, 15000);
}

} // namespace

class TestHack : public QObject
{
    Q_OBJECT

private slots:
    void drawsIntoWindow_data();
    void drawsIntoWindow();
    void followsResizes();
    void rootWindow();
    void optionsOverrideSettings_data();
    void optionsOverrideSettings();
    void onlyTheGivenCountIsBuilt();
    void fps_data();
    void fps();
    void monitorsMain_data();
    void monitorsMain();
    void monitorsSeeded_data();
    void monitorsSeeded();
    void badLine_data();
    void badLine();
    void windowIdForms_data();
    void windowIdForms();
    void displayOption_data();
    void displayOption();
    void helpAndVersion_data();
    void helpAndVersion();
};

void TestHack::drawsIntoWindow_data()
{
    // "HOST" and "HEX" stand for the test window's id in decimal and hexadecimal.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment"); // XSCREENSAVER_WINDOW; null: unset
    QTest::newRow("--window-id decimal") << QStringList{"--window-id", "HOST"} << QString();
    QTest::newRow("--window-id hex") << QStringList{"--window-id", "HEX"} << QString();
    QTest::newRow("-window-id hex") << QStringList{"-window-id", "HEX"} << QString();
    QTest::newRow("--root, variable decimal") << QStringList{"--root"} << QStringLiteral("HOST");
    QTest::newRow("-root, variable hex") << QStringList{"-root"} << QStringLiteral("HEX");
    // A settings preview adds its window to the daemon's command line.
    QTest::newRow("--root and --window-id")
        << QStringList{"--root", "--window-id", "HEX"} << QStringLiteral("nothing");
}

void TestHack::drawsIntoWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    CHackRun cRun(QRect(40, 30, 400, 300));
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.host();
    QProcess* pHack = cRun.start(arguments, environment);

    const quint32 iChild = cRun.waitCovering(iHost);
    QVERIFY2(iChild != 0, pHack->readAllStandardError().constData());
    QCOMPARE(cRun.windows().pid(iChild), pHack->processId());
    // The settings file's "Red" fills the whole window: no white of the host left.
    const QImage cFirst = cRun.waitPicture(iHost, isRed);
    QVERIFY2(countPixels(cFirst, isRed) >= 1000, "no particles in the window");
    QCOMPARE(countPixels(cFirst, isWhite), 0);
    QVERIFY(waitUntil([&] { return cRun.server().grab(QString::number(iHost)) != cFirst; }, 5000));

    QCOMPARE(endOnSigterm(pHack), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::followsResizes()
{
    CHackRun cRun(QRect(0, 0, 300, 200));
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.host();
    QProcess* pHack = cRun.start({"--window-id", "HOST", "--scale", "green"});
    QVERIFY(cRun.waitCovering(iHost) != 0);

    // Larger (the host's white would show beside a window that stayed), then
    // smaller (a window that stayed would reach beyond the host).
    for (const QSize& cSize : {QSize(600, 440), QSize(250, 150)}) {
        cRun.windows().resize(iHost, cSize);
        QVERIFY2(cRun.waitCovering(iHost) != 0,
                 qPrintable(QStringLiteral("not %1x%2").arg(cSize.width()).arg(cSize.height())));
        QImage cImage;
        QVERIFY(waitUntil(
            [&] {
                cImage = cRun.server().grab(QString::number(iHost));
                return cImage.size() == cSize && countPixels(cImage, isWhite) == 0 &&
                       countPixels(cImage, isGreen) >= 500;
            },
            20000));
    }
    QCOMPARE(endOnSigterm(pHack), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::rootWindow()
{
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    QProcess* pHack = cRun.start({"--root", "--scale", "green"});
    const quint32 iChild = cRun.waitCovering(cRun.windows().root());
    QVERIFY2(iChild != 0, pHack->readAllStandardError().constData());
    QCOMPARE(cRun.windows().pid(iChild), pHack->processId());
    QVERIFY(countPixels(cRun.waitPicture(cRun.windows().root(), isGreen), isGreen) >= 1000);
    QCOMPARE(endOnSigterm(pHack), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::optionsOverrideSettings_data()
{
    // The settings file says 20,000 "Rotor" particles in "Red".
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("green");
    QTest::newRow("file") << QStringList() << false;
    QTest::newRow("--scale name") << QStringList{"--scale", "GREEN"} << true;
    QTest::newRow("--scale index") << QStringList{"--scale", "3"} << true;
    QTest::newRow("--scale=") << QStringList{"--scale=green"} << true;
    QTest::newRow("every option") << QStringList{"--particles", "5000",   "--mode",
                                                 "fountain",    "-scale", "Green"}
                                  << true;
}

void TestHack::optionsOverrideSettings()
{
    QFETCH(QStringList, options);
    QFETCH(bool, green);
    CHackRun cRun(QRect(0, 0, 320, 240));
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.host();
    QProcess* pHack = cRun.start(QStringList{"--window-id", "HOST"} + options);
    QVERIFY(cRun.waitCovering(iHost) != 0);
    const QImage cImage = cRun.waitPicture(iHost, green ? isGreen : isRed, 200);
    QVERIFY(countPixels(cImage, green ? isGreen : isRed) >= 200);
    QCOMPARE(countPixels(cImage, green ? isRed : isGreen), 0);
    QCOMPARE(endOnSigterm(pHack), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::onlyTheGivenCountIsBuilt()
{
    // The file asks for the most particles there are, about 800 MB of them;
    // the line for 2000. The hack's peak memory shows which it built.
    CHackRun cRun(QRect(0, 0, 320, 240));
    QVERIFY(cRun.isValid());
    QVERIFY(cRun.writeSettings({{QStringLiteral("Particle"), 10000000}}));
    const quint32 iHost = cRun.host();
    QProcess* pHack = cRun.start({"--window-id", "HOST", "--particles", "2000", "--scale", "green"});
    QVERIFY(cRun.waitCovering(iHost) != 0);
    QVERIFY(countPixels(cRun.waitPicture(iHost, isGreen, 200), isGreen) >= 200);
    QFile cStatus(QStringLiteral("/proc/%1/status").arg(pHack->processId()));
    QVERIFY(cStatus.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch cPeak = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB"))
                                              .match(QString::fromLatin1(cStatus.readAll()));
    QVERIFY(cPeak.hasMatch());
    QVERIFY2(cPeak.captured(1).toLongLong() < 400 * 1024, qPrintable(cPeak.captured(0)));
    QCOMPARE(endOnSigterm(pHack), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::fps_data()
{
    QTest::addColumn<bool>("fps");
    QTest::newRow("--fps") << true;
    QTest::newRow("without") << false;
}

void TestHack::fps()
{
    QFETCH(bool, fps);
    CHackRun cRun(QRect(0, 0, 400, 300));
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.host();
    // Green particles, white text: the text alone is white.
    QStringList vArguments = {"--window-id", "HOST", "--scale", "green", "--particles", "2000"};
    if (fps)
        vArguments << "--fps";
    QProcess* pHack = cRun.start(vArguments);
    QVERIFY(cRun.waitCovering(iHost) != 0);
    cRun.waitPicture(iHost, isGreen, 100);
    // The first figures come after a whole second of frames.
    const QRect cCorner(0, 200, 200, 100);
    const bool bText = waitUntil(
        [&] { return countPixels(cRun.server().grab(QString::number(iHost)), isWhite, cCorner) >= 20; },
        fps ? 20000 : 3000);
    QCOMPARE(bText, fps);
    if (fps) {
        // The figures sit on a dark band: behind them no particle shows
        // brighter than the band lets through.
        const QImage cShot = cRun.server().grab(QString::number(iHost));
        QRect cText;
        for (int y = cCorner.top(); y <= cCorner.bottom(); ++y)
            for (int x = cCorner.left(); x <= cCorner.right(); ++x)
                if (isWhite(cShot.pixel(x, y)))
                    cText |= QRect(x, y, 1, 1);
        QVERIFY(!cText.isEmpty());
        QCOMPARE(
            countPixels(
                cShot, [](const QRgb& _iPixel) { return isGreen(_iPixel) && qGreen(_iPixel) > 100; }, cText),
            0);
    }
    QCOMPARE(endOnSigterm(pHack), QString());
}

void TestHack::monitorsMain_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("file");   // Monitors=main in the settings file
    QTest::addColumn<int>("primary"); // DUMMY0 on the left, DUMMY1 on the right
    QTest::newRow("--monitors main, the right one primary")
        << QStringList{"--monitors", "main"} << false << 1;
    QTest::newRow("the file's main, the left one primary") << QStringList() << true << 0;
}

// One hack per monitor, each in a window over its monitor: the one on the
// primary monitor animates, the other stays black.
void TestHack::monitorsMain()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, file);
    QFETCH(int, primary);
    if (::geteuid() != 0)
        QSKIP("Xorg with the dummy driver needs root");
    CHackRun cRun(QRect(), true);
    QVERIFY2(cRun.isValid(), qPrintable(cRun.server().log().right(2000)));
    QVERIFY(cRun.server().xrandr({"--output", QStringLiteral("DUMMY%1").arg(primary), "--primary"}));
    if (file)
        QVERIFY(cRun.writeSettings({{QStringLiteral("Monitors"), QStringLiteral("main")}}));
    const quint32 vWindows[2] = {cRun.windows().createWindow(QRect(0, 0, 640, 480)),
                                 cRun.windows().createWindow(QRect(640, 0, 640, 480))};
    cRun.name(QStringLiteral("LEFT"), vWindows[0]);
    cRun.name(QStringLiteral("RIGHT"), vWindows[1]);
    QProcess* pLeft = cRun.start(QStringList{"--window-id", "LEFT", "--scale", "green"} + arguments);
    QProcess* pRight = cRun.start(QStringList{"--window-id", "RIGHT", "--scale", "green"} + arguments);
    QVERIFY(cRun.waitCovering(vWindows[0]) != 0 && cRun.waitCovering(vWindows[1]) != 0);
    const quint32 iMain = vWindows[primary], iOther = vWindows[1 - primary];
    // Black over the host's white, while the main one animates, and after.
    QVERIFY(waitUntil([&] { return countPixels(cRun.server().grab(QString::number(iOther)), isLit) == 0; }));
    const QImage cFirst = cRun.waitPicture(iMain, isGreen);
    QVERIFY(countPixels(cFirst, isGreen) >= 1000);
    QVERIFY(waitUntil([&] { return cRun.server().grab(QString::number(iMain)) != cFirst; }, 5000));
    QCOMPARE(countPixels(cRun.server().grab(QString::number(iOther)), isLit), 0);
    QCOMPARE(endOnSigterm(pLeft), QString());
    QCOMPARE(endOnSigterm(pRight), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::monitorsSeeded_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("status"); // the daemon's record on the root window
    // Two monitors of 640x480 side by side (Xorg), each window over one;
    // else two windows of 320x240 on one screen (Xvfb).
    QTest::addColumn<bool>("desk");
    QTest::addColumn<bool>("seeded");
    QTest::newRow("same") << QStringList{"--monitors", "same"} << true << false << true;
    // Without the record there is no seed to share: each its own.
    QTest::newRow("same without the daemon's record")
        << QStringList{"--monitors", "same"} << false << false << false;
    QTest::newRow("each") << QStringList() << true << false << false;
    QTest::newRow("span") << QStringList{"--monitors", "span"} << true << true << true;
    QTest::newRow("span without the daemon's record")
        << QStringList{"--monitors", "span"} << false << true << false;
}

// Two hacks, one per window as the daemon starts them, held after 30
// frames. Seeded, each shows its part of the still quelmar-render makes
// from the daemon's blanking time as the seed, pixel for pixel: with "same"
// all of a window-sized still, with "span" its window's part of the desk's.
// Otherwise the two animate apart.
void TestHack::monitorsSeeded()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, status);
    QFETCH(bool, desk);
    QFETCH(bool, seeded);
    if (desk && ::geteuid() != 0)
        QSKIP("Xorg with the dummy driver needs root");
    CHackRun cRun(QRect(), desk);
    QVERIFY(cRun.isValid());
    // Blanked (1) at that time, no hack chosen on either screen.
    const quint32 iTime = 1734500000u;
    if (status)
        cRun.windows().setRootIntegers("_SCREENSAVER_STATUS", {1u, iTime, 0u, 0u});
    const QRect vRects[2] = {desk ? QRect(0, 0, 640, 480) : QRect(0, 0, 320, 240),
                             desk ? QRect(640, 0, 640, 480) : QRect(320, 240, 320, 240)};
    const quint32 vWindows[2] = {cRun.windows().createWindow(vRects[0]),
                                 cRun.windows().createWindow(vRects[1])};
    cRun.name(QStringLiteral("ONE"), vWindows[0]);
    cRun.name(QStringLiteral("TWO"), vWindows[1]);
    cRun.setVariable(QStringLiteral("QUELMAR_FRAMES"), QStringLiteral("30"));
    const QStringList vCommon = {"--particles", "2000", "--scale", "green"};
    // Unseeded, a hack seeds from the time of day in milliseconds: two
    // started together may share one, and then their animation. The second
    // starts once the first has drawn.
    QProcess* pOne = cRun.start(QStringList{"--window-id", "ONE"} + vCommon + arguments);
    QVERIFY(cRun.waitCovering(vWindows[0]) != 0);
    QProcess* pTwo = cRun.start(QStringList{"--window-id", "TWO"} + vCommon + arguments);
    QVERIFY(cRun.waitCovering(vWindows[1]) != 0);
    // Few particles over a desk's frame: some windows see few of them.
    const QImage vShots[2] = {cRun.waitStill(vWindows[0], isGreen, 20),
                              cRun.waitStill(vWindows[1], isGreen, 20)};
    QVERIFY(!vShots[0].isNull() && !vShots[1].isNull());
    if (seeded) {
        QTemporaryDir cDir;
        const QString sStill = cDir.filePath(QStringLiteral("still.png"));
        QStringList vRender =
            desk ? QStringList{"--desk", "640x480+0+0,640x480+640+0"} : QStringList{"--size", "320x240"};
        const QString sSeed = QString::number(iTime);
        vRender += QStringList{"--mode", "rotor", "--seed", sSeed, "--frames", "30", "--threads", "1"};
        vRender += QStringList{"--out", sStill};
        vRender += vCommon;
        QCOMPARE(cRun.server().run(QStringLiteral(QUELMAR_RENDER), vRender), 0);
        const QImage cStill = QImage(sStill).convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(cStill.copy(desk ? vRects[i] : QRect(QPoint(0, 0), vRects[i].size())) == vShots[i],
                     qPrintable(QString::number(i)));
    } else {
        QVERIFY(vShots[0] != vShots[1]);
    }
    QCOMPARE(endOnSigterm(pOne), QString());
    QCOMPARE(endOnSigterm(pTwo), QString());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::badLine_data()
{
    // "HOST" stands for a window that exists; "GONE" for one that is gone.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment"); // XSCREENSAVER_WINDOW; null: unset
    const QString sNone;
    QTest::newRow("particles -1") << QStringList{"--window-id", "HOST", "--particles", "-1"} << sNone;
    QTest::newRow("particles too many")
        << QStringList{"--window-id", "HOST", "--particles", "10000001"} << sNone;
    QTest::newRow("particles text") << QStringList{"--window-id", "HOST", "--particles", "many"} << sNone;
    QTest::newRow("particles missing") << QStringList{"--window-id", "HOST", "--particles"} << sNone;
    QTest::newRow("mode 4") << QStringList{"--window-id", "HOST", "--mode", "4"} << sNone;
    QTest::newRow("mode name") << QStringList{"--window-id", "HOST", "--mode", "spiral"} << sNone;
    QTest::newRow("scale 12") << QStringList{"--window-id", "HOST", "--scale", "12"} << sNone;
    QTest::newRow("scale -1") << QStringList{"--window-id", "HOST", "--scale", "-1"} << sNone;
    QTest::newRow("scale name") << QStringList{"--window-id", "HOST", "--scale", "purple"} << sNone;
    QTest::newRow("window text") << QStringList{"--window-id", "window"} << sNone;
    QTest::newRow("window 0") << QStringList{"--window-id", "0"} << sNone;
    QTest::newRow("window 0x") << QStringList{"--window-id", "0x"} << sNone;
    QTest::newRow("window gone") << QStringList{"--window-id", "GONE"} << sNone;
    QTest::newRow("window input-only") << QStringList{"--window-id", "INPUTONLY"} << sNone;
    QTest::newRow("variable input-only") << QStringList{"--root"} << QStringLiteral("INPUTONLY");
    QTest::newRow("variable text") << QStringList{"--root"} << QStringLiteral("screen");
    QTest::newRow("variable gone") << QStringList{"--root"} << QStringLiteral("GONE");
    QTest::newRow("twice") << QStringList{"--window-id", "HOST", "--fps", "-fps"} << sNone;
    QTest::newRow("unknown") << QStringList{"--window-id", "HOST", "--speed", "3"} << sNone;
    QTest::newRow("with /s") << QStringList{"/s", "--root"} << sNone;
    QTest::newRow("no window") << QStringList{"--particles", "5000"} << sNone;
    QTest::newRow("fps alone") << QStringList{"--fps"} << sNone;
    // The hack needs Qt's X11 platform to reach the window.
    QTest::newRow("platform offscreen") << QStringList{"--root", "-platform", "offscreen"} << sNone;
    QTest::newRow("platform= offscreen")
        << QStringList{"--window-id", "HOST", "--platform=offscreen"} << sNone;
}

void TestHack::badLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    CHackRun cRun(QRect(0, 0, 200, 100));
    QVERIFY(cRun.isValid());
    const quint32 iGone = cRun.windows().createWindow(QRect(0, 0, 10, 10));
    cRun.windows().destroyWindow(iGone);
    cRun.name(QStringLiteral("GONE"), iGone);
    cRun.name(QStringLiteral("INPUTONLY"), cRun.windows().createInputOnlyWindow(QRect(0, 0, 10, 10)));
    QProcess* pHack = cRun.start(arguments, environment);
    QCOMPARE(exitProblem(pHack, 2, 20000), QString());
    const QByteArray cError = pHack->readAllStandardError();
    // One line: the reason, and nothing from Qt.
    QVERIFY2(cError.startsWith("quelmar: ") && cError.count('\n') == 1, cError.constData());
    QVERIFY(pHack->readAllStandardOutput().isEmpty());
    QVERIFY(cRun.windows().children(cRun.host()).isEmpty());
    QCOMPARE(cRun.changes(), QString());
}

void TestHack::windowIdForms_data()
{
    // One grammar for the three ways a window is named. In the forms, DEC
    // stands for the host window's id in decimal, HEX for its hexadecimal
    // digits (in capitals for CAP, eight of them for HEX8), GONE for a window
    // that is gone, OVER32 for the host's id plus 2^32 in decimal, XTOP for
    // its hexadecimal digits with bit 29 set. (An empty XSCREENSAVER_WINDOW
    // means "unset", so the empty form is left out.) An id is 32 bits; X
    // keeps the top three zero, so one with any of them set names no window,
    // and none is cut down to the host's.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("verdict"); // "draws", or the reason in the message
    const QString sDraws = QStringLiteral("draws");
    const QString sNoId = QStringLiteral("not a window id");
    const QString sNoWindow = QStringLiteral("no such window");
    QTest::newRow("decimal") << QStringLiteral("DEC") << sDraws;
    QTest::newRow("hexadecimal") << QStringLiteral("0xHEX") << sDraws;
    QTest::newRow("0X and capitals") << QStringLiteral("0XCAP") << sDraws;
    QTest::newRow("spaces around") << QStringLiteral(" DEC ") << sDraws;
    QTest::newRow("plus") << QStringLiteral("+DEC") << sDraws;
    QTest::newRow("leading zeros") << QStringLiteral("00DEC") << sDraws;
    QTest::newRow("minus: a signed handle") << QStringLiteral("-DEC") << sNoWindow;
    QTest::newRow("gone") << QStringLiteral("GONE") << sNoWindow;
    QTest::newRow("zero") << QStringLiteral("0") << sNoId;
    QTest::newRow("bare 0x") << QStringLiteral("0x") << sNoId;
    QTest::newRow("signed hexadecimal") << QStringLiteral("+0xHEX") << sNoId;
    QTest::newRow("beyond 32 bits") << QStringLiteral("4294967296") << sNoId;
    QTest::newRow("one") << QStringLiteral("1") << sNoWindow;
    QTest::newRow("highest signed") << QStringLiteral("0x7fffffff") << sNoWindow;
    QTest::newRow("top bit") << QStringLiteral("0x80000000") << sNoWindow;
    QTest::newRow("all 32 bits") << QStringLiteral("0xffffffff") << sNoWindow;
    QTest::newRow("33 bits") << QStringLiteral("0x100000000") << sNoId;
    QTest::newRow("bit 32 over the host") << QStringLiteral("0x1HEX8") << sNoId;
    QTest::newRow("2^32 over the host, decimal") << QStringLiteral("OVER32") << sNoId;
    QTest::newRow("bit 29 over the host") << QStringLiteral("0xXTOP") << sNoWindow;
    QTest::newRow("space inside") << QStringLiteral("DEC 1") << sNoId;
    QTest::newRow("word") << QStringLiteral("window") << sNoId;
    QTest::newRow("100 kB") << QString(100000, QLatin1Char('1')) << sNoId;
}

void TestHack::windowIdForms()
{
    QFETCH(QString, form);
    QFETCH(QString, verdict);
    CHackRun cRun(QRect(0, 0, 200, 100));
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.host();
    const quint32 iGone = cRun.windows().createWindow(QRect(0, 0, 10, 10));
    cRun.windows().destroyWindow(iGone);
    form.replace(QStringLiteral("GONE"), QString::number(iGone))
        .replace(QStringLiteral("HEX8"), QStringLiteral("%1").arg(iHost, 8, 16, QLatin1Char('0')))
        .replace(QStringLiteral("OVER32"), QString::number(iHost + (Q_UINT64_C(1) << 32)))
        .replace(QStringLiteral("XTOP"), QString::number(iHost | 0x20000000u, 16))
        .replace(QStringLiteral("DEC"), QString::number(iHost))
        .replace(QStringLiteral("HEX"), QString::number(iHost, 16))
        .replace(QStringLiteral("CAP"), QString::number(iHost, 16).toUpper());

    const QList<QPair<QString, QPair<QStringList, QString>>> vWays = {
        {QStringLiteral("/p"), {{QStringLiteral("/p"), form}, QString()}},
        {QStringLiteral("--window-id"), {{QStringLiteral("--window-id"), form}, QString()}},
        {QStringLiteral("XSCREENSAVER_WINDOW"), {{QStringLiteral("--root")}, form}},
    };
    for (const auto& cWay : vWays) {
        const QByteArray cWay8 = cWay.first.toLatin1();
        QProcess* pProgram = cRun.start(cWay.second.first, cWay.second.second);
        if (verdict == QLatin1String("draws")) {
            QVERIFY2(cRun.waitCovering(iHost) != 0,
                     (cWay8 + ": " + pProgram->readAllStandardError()).constData());
            QCOMPARE(endOnSigterm(pProgram), QString());
            // Its window goes with it before the next one comes.
            QVERIFY(waitUntil([&] { return cRun.windows().children(iHost).isEmpty(); }, 10000));
            continue;
        }
        QCOMPARE(exitProblem(pProgram, 2, 20000), QString());
        const QByteArray cError = pProgram->readAllStandardError();
        // One short line with the reason: a long form is cut.
        QVERIFY2(cError.startsWith("quelmar: ") && cError.count('\n') == 1 && cError.size() < 200,
                 (cWay8 + ": " + cError.left(300)).constData());
        QVERIFY2(cError.contains(verdict.toLatin1()), (cWay8 + ": " + cError).constData());
        QVERIFY(cRun.windows().children(iHost).isEmpty());
    }
}

void TestHack::displayOption_data()
{
    // Qt's own option in every form: the hack draws on the display named,
    // with DISPLAY unset ("DISPLAY" stands for the server's name).
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--display=") << QStringList{"--display=DISPLAY"};
    QTest::newRow("-display=") << QStringList{"-display=DISPLAY"};
    QTest::newRow("--display") << QStringList{"--display", "DISPLAY"};
    QTest::newRow("-display") << QStringList{"-display", "DISPLAY"};
}

void TestHack::displayOption()
{
    QFETCH(QStringList, arguments);
    CHackRun cRun(QRect(0, 0, 200, 100));
    QVERIFY(cRun.isValid());
    cRun.unsetDisplay();
    arguments.replaceInStrings(QStringLiteral("DISPLAY"), cRun.server().display());
    QProcess* pHack = cRun.start(QStringList{"--window-id", "HOST"} + arguments);
    QVERIFY2(cRun.waitCovering(cRun.host()) != 0, pHack->readAllStandardError().constData());
    QCOMPARE(endOnSigterm(pHack), QString());
}

void TestHack::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("quelmar " QUELMAR_VERSION "\n");
    QTest::newRow("-version") << QStringList{"-version"} << QStringLiteral("quelmar " QUELMAR_VERSION "\n");
    QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("--window-id ID");
    // Help wins over whatever else the line holds.
    QTest::newRow("--help first") << QStringList{"--help", "--root"} << QStringLiteral("--window-id ID");
}

void TestHack::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    // No display at all: neither needs one.
    QProcess cProcess;
    cProcess.setProcessEnvironment(environmentWithoutDisplay());
    cProcess.start(cCopy.path(), arguments);
    QCOMPARE(exitProblem(&cProcess, 0, 20000), QString());
    const QString sOutput = QString::fromLocal8Bit(cProcess.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        QCOMPARE(sOutput, output);
    else
        QVERIFY2(sOutput.contains(output), qPrintable(sOutput));
    QCOMPARE(entries(cCopy.dir()), QStringList{QStringLiteral("quelmar")});
}

QTEST_GUILESS_MAIN(TestHack)
#include "tst_hack.moc"

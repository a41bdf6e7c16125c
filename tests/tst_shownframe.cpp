// SPDX-License-Identifier: GPL-3.0-or-later
// The frame drawn straight into a window's backing store shows the pixels
// the copy through the widget's image shows: both are compared, on a real X
// server (Xvfb, with shared memory), with a system of the same seed stepped
// beside the window into an image of its own. The test runs itself on the
// server as a window process ("--window direct|copy MODE [WIDTH HEIGHT
// PARTICLES]"). Where the frame is drawn directly, only the tiles it changed
// are copied to the screen; what the server shows must still be the frame.

#include "framebeside.h"
#include "xserver.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>
#include <cstdio>
#include <cstring>

namespace {

const QSize kWindow(320, 240);
const int kParticles = 3000; // few beside the pixels: the fill clears one by one
const int kFrames = 40;

// The window process: shows the animation, steps the reference beside it on
// a random sequence of its own, stops after kFrames frames with particles
// and compares the window's pixels on the server with the reference's
// image. Prints what it found; 0 when they match. With _bChild a child
// widget that paints nothing shows in the window.
int runWindow(int _iArgc, char** _pArgv, const bool& _bDirect, const bool& _bChild, const int& _iMode,
              const QSize& _cSize, const int& _iParticles)
{
    QApplication cApplication(_iArgc, _pArgv);
    CFrameBeside::CWindow cWindow;
    cWindow.setDrawDirect(_bDirect);
    if (_bChild)
        (new QWidget(&cWindow))->setGeometry(10, 10, 20, 20);
    cWindow.setThreads(1);
    cWindow.setGeometry(QRect(QPoint(0, 0), _cSize));
    cWindow.show();
    if (!QTest::qWaitForWindowExposed(&cWindow, 20000) || cWindow.size() != _cSize) {
        std::printf("window not shown at %dx%d\n", _cSize.width(), _cSize.height());
        return 1;
    }
    CFrameBeside cBeside(cWindow, _iMode, _iParticles, kFrames);
    if (!cBeside.wait()) {
        std::printf("only %d frames\n", cBeside.frames());
        return 1;
    }
    QTest::qWait(200); // the copy's paint, when there is one
    const QImage cShown =
        cWindow.screen()->grabWindow(cWindow.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage cExpected = cBeside.frame().convertToFormat(QImage::Format_RGB32);
    std::printf("direct %d\n", cWindow.drewDirect() ? 1 : 0);
    if (cShown.size() != cExpected.size()) {
        std::printf("shown %dx%d\n", cShown.width(), cShown.height());
        return 1;
    }
    int iDiffer = 0;
    int iLit = 0;
    for (int y = 0; y < _cSize.height(); ++y)
        for (int x = 0; x < _cSize.width(); ++x) {
            iDiffer += cShown.pixel(x, y) != cExpected.pixel(x, y);
            iLit += cExpected.pixel(x, y) != 0xFF000000u;
        }
    std::printf("lit %d\ndiffer %d\npartial %d\n", iLit, iDiffer, cBeside.partial());
    return iDiffer == 0 && iLit > 0 ? 0 : 1;
}

} // namespace

class TestShownFrame : public QObject
{
    Q_OBJECT

private slots:
    void shownAsComputed_data();
    void shownAsComputed();
    void changedTilesShown_data();
    void changedTilesShown();
};

void TestShownFrame::shownAsComputed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("direct");
    QTest::newRow("direct, Rotor") << "direct" << 3 << true;
    QTest::newRow("direct, Fountain") << "direct" << 1 << true;
    QTest::newRow("copy, Rotor") << "copy" << 3 << false;
    // The frame would cover a child widget: the copy paints it.
    QTest::newRow("a child shows") << "child" << 3 << false;
    // QUELMAR_NO_DIRECT below turns the direct path off for the process.
    QTest::newRow("direct asked, turned off") << "off" << 3 << false;
}

void TestShownFrame::shownAsComputed()
{
    QFETCH(QString, path);
    QFETCH(int, mode);
    QFETCH(bool, direct);
    CXServer cServer;
    QVERIFY2(cServer.startXvfb(QSize(640, 480)), qPrintable(cServer.log()));
    QProcess cWindow;
    QProcessEnvironment cEnvironment = cServer.environment();
    if (path == QLatin1String("off"))
        cEnvironment.insert(QStringLiteral("QUELMAR_NO_DIRECT"), QStringLiteral("1"));
    cWindow.setProcessEnvironment(cEnvironment);
    cWindow.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--window"), path == QLatin1String("off") ? QStringLiteral("direct") : path,
                   QString::number(mode)});
    QVERIFY(cWindow.waitForFinished(120000));
    const QString sOut = QString::fromLocal8Bit(cWindow.readAllStandardOutput());
    const QString sAll = sOut + QString::fromLocal8Bit(cWindow.readAllStandardError());
    QVERIFY2(cWindow.exitStatus() == QProcess::NormalExit && cWindow.exitCode() == 0, qPrintable(sAll));
    QVERIFY2(sOut.contains(QStringLiteral("direct %1\n").arg(direct ? 1 : 0)), qPrintable(sAll));
}

void TestShownFrame::changedTilesShown_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("particles");
    QTest::addColumn<bool>("partial");

    // Few particles: most frames change a small part of the window.
    QTest::newRow("1920x1080, few") << QSize(1920, 1080) << 400 << true;
    QTest::newRow("3840x2160, few") << QSize(3840, 2160) << 1500 << true;
    // As many as the defaults: nearly every tile changes, the whole goes.
    QTest::newRow("1920x1080, defaults") << QSize(1920, 1080) << 100000 << false;
}

// After many frames of which each copied only its changed tiles to the
// screen, the server shows exactly the frame: nothing changed was missed.
void TestShownFrame::changedTilesShown()
{
    QFETCH(QSize, size);
    QFETCH(int, particles);
    QFETCH(bool, partial);
    CXServer cServer;
    QVERIFY2(cServer.startXorgDummy(1, size), qPrintable(cServer.log()));
    QProcess cWindow;
    cWindow.setProcessEnvironment(cServer.environment());
    cWindow.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--window"), QStringLiteral("direct"), QStringLiteral("3"),
                   QString::number(size.width()), QString::number(size.height()),
                   QString::number(particles)});
    QVERIFY(cWindow.waitForFinished(180000));
    const QString sOut = QString::fromLocal8Bit(cWindow.readAllStandardOutput());
    const QString sAll = sOut + QString::fromLocal8Bit(cWindow.readAllStandardError());
    QVERIFY2(cWindow.exitStatus() == QProcess::NormalExit && cWindow.exitCode() == 0, qPrintable(sAll));
    QVERIFY2(sOut.contains(QStringLiteral("direct 1\n")), qPrintable(sAll));
    // The frames after the first few changed part of the window only.
    const QRegularExpressionMatch cPartial = QRegularExpression(QStringLiteral("partial (\\d+)")).match(sOut);
    QVERIFY2(cPartial.hasMatch(), qPrintable(sAll));
    const int iPartial = cPartial.captured(1).toInt();
    QVERIFY2(partial ? iPartial >= kFrames / 2 : iPartial == 0, qPrintable(sAll));
}

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 7) && std::strcmp(argv[1], "--window") == 0)
        return runWindow(argc, argv, std::strcmp(argv[2], "copy") != 0, std::strcmp(argv[2], "child") == 0,
                         std::atoi(argv[3]),
                         argc == 7 ? QSize(std::atoi(argv[4]), std::atoi(argv[5])) : kWindow,
                         argc == 7 ? std::atoi(argv[6]) : kParticles);
    QCoreApplication cApplication(argc, argv);
    TestShownFrame cTest;
    return QTest::qExec(&cTest, argc, argv);
}
#include "tst_shownframe.moc"

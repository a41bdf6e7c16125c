// SPDX-License-Identifier: GPL-3.0-or-later
// The saver never keeps the machine awake. On X11 the server's idle time
// (the screen-saver extension's, read by xprintidle) keeps growing while the
// program runs in each of its X modes: nothing of ours fakes input or resets
// the server's screen saver, and its timeout stays as the user set it. On
// sway the idle daemon's timeouts fire while the saver covers the outputs:
// it holds no idle inhibitor. (The Windows build's imports are checked by
// tests/win/wakecalls.sh.)

#include "pixels.h"
#include "programrun.h"
#include "wait.h"
#include "waylandsession.h"

#include <QElapsedTimer>
#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

// Generous bounds for a loaded machine; a healthy run needs a fraction.
const int kStartMs = 20000;
// The idle time is read this often, this many times, while the program runs.
const int kStepMs = 500;
const int kSteps = 8;

QVariantMap settings()
{
    return {{QStringLiteral("Particle"), 20000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}};
}

// The server's idle time in ms; -1 when it cannot be read.
qint64 idleMs(const CXServer& _cServer)
{
    QByteArray cOutput;
    if (_cServer.run(QStringLiteral("xprintidle"), {}, &cOutput) != 0)
        return -1;
    bool bNumber = false;
    const qint64 iIdle = cOutput.trimmed().toLongLong(&bNumber);
    return bNumber ? iIdle : -1;
}

// The server's own screen-saver settings ("timeout: 600 cycle: 600").
QString screenSaverSettings(const CXServer& _cServer)
{
    QByteArray cOutput;
    _cServer.run(QStringLiteral("xset"), {QStringLiteral("q")}, &cOutput);
    for (const QByteArray& cLine : cOutput.split('\n'))
        if (cLine.contains("timeout:"))
            return QString::fromLatin1(cLine.simplified());
    return QString();
}

// Empty when the process ends on SIGTERM with status 0; else what it did.
QString stopProblem(QProcess* _pProcess)
{
    ::kill(static_cast<pid_t>(_pProcess->processId()), SIGTERM);
    const QString sProblem = exitProblem(_pProcess, 0, 10000);
    return sProblem.isEmpty()
               ? sProblem
               : sProblem + QLatin1Char('\n') + QString::fromLocal8Bit(_pProcess->readAllStandardError());
}

} // namespace

class TestIdle : public QObject
{
    Q_OBJECT

private slots:
    void xIdleTimeGrows_data();
    void xIdleTimeGrows();
    void swayIdleTimeoutFires_data();
    void swayIdleTimeoutFires();
};

void TestIdle::xIdleTimeGrows_data()
{
    // The program's command line; HOST stands for a window the test made, as
    // a control panel or XScreenSaver makes one.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("saver") << QStringList{QStringLiteral("/s")};
    QTest::newRow("preview") << QStringList{QStringLiteral("/p"), QStringLiteral("HOST")};
    QTest::newRow("hack in a window") << QStringList{QStringLiteral("--window-id"), QStringLiteral("HOST")};
    QTest::newRow("hack on the root window") << QStringList{QStringLiteral("--root")};
}

void TestIdle::xIdleTimeGrows()
{
    QFETCH(QStringList, arguments);
    CProgramRun cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettings(settings()));
    CXServer& cServer = cRun.server();
    // No input reaches this server, ever: its idle time is the time since it
    // began, which lies between the two readings of the clock.
    QElapsedTimer cClock;
    cClock.start();
    QVERIFY2(cServer.startXvfb(QSize(640, 480)), qPrintable(cServer.log().right(3000)));
    const qint64 iStarted = cClock.elapsed();
    // The user's own screen-saver timeout, which the program must leave alone.
    QCOMPARE(cServer.run(QStringLiteral("xset"),
                         {QStringLiteral("s"), QStringLiteral("600"), QStringLiteral("60")}),
             0);
    const QString sSettings = screenSaverSettings(cServer);
    QVERIFY2(sSettings.contains(QLatin1String("600")), qPrintable(sSettings));
    if (arguments.contains(QStringLiteral("HOST"))) {
        const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 320, 240), 0x000000);
        arguments.replaceInStrings(QStringLiteral("HOST"), QString::number(iHost));
    }

    QProcess* const pProgram = cRun.start(arguments);
    // Animating: two screenshots apart differ.
    QVERIFY2(waitUntil(
                 [&] {
                     const QImage cFirst = cServer.grab();
                     QTest::qWait(200);
                     return pProgram->state() == QProcess::NotRunning ||
                            (countPixels(cFirst, isLit) > 100 && cServer.grab() != cFirst);
                 },
                 kStartMs),
             "the program does not animate");
    QCOMPARE(pProgram->state(), QProcess::Running);
    qint64 iLast = -1;
    for (int i = 0; i < kSteps; ++i) {
        const qint64 iBefore = cClock.elapsed();
        const qint64 iIdle = idleMs(cServer);
        QVERIFY2(iIdle >= 0, "xprintidle failed");
        // Never reset: as old as the server (the server's clock counts whole
        // milliseconds). A reset at any time, the program's start included,
        // leaves it younger.
        QVERIFY2(iIdle + iStarted + 2 >= iBefore,
                 qPrintable(QStringLiteral("idle %1 ms at %2 ms, the server began by %3 ms")
                                .arg(iIdle)
                                .arg(iBefore)
                                .arg(iStarted)));
        QVERIFY2(iIdle >= iLast, qPrintable(QStringLiteral("idle %1 ms after %2 ms").arg(iIdle).arg(iLast)));
        iLast = iIdle;
        QTest::qWait(kStepMs);
    }
    QCOMPARE(pProgram->state(), QProcess::Running);
    QCOMPARE(screenSaverSettings(cServer), sSettings);
    const QString sProblem = stopProblem(pProgram);
    QVERIFY2(sProblem.isEmpty(), qPrintable(sProblem));
}

void TestIdle::swayIdleTimeoutFires_data()
{
    // With a window of the user's holding an idle inhibitor the timeouts
    // must not fire: the test's proof that it would see one of ours.
    QTest::addColumn<bool>("inhibited");
    QTest::newRow("saver covering the outputs") << false;
    QTest::newRow("an inhibitor beside it") << true;
}

void TestIdle::swayIdleTimeoutFires()
{
    QFETCH(bool, inhibited);
    CWaylandSession cSession;
    QVERIFY2(cSession.startSway(), qPrintable(cSession.error()));
    CProgramRun cProgram(cSession.user(), cSession.environment());
    QVERIFY(cProgram.isValid() && cProgram.writeSettings(settings()));
    if (inhibited) {
        // A command of its own: without one foot runs the user's login
        // shell, which for the test user is nologin, and closes at once.
        cSession.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("600")});
        QVERIFY(waitUntil(
            [&] { return cSession.swaymsg({QStringLiteral("[app_id=foot] inhibit_idle open")}) == 0; },
            kStartMs));
    }
    const QString sFirst = QStringLiteral("HEADLESS-1");
    const QString sSecond = QStringLiteral("HEADLESS-2");
    QProcess* const pSaver = cSession.start(cProgram.path(), {QStringLiteral("/s")});
    QVERIFY2(waitUntil(
                 [&] {
                     return pSaver->state() == QProcess::NotRunning ||
                            (covers(cSession.grab(sFirst), CWaylandSession::background(sFirst)) &&
                             covers(cSession.grab(sSecond), CWaylandSession::background(sSecond)));
                 },
                 kStartMs),
             "the saver does not cover both outputs");
    QCOMPARE(pSaver->state(), QProcess::Running);

    // Files the daemon's commands make, in the user's home.
    const QString sOneSecond = cSession.user().home() + QStringLiteral("/idle-1s");
    const QString sThreeSeconds = cSession.user().home() + QStringLiteral("/idle-3s");
    QProcess* const pIdle = cSession.start(
        QStringLiteral("swayidle"), {QStringLiteral("-w"), QStringLiteral("timeout"), QStringLiteral("1"),
                                     QStringLiteral("touch ") + sOneSecond, QStringLiteral("timeout"),
                                     QStringLiteral("3"), QStringLiteral("touch ") + sThreeSeconds});
    if (inhibited) {
        QTest::qWait(6000);
        QVERIFY(!QFile::exists(sOneSecond));
        QVERIFY(!QFile::exists(sThreeSeconds));
    } else {
        QVERIFY2(waitUntil([&] { return QFile::exists(sThreeSeconds); }, 15000),
                 qPrintable(QStringLiteral("the second timeout did not fire; the first %1")
                                .arg(QFile::exists(sOneSecond) ? QStringLiteral("did")
                                                               : QStringLiteral("did not either"))));
    }
    QCOMPARE(pIdle->state(), QProcess::Running);
    // Still covering, untouched by the idle steps.
    QCOMPARE(pSaver->state(), QProcess::Running);
    QVERIFY(covers(cSession.grab(sSecond), CWaylandSession::background(sSecond)));
    const QString sProblem = stopProblem(pSaver);
    QVERIFY2(sProblem.isEmpty(), qPrintable(sProblem));
}

QTEST_GUILESS_MAIN(TestIdle)
#include "tst_idle.moc"

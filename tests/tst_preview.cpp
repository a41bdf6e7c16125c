// SPDX-License-Identifier: GPL-3.0-or-later
// The preview ("/p <id>") against a real X server: embedded in a host window,
// animating, and ending for each of its reasons, cleanly; the host stand-in
// quelmar-host driving it; bad handles refused before anything is written.

#include "childprocess.h"
#include "pixels.h"
#include "programrun.h"
#include "settings.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

// Neither black nor white (the host's colour): a particle.
bool isColoured(const QRgb& _iPixel)
{
    return (_iPixel & 0xFFFFFFu) != 0 && (_iPixel & 0xFFFFFFu) != 0xFFFFFFu;
}

bool hasXError(const QByteArray& _cOutput)
{
    return _cOutput.contains("XCB error") || _cOutput.contains("X Error") ||
           _cOutput.contains("X11 connection broke");
}

// Enough particles to see, few enough for a busy machine.
const QVariantMap g_vLight = {
    {QStringLiteral("Particle"), 20000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}};

// quelmar-host, started on the case's run with its program; the host's
// window, the id of its preview area and the lines it printed.
struct CHost
{
    QProcess* m_pProcess = nullptr;
    quint32 m_iWindow = 0;
    quint32 m_iArea = 0;
    QString m_sOutput;
};

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void embedsInHostAndAnimates();
    void frameAndPollTimersBothRun();
    void pausesWhileUnseen_data();
    void pausesWhileUnseen();
    void animatesUnderWindowsThatShowLittle_data();
    void animatesUnderWindowsThatShowLittle();
    void dialogPausesWhileMinimised();
    void ends_data();
    void ends();
    void flagLeftTrueEndsAtFirstPoll_data();
    void flagLeftTrueEndsAtFirstPoll();
    void flagOfKilledProcessIsIgnored_data();
    void flagOfKilledProcessIsIgnored();
    void recordOfNoProcessIsIgnored_data();
    void recordOfNoProcessIsIgnored();
    void manyPreviewsEndAtOnce();
    void refusesBadHandle_data();
    void refusesBadHandle();
    void hostStandInRunsPreview();
    void hostStandInButtons_data();
    void hostStandInButtons();

private:
    // A preview of the program's copy in _iHost.
    QProcess* startPreview(const quint32& _iHost);
    // The preview's window once it has been embedded in _iHost, or 0.
    quint32 waitEmbedded(const quint32& _iHost);
    // The window's picture once particles show in it; null when they never do.
    QImage drawnPicture(const quint32& _iWindow);
    bool startHost(CHost& _cHost);
    static void readHost(CHost& _cHost);
    // Waits until the host has said _sText _iTimes times.
    static bool waitHostSays(CHost& _cHost, const QString& _sText, const int& _iTimes = 1);

    // Each case's own: a copy of the program on an X server, and the test's
    // connection to it.
    std::unique_ptr<CProgramRun> m_pRun;
};

void TestPreview::init()
{
    m_pRun = std::make_unique<CProgramRun>();
    QVERIFY2(m_pRun->isValid(), qPrintable(m_pRun->error()));
    QVERIFY(m_pRun->server().startXvfb(QSize(640, 480)));
    QVERIFY(m_pRun->windows().isValid());
}

void TestPreview::cleanup()
{
    m_pRun.reset();
}

QProcess* TestPreview::startPreview(const quint32& _iHost)
{
    return m_pRun->start({QStringLiteral("/p"), QString::number(_iHost)});
}

quint32 TestPreview::waitEmbedded(const quint32& _iHost)
{
    quint32 iChild = 0;
    waitUntil([&] {
        const QVector<quint32> vChildren = m_pRun->windows().children(_iHost);
        if (vChildren.size() == 1 && m_pRun->windows().isViewable(vChildren.first()))
            iChild = vChildren.first();
        return iChild != 0;
    });
    return iChild;
}

QImage TestPreview::drawnPicture(const quint32& _iWindow)
{
    QImage cImage;
    const bool bDrawn = waitUntil([&] {
        cImage = m_pRun->server().grab(QString::number(_iWindow));
        return countPixels(cImage, isColoured) > 1000;
    });
    return bDrawn ? cImage : QImage();
}

void TestPreview::embedsInHostAndAnimates()
{
    // A border, so that the client area differs from the outer size.
    const quint32 iHost = m_pRun->windows().createWindow(QRect(50, 40, 300, 200), 0xFFFFFF, 6);
    QProcess* pPreview = startPreview(iHost);
    const quint32 iChild = waitEmbedded(iHost);
    QVERIFY2(iChild != 0, "the preview never became a child of the host");
    QCOMPARE(m_pRun->windows().pid(iChild), pPreview->processId());
    QCOMPARE(m_pRun->windows().geometry(iChild), QRect(0, 0, 300, 200));

    // No settings file: the defaults animate, and the flag has made the file.
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("true"));
    QCOMPARE(m_pRun->setting(QStringLiteral("Particle")), QStringLiteral("100000"));

    const QImage cFirst = drawnPicture(iHost);
    QVERIFY2(!cFirst.isNull(), "no particles in the host");
    QCOMPARE(cFirst.size(), QSize(300, 200));
    QThread::msleep(200);
    QVERIFY2(m_pRun->server().grab(QString::number(iHost)) != cFirst, "the particles do not move");

    m_pRun->windows().destroyWindow(iHost);
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
    QVERIFY2(!hasXError(pPreview->readAllStandardError()), "X errors after the host went");
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
}

// The frame clock's 40 ms timer and the preview's 1000 ms poll, slotTimer,
// both run.
void TestPreview::frameAndPollTimersBothRun()
{
    QVERIFY(m_pRun->writeSettings(g_vLight));

    const quint32 iHost = m_pRun->windows().createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = startPreview(iHost);
    QVERIFY(waitEmbedded(iHost) != 0);

    // Frames: three pictures, each different from the one before.
    QImage cLast = drawnPicture(iHost);
    QVERIFY2(!cLast.isNull(), "no particles in the host");
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(200);
        const QImage cNext = m_pRun->server().grab(QString::number(iHost));
        QVERIFY2(cNext != cLast, "the frame timer does not step");
        cLast = cNext;
    }
    // The poll: "1F" set by another process ends the preview.
    QVERIFY2(!pPreview->waitForFinished(0), "the preview ended by itself");
    QVERIFY(m_pRun->writeSettings({{QStringLiteral("1F"), true}}));
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
}

void TestPreview::pausesWhileUnseen_data()
{
    QTest::addColumn<bool>("covered"); // else the host is unmapped
    QTest::addColumn<bool>("shaped");  // covered by a shaped window's two halves
    QTest::newRow("host unmapped") << false << false;
    QTest::newRow("host covered") << true << false;
    QTest::newRow("host covered by a shape") << true << true;
}

void TestPreview::pausesWhileUnseen()
{
    QFETCH(bool, covered);
    QFETCH(bool, shaped);
    const quint32 iHost = m_pRun->windows().createWindow(QRect(20, 20, 300, 200));
    QProcess* pPreview = startPreview(iHost);
    QVERIFY(waitEmbedded(iHost) != 0);
    QVERIFY2(!drawnPicture(iHost).isNull(), "no particles in the host");
    const double dShown = cpuShare(pPreview->processId(), 3000);

    // The preview looks once a second whether it can be seen.
    quint32 iCover = 0;
    if (shaped)
        iCover = m_pRun->windows().createShapedWindow(QRect(0, 0, 640, 480),
                                                      {QRect(20, 20, 150, 200), QRect(170, 20, 150, 200)});
    else if (covered)
        iCover = m_pRun->windows().createWindow(QRect(10, 10, 320, 220), 0x336699);
    else
        m_pRun->windows().setMapped(iHost, false);
    QThread::msleep(1500);
    const double dUnseen = cpuShare(pPreview->processId(), 5000);
    qInfo("CPU share of one core, preview seen: %.2f %%, unseen: %.2f %%", 100.0 * dShown, 100.0 * dUnseen);
    QVERIFY(dShown > 0.0 && dUnseen >= 0.0);
    // What stays is the preview's poll a second (its flags, and whether it
    // can be seen): about a millisecond, several under AddressSanitizer. The
    // frames alone take 5 % and more.
    QVERIFY2(dUnseen <= 0.02, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dUnseen)));

    // Seen again: the expose wakes it, no poll needed.
    if (covered)
        m_pRun->windows().destroyWindow(iCover);
    else
        m_pRun->windows().setMapped(iHost, true);
    QVERIFY(waitUntil([&] {
        const QImage cFirst = m_pRun->server().grab(QString::number(iHost));
        QThread::msleep(100);
        return countPixels(cFirst, isColoured) > 1000 &&
               cFirst != m_pRun->server().grab(QString::number(iHost));
    }));
    m_pRun->windows().destroyWindow(iHost);
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
}

void TestPreview::animatesUnderWindowsThatShowLittle_data()
{
    // Above everything, the screen's size, yet showing next to nothing:
    // a window shaped to one pixel (an on-screen display, a screen
    // annotation tool), and one that shows nothing at all.
    QTest::addColumn<bool>("shaped"); // else input-only
    QTest::newRow("shaped to one pixel") << true;
    QTest::newRow("input-only") << false;
}

void TestPreview::animatesUnderWindowsThatShowLittle()
{
    QFETCH(bool, shaped);
    QVERIFY(m_pRun->writeSettings(g_vLight));
    const quint32 iHost = m_pRun->windows().createWindow(QRect(20, 20, 300, 200));
    QProcess* pPreview = startPreview(iHost);
    QVERIFY(waitEmbedded(iHost) != 0);
    QVERIFY2(!drawnPicture(iHost).isNull(), "no particles in the host");

    const QRect cScreen(0, 0, 640, 480);
    if (shaped)
        m_pRun->windows().createShapedWindow(cScreen, {QRect(0, 0, 1, 1)}, 0xFF00FF);
    else
        m_pRun->windows().createInputOnlyWindow(cScreen);
    // The preview looks once a second whether it can be seen.
    QThread::msleep(1500);
    const QImage cFirst = m_pRun->server().grab(QString::number(iHost));
    QThread::msleep(300);
    const QImage cSecond = m_pRun->server().grab(QString::number(iHost));
    QVERIFY2(countPixels(cFirst, isColoured) > 1000, "no particles in the host");
    QVERIFY2(cFirst != cSecond, "the preview stopped under a window that hides none of it");

    m_pRun->windows().destroyWindow(iHost);
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
}

// The dialog's live preview, the dialog minimised (a window manager unmaps
// it) and restored.
void TestPreview::dialogPausesWhileMinimised()
{
    QVERIFY(m_pRun->writeSettings(g_vLight));
    QProcess* pDialog = m_pRun->start({});
    QString sWindow;
    QVERIFY(waitUntil([&] {
        const QStringList vWindows = m_pRun->server().visibleWindows(pDialog->processId());
        sWindow = vWindows.value(0);
        return vWindows.size() == 1 && countPixels(m_pRun->server().grab(sWindow), isColoured) > 1000;
    }));
    const quint32 iWindow = sWindow.toUInt(nullptr, 0);
    const double dShown = cpuShare(pDialog->processId(), 3000);
    m_pRun->windows().setMapped(iWindow, false);
    QThread::msleep(500);
    const double dMinimised = cpuShare(pDialog->processId(), 5000);
    qInfo("CPU share of one core, dialog shown: %.2f %%, minimised: %.2f %%", 100.0 * dShown,
          100.0 * dMinimised);
    QVERIFY(dShown > 0.0 && dMinimised >= 0.0);
    QVERIFY2(dMinimised <= 0.005, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dMinimised)));
    m_pRun->windows().setMapped(iWindow, true);
    QVERIFY(waitUntil([&] {
        const QImage cFirst = m_pRun->server().grab(sWindow);
        QThread::msleep(100);
        return cFirst != m_pRun->server().grab(sWindow);
    }));
    m_pRun->server().xdotool(
        {QStringLiteral("key"), QStringLiteral("--window"), sWindow, QStringLiteral("Escape")});
    if (!pDialog->waitForFinished(5000))
        pDialog->kill();
}

enum class EEnd
{
    Flag1F,
    Flag3F,
    HostDestroyed,
    HostClientGone,
    DeleteWindow,
    Signal,
};
Q_DECLARE_METATYPE(EEnd)

void TestPreview::ends_data()
{
    QTest::addColumn<EEnd>("eEnd");
    QTest::addColumn<int>("iSignal"); // for EEnd::Signal
    QTest::newRow("1F written") << EEnd::Flag1F << 0;
    QTest::newRow("3F written") << EEnd::Flag3F << 0;
    QTest::newRow("host window destroyed") << EEnd::HostDestroyed << 0;
    QTest::newRow("host's client gone") << EEnd::HostClientGone << 0;
    QTest::newRow("WM_DELETE_WINDOW to the preview") << EEnd::DeleteWindow << 0;
    QTest::newRow("SIGTERM") << EEnd::Signal << int(SIGTERM);
    QTest::newRow("SIGINT") << EEnd::Signal << int(SIGINT);
    QTest::newRow("SIGHUP") << EEnd::Signal << int(SIGHUP);
}

void TestPreview::ends()
{
    QFETCH(EEnd, eEnd);
    QFETCH(int, iSignal);
    // The host of one row belongs to a connection that can go away on its own.
    CXWindows cHostClient(m_pRun->server().display());
    QVERIFY(cHostClient.isValid());
    QVERIFY(m_pRun->writeSettings(g_vLight));

    const quint32 iHost = cHostClient.createWindow(QRect(10, 10, 240, 160));
    QProcess* pPreview = startPreview(iHost);
    const quint32 iChild = waitEmbedded(iHost);
    QVERIFY(iChild != 0);
    // Let it draw a few frames into the host first.
    QVERIFY2(!pPreview->waitForFinished(300), pPreview->readAllStandardError().constData());

    QElapsedTimer cClock;
    cClock.start();
    switch (eEnd) {
    case EEnd::Flag1F:
        QVERIFY(m_pRun->writeSettings({{QStringLiteral("1F"), true}}));
        break;
    case EEnd::Flag3F:
        QVERIFY(m_pRun->writeSettings({{QStringLiteral("3F"), true}}));
        break;
    case EEnd::HostDestroyed:
        cHostClient.destroyWindow(iHost);
        break;
    case EEnd::HostClientGone:
        cHostClient.disconnect();
        break;
    case EEnd::DeleteWindow:
        m_pRun->windows().sendDeleteWindow(iChild);
        break;
    case EEnd::Signal:
        QCOMPARE(::kill(static_cast<pid_t>(pPreview->processId()), iSignal), 0);
        break;
    }
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
    qInfo("ended %lld ms after the cause", static_cast<long long>(cClock.elapsed()));
    const QByteArray cErrors = pPreview->readAllStandardError();
    QVERIFY2(!hasXError(cErrors), cErrors.constData());
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
    // The settings themselves are untouched.
    QCOMPARE(m_pRun->setting(QStringLiteral("Particle")), QStringLiteral("20000"));
}

void TestPreview::flagLeftTrueEndsAtFirstPoll_data()
{
    QTest::addColumn<QString>("sFlag");
    QTest::newRow("1F") << QStringLiteral("1F");
    QTest::newRow("3F") << QStringLiteral("3F");
}

void TestPreview::flagLeftTrueEndsAtFirstPoll()
{
    QFETCH(QString, sFlag);
    // A flag that a crashed saver or dialog left behind.
    QVariantMap vSettings = g_vLight;
    vSettings.insert(sFlag, true);
    QVERIFY(m_pRun->writeSettings(vSettings));

    const quint32 iHost = m_pRun->windows().createWindow(QRect(0, 0, 160, 120));
    QProcess* pPreview = startPreview(iHost);
    QCOMPARE(exitProblem(pPreview, 0, 15000), QString());
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
    QCOMPARE(m_pRun->setting(sFlag), QStringLiteral("true"));
}

void TestPreview::flagOfKilledProcessIsIgnored_data()
{
    QTest::addColumn<QStringList>("vArguments");
    QTest::addColumn<QString>("sFlag");
    QTest::newRow("saver") << QStringList{QStringLiteral("/s")} << QStringLiteral("1F");
    QTest::newRow("dialog") << QStringList() << QStringLiteral("3F");
}

// A saver or dialog killed with SIGKILL leaves its flag true, with a record
// of the process that set it; a preview started after it must not close.
void TestPreview::flagOfKilledProcessIsIgnored()
{
    QFETCH(QStringList, vArguments);
    QFETCH(QString, sFlag);
    QVERIFY(m_pRun->writeSettings(g_vLight));

    QProcess* pKilled = m_pRun->start(vArguments);
    QVERIFY2(waitUntil([&] { return m_pRun->setting(sFlag) == QLatin1String("true"); }, 20000),
             pKilled->readAllStandardError().constData());
    const qint64 iKilled = pKilled->processId();
    pKilled->kill();
    QVERIFY(pKilled->waitForFinished(10000));
    QCOMPARE(m_pRun->setting(sFlag), QStringLiteral("true"));
    QCOMPARE(m_pRun->setting(sFlag + QStringLiteral(".pid")), QString::number(iKilled));

    const quint32 iHost = m_pRun->windows().createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = startPreview(iHost);
    QVERIFY(waitEmbedded(iHost) != 0);
    // Three polls at least.
    QVERIFY2(!pPreview->waitForFinished(3000), "the preview closed on the flag of a killed process");
    QVERIFY2(!drawnPicture(iHost).isNull(), "no particles in the host");

    // A flag of a live process (this one, its start not known) still closes it.
    QVERIFY(m_pRun->writeSettings({{sFlag, true},
                                   {sFlag + QStringLiteral(".pid"), QCoreApplication::applicationPid()},
                                   {sFlag + QStringLiteral(".start"), 0}}));
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
}

void TestPreview::recordOfNoProcessIsIgnored_data()
{
    QTest::addColumn<QString>("sFlag");
    QTest::addColumn<QString>("sPid");
    QTest::addColumn<QString>("sStart");
    QTest::newRow("1F, beyond 32 bits")
        << QStringLiteral("1F") << QStringLiteral("999999999999") << QString();
    QTest::newRow("1F, beyond INT_MAX") << QStringLiteral("1F") << QStringLiteral("2147483648") << QString();
    QTest::newRow("1F, text, negative, too large")
        << QStringLiteral("1F") << QStringLiteral("abc -5 999999999999") << QStringLiteral("1 2 3");
    QTest::newRow("3F, beyond 32 bits")
        << QStringLiteral("3F") << QStringLiteral("999999999999") << QString();
}

// A flag whose record names no process a system can have holds nothing:
// the preview runs.
void TestPreview::recordOfNoProcessIsIgnored()
{
    QFETCH(QString, sFlag);
    QFETCH(QString, sPid);
    QFETCH(QString, sStart);
    QVariantMap vSettings = g_vLight;
    vSettings.insert(sFlag, true);
    vSettings.insert(sFlag + QStringLiteral(".pid"), sPid);
    if (!sStart.isEmpty())
        vSettings.insert(sFlag + QStringLiteral(".start"), sStart);
    QVERIFY(m_pRun->writeSettings(vSettings));

    const quint32 iHost = m_pRun->windows().createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = startPreview(iHost);
    QVERIFY(waitEmbedded(iHost) != 0);
    // Two polls at least.
    QVERIFY2(!pPreview->waitForFinished(2500), "the preview closed on a record of no process");
    QVERIFY2(!drawnPicture(iHost).isNull(), "no particles in the host");
    m_pRun->windows().destroyWindow(iHost);
    QCOMPARE(exitProblem(pPreview, 0, 10000), QString());
}

// Many previews of one host end at once when it goes: each withdraws its
// flag under the settings file's lock, and none may wait long for it.
void TestPreview::manyPreviewsEndAtOnce()
{
    const int iCount = 30;
#ifdef __SANITIZE_ADDRESS__
    // An AddressSanitizer build spends a quarter of a second of CPU on each
    // process's end, and its leak check a second more: the leaks are checked
    // everywhere else, the lock is what this test is about.
    const int iLimitMs = 20000;
    const QByteArray cOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", cOptions + ":detect_leaks=0");
    const auto cRestore = qScopeGuard([&] { qputenv("ASAN_OPTIONS", cOptions); });
#else
    const int iLimitMs = 10000;
#endif
    // Few particles: the machine has its hands full with the processes.
    QVERIFY(m_pRun->writeSettings(
        {{QStringLiteral("Particle"), 50}, {QStringLiteral("Mode"), 1}, {QStringLiteral("Scale"), 1}}));
    const quint32 iHost = m_pRun->windows().createWindow(QRect(0, 0, 320, 240));
    QList<QProcess*> vPreviews;
    for (int i = 0; i < iCount; ++i)
        vPreviews.append(startPreview(iHost));
    QVERIFY2(waitUntil(
                 [&] {
                     int iViewable = 0;
                     for (const quint32 iChild : m_pRun->windows().children(iHost))
                         iViewable += m_pRun->windows().isViewable(iChild) ? 1 : 0;
                     return iViewable == iCount;
                 },
                 120000),
             qPrintable(QString::number(m_pRun->windows().children(iHost).size())));
    QThread::msleep(1500);
    for (QProcess* pPreview : vPreviews)
        QVERIFY2(!pPreview->waitForFinished(0),
                 qPrintable(QStringLiteral("a preview ended with %1: %2")
                                .arg(pPreview->exitCode())
                                .arg(QString::fromLocal8Bit(pPreview->readAllStandardError()))));

    QElapsedTimer cClock;
    cClock.start();
    m_pRun->windows().destroyWindow(iHost);
    const auto running = [&] {
        return std::count_if(vPreviews.cbegin(), vPreviews.cend(), [](QProcess* _pPreview) {
            return _pPreview->state() != QProcess::NotRunning && !_pPreview->waitForFinished(0);
        });
    };
    QVERIFY2(waitUntil([&] { return running() == 0; }, iLimitMs),
             qPrintable(QStringLiteral("%1 previews still run after %2 ms").arg(running()).arg(iLimitMs)));
    qInfo("%d previews ended within %lld ms", iCount, static_cast<long long>(cClock.elapsed()));
    for (QProcess* pPreview : vPreviews) {
        QCOMPARE(pPreview->exitStatus(), QProcess::NormalExit);
        QCOMPARE(pPreview->exitCode(), 0);
    }
    // The flag as a reader takes it: false, or true only for previews that
    // still run. A preview whose last write lost the lock to the others (a
    // sanitizer build, a loaded machine) stays on the record; it has ended,
    // so it holds nothing.
    const QString sFlag = m_pRun->setting(QStringLiteral("2F"));
    if (sFlag != QLatin1String("false")) {
        QCOMPARE(sFlag, QStringLiteral("true"));
        const QString sHolders = m_pRun->setting(QStringLiteral("2F.pid"));
        QVERIFY(!sHolders.isEmpty());
        for (const QString& sPid : sHolders.split(QLatin1Char(' ')))
            QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/") + sPid), qPrintable(sHolders));
    }
    QCOMPARE(m_pRun->setting(QStringLiteral("Particle")), QStringLiteral("50"));
}

void TestPreview::refusesBadHandle_data()
{
    QTest::addColumn<QStringList>("vArguments");
    // What the line says, as given; null: not looked at.
    QTest::addColumn<QString>("sSaid");
    QTest::newRow("/p alone") << QStringList{QStringLiteral("/p")}
                              << QStringLiteral("quelmar: /p needs the id of the host window");
    QTest::newRow("/p: then an id") << QStringList{QStringLiteral("/p:"), QStringLiteral("123")}
                                    << QStringLiteral("quelmar: /p: 123: no window id after the colon");
    QTest::newRow("/P:text") << QStringList{QStringLiteral("/P:host")}
                             << QStringLiteral("quelmar: /P:host: not a window id");
    QTest::newRow("/P alone") << QStringList{QStringLiteral("/P")} << QString();
    QTest::newRow("0") << QStringList{QStringLiteral("/p"), QStringLiteral("0")} << QString();
    QTest::newRow("text") << QStringList{QStringLiteral("/p"), QStringLiteral("host")} << QString();
    QTest::newRow("empty") << QStringList{QStringLiteral("/p"), QString()} << QString();
    QTest::newRow("negative") << QStringList{QStringLiteral("/p"), QStringLiteral("-4194310")} << QString();
    QTest::newRow("beyond 32 bits") << QStringList{QStringLiteral("/p"), QStringLiteral("4294967297")}
                                    << QString();
    QTest::newRow("no window of that id")
        << QStringList{QStringLiteral("/p"), QStringLiteral("123456")} << QString();
    // Filled in below with the ids of things that are not (any more) windows.
    QTest::newRow("closed window") << QStringList{QStringLiteral("/p"), QStringLiteral("closed")}
                                   << QString();
    QTest::newRow("pixmap") << QStringList{QStringLiteral("/p"), QStringLiteral("pixmap")} << QString();
    // A window, but one the server will not take ours into.
    QTest::newRow("input-only window")
        << QStringList{QStringLiteral("/p"), QStringLiteral("input-only")} << QString();
}

void TestPreview::refusesBadHandle()
{
    QFETCH(QStringList, vArguments);
    QFETCH(QString, sSaid);
    if (vArguments.value(1) == QLatin1String("closed")) {
        const quint32 iWindow = m_pRun->windows().createWindow(QRect(0, 0, 50, 50));
        m_pRun->windows().destroyWindow(iWindow);
        vArguments[1] = QString::number(iWindow);
    } else if (vArguments.value(1) == QLatin1String("pixmap")) {
        vArguments[1] = QString::number(m_pRun->windows().createPixmap());
    } else if (vArguments.value(1) == QLatin1String("input-only")) {
        vArguments[1] = QString::number(m_pRun->windows().createInputOnlyWindow(QRect(0, 0, 50, 50)));
    }

    QProcess* pPreview = m_pRun->start(vArguments);
    QCOMPARE(exitProblem(pPreview, 2, 10000), QString());
    const QString sErrors = QString::fromLocal8Bit(pPreview->readAllStandardError());
    // One line of ours, whatever Qt itself printed before it.
    const QStringList vOurs =
        sErrors.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^quelmar: ")));
    QCOMPARE(vOurs.size(), 1);
    if (!sSaid.isNull())
        QVERIFY2(vOurs.first().startsWith(sSaid), qPrintable(vOurs.first()));
    QVERIFY2(!QFile::exists(m_pRun->settingsPath()), "a settings file was made");
}

bool TestPreview::startHost(CHost& _cHost)
{
    _cHost.m_pProcess =
        m_pRun->startProgram(QStringLiteral(QUELMAR_HOST), {QStringLiteral("--program"), m_pRun->path()});
    // It says what it starts: "quelmar-host: <program> /p <id of the area>".
    const QRegularExpression cStart(QStringLiteral("quelmar-host: (\\S+) /p (\\d+)"));
    QRegularExpressionMatch cMatch;
    if (!waitUntil([&] {
            readHost(_cHost);
            cMatch = cStart.match(_cHost.m_sOutput);
            return cMatch.hasMatch();
        }))
        return false;
    if (cMatch.captured(1) != m_pRun->path())
        return false;
    _cHost.m_iArea = cMatch.captured(2).toUInt();
    _cHost.m_iWindow = m_pRun->windows().parent(_cHost.m_iArea);
    return _cHost.m_iWindow != 0;
}

void TestPreview::readHost(CHost& _cHost)
{
    _cHost.m_pProcess->waitForReadyRead(20);
    _cHost.m_sOutput += QString::fromLocal8Bit(_cHost.m_pProcess->readAllStandardOutput());
}

bool TestPreview::waitHostSays(CHost& _cHost, const QString& _sText, const int& _iTimes)
{
    return waitUntil([&] {
        readHost(_cHost);
        return _cHost.m_sOutput.count(_sText) == _iTimes;
    });
}

void TestPreview::hostStandInRunsPreview()
{
    QVERIFY(m_pRun->writeSettings(g_vLight));

    CHost cHost;
    QVERIFY2(startHost(cHost), qPrintable(cHost.m_sOutput));
    const quint32 iChild = waitEmbedded(cHost.m_iArea);
    QVERIFY2(iChild != 0, "the preview never became a child of the preview area");
    QCOMPARE(m_pRun->windows().geometry(iChild),
             QRect(QPoint(0, 0), m_pRun->windows().geometry(cHost.m_iArea).size()));
    QVERIFY(m_pRun->windows().pid(iChild) != cHost.m_pProcess->processId());
    const QImage cFirst = drawnPicture(cHost.m_iArea);
    QVERIFY2(!cFirst.isNull(), "no particles in the preview area");
    QThread::msleep(200);
    QVERIFY2(m_pRun->server().grab(QString::number(cHost.m_iArea)) != cFirst, "the particles do not move");

    // Closing the host destroys the area; the preview ends by itself and the
    // host waits for it.
    m_pRun->windows().sendDeleteWindow(cHost.m_iWindow);
    QCOMPARE(exitProblem(cHost.m_pProcess, 0, 10000), QString());
    readHost(cHost);
    QVERIFY2(cHost.m_sOutput.contains(QStringLiteral("the preview ended with status 0")),
             qPrintable(cHost.m_sOutput));
    // The preview's errors go to the host's.
    const QByteArray cErrors = cHost.m_pProcess->readAllStandardError();
    QVERIFY2(!hasXError(cErrors), cErrors.constData());
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
}

void TestPreview::hostStandInButtons_data()
{
    QTest::addColumn<int>("iButton");
    QTest::addColumn<QString>("sArguments");
    QTest::newRow("Settings...") << 0 << QString();
    QTest::newRow("Full screen") << 1 << QStringLiteral(" /s");
}

// A button starts the dialog or the saver, whose flag closes the preview;
// once it has ended, the host starts a new preview.
void TestPreview::hostStandInButtons()
{
    QFETCH(int, iButton);
    QFETCH(QString, sArguments);
    QVERIFY(m_pRun->writeSettings(g_vLight));

    CHost cHost;
    QVERIFY2(startHost(cHost), qPrintable(cHost.m_sOutput));
    QVERIFY(waitEmbedded(cHost.m_iArea) != 0);

    // The buttons are the host's other child windows, left to right.
    QVector<quint32> vButtons = m_pRun->windows().children(cHost.m_iWindow);
    vButtons.removeAll(cHost.m_iArea);
    QCOMPARE(vButtons.size(), 2);
    std::sort(vButtons.begin(), vButtons.end(), [&](const quint32& _iA, const quint32& _iB) {
        return m_pRun->windows().geometry(_iA).x() < m_pRun->windows().geometry(_iB).x();
    });
    const QRect cButton = m_pRun->windows().geometry(vButtons.at(iButton));
    const QPoint cClick = m_pRun->windows().geometry(cHost.m_iWindow).topLeft() + cButton.center();
    QCOMPARE(
        m_pRun->server().xdotool({QStringLiteral("mousemove"), QString::number(cClick.x()),
                                  QString::number(cClick.y()), QStringLiteral("click"), QStringLiteral("1")}),
        0);

    const QString sStarted = QStringLiteral("quelmar-host: %1%2\n").arg(m_pRun->path(), sArguments);
    QVERIFY2(waitHostSays(cHost, sStarted), qPrintable(cHost.m_sOutput));
    // Its flag closes the running preview at the next poll.
    QVERIFY2(waitHostSays(cHost, QStringLiteral("the preview ended with status 0")),
             qPrintable(cHost.m_sOutput));
    // Meanwhile the host will not close.
    m_pRun->windows().sendDeleteWindow(cHost.m_iWindow);
    QVERIFY(!cHost.m_pProcess->waitForFinished(500));

    // End the dialog as a window manager would, the saver with a key.
    if (sArguments.isEmpty()) {
        quint32 iDialog = 0;
        QVERIFY(waitUntil([&] {
            for (const quint32 iTop : m_pRun->windows().children(m_pRun->windows().root())) {
                if (m_pRun->windows().isViewable(iTop) && iTop != cHost.m_iWindow)
                    iDialog = iTop;
            }
            return iDialog != 0;
        }));
        m_pRun->windows().sendDeleteWindow(iDialog);
    } else {
        QCOMPARE(m_pRun->server().xdotool({QStringLiteral("key"), QStringLiteral("space")}), 0);
    }
    QVERIFY2(waitHostSays(cHost, QStringLiteral(" /p "), 2), qPrintable(cHost.m_sOutput));
    QVERIFY(waitEmbedded(cHost.m_iArea) != 0);

    m_pRun->windows().sendDeleteWindow(cHost.m_iWindow);
    QCOMPARE(exitProblem(cHost.m_pProcess, 0, 10000), QString());
    readHost(cHost);
    QCOMPARE(cHost.m_sOutput.count(QStringLiteral("the preview ended with status 0")), 2);
    const QByteArray cErrors = cHost.m_pProcess->readAllStandardError();
    QVERIFY2(!hasXError(cErrors), cErrors.constData());
    QCOMPARE(m_pRun->setting(QStringLiteral("1F")),
             sArguments.isEmpty() ? QString() : QStringLiteral("false"));
    QCOMPARE(m_pRun->setting(QStringLiteral("2F")), QStringLiteral("false"));
    QCOMPARE(m_pRun->setting(QStringLiteral("3F")),
             sArguments.isEmpty() ? QStringLiteral("false") : QString());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"

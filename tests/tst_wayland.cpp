// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a Wayland session, as a user of sway (or of a compositor
// without layer-shell, weston) meets it: the real program, copied where the
// unprivileged test user can run it, on a headless compositor of its own,
// watched through screenshots (grim), the compositor's window tree and the
// settings file, and driven with real input (wtype, a virtual pointer) and
// by the idle daemon swayidle.

#include "childprocess.h"
#include "framebeside.h"
#include "pixels.h"
#include "programrun.h"
#include "renderedframe.h"
#include "settings.h"
#include "wait.h"
#include "waylandsession.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/types.h>

namespace {

// Generous bounds for a loaded machine; a healthy run needs a fraction.
const int kStartMs = 20000;

const QString kFirst = QStringLiteral("HEADLESS-1");
const QString kSecond = QStringLiteral("HEADLESS-2");
// weston's one output, for the case that runs on it.
const QSize kWeston(480, 360);

QVariantMap saverSettings(const int& _iParticles = 20000)
{
    return {
        {QStringLiteral("Particle"), _iParticles}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}};
}

// The nodes of sway's window tree, depth first.
void collectNodes(const QJsonObject& _cNode, QList<QJsonObject>& _vNodes)
{
    _vNodes.append(_cNode);
    for (const char* pChildren : {"nodes", "floating_nodes"})
        for (const QJsonValue& cChild : _cNode.value(QLatin1String(pChildren)).toArray())
            collectNodes(cChild.toObject(), _vNodes);
}

QList<QJsonObject> windowTree(CWaylandSession& _cSession)
{
    QByteArray cTree;
    _cSession.swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}, &cTree);
    QList<QJsonObject> vNodes;
    collectNodes(QJsonDocument::fromJson(cTree).object(), vNodes);
    return vNodes;
}

// The node of the window with this app_id; empty when there is none.
QJsonObject windowOf(CWaylandSession& _cSession, const QString& _sAppId)
{
    for (const QJsonObject& cNode : windowTree(_cSession))
        if (cNode.value(QLatin1String("app_id")).toString() == _sAppId)
            return cNode;
    return QJsonObject();
}

bool isFullScreen(CWaylandSession& _cSession, const QString& _sAppId)
{
    return windowOf(_cSession, _sAppId).value(QLatin1String("fullscreen_mode")).toInt() == 1;
}

// Whether _cShot shows a frame of half its resolution doubled, as an output
// of scale 2 shows a buffer of scale 1: most lit pixels at odd coordinates
// the same as their neighbours to the upper left.
bool isDoubled(const QImage& _cShot)
{
    int iLit = 0;
    int iDoubled = 0;
    for (int y = 1; y < _cShot.height(); y += 2) {
        for (int x = 1; x < _cShot.width(); x += 2) {
            const QRgb iPixel = _cShot.pixel(x, y);
            if (!isLit(iPixel))
                continue;
            ++iLit;
            iDoubled += _cShot.pixel(x - 1, y) == iPixel && _cShot.pixel(x, y - 1) == iPixel &&
                        _cShot.pixel(x - 1, y - 1) == iPixel;
        }
    }
    return iDoubled * 2 > iLit;
}

// The window process of changedTilesShown, run as the session's user: the
// saver's widget full screen with _iParticles "Rotor" particles, a system of
// the same seed stepped beside it; after kShownFrames frames it stops,
// writes the reference's frame to _sReference, says "ready" and waits to be
// ended. Prints how many frames gave the compositor part of the window only.
constexpr int kShownFrames = 40;

int runWindow(int _iArgc, char** _pArgv, const int& _iParticles, const QString& _sReference)
{
    QApplication cApplication(_iArgc, _pArgv);
    CFrameBeside::CWindow cWindow;
    cWindow.setThreads(1);
    cWindow.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&cWindow, 20000) ||
        !QTest::qWaitFor([&] { return cWindow.size() == cWindow.screen()->size(); }, 20000)) {
        std::printf("window not shown full screen\n");
        return 1;
    }
    CFrameBeside cBeside(cWindow, 3, _iParticles, kShownFrames);
    if (!cBeside.wait()) {
        std::printf("only %d frames\n", cBeside.frames());
        return 1;
    }
    const bool bDirect = cWindow.drewDirect();
    if (!cBeside.frame().save(_sReference, "PNG")) {
        std::printf("cannot write %s\n", qPrintable(_sReference));
        return 1;
    }
    std::printf("direct %d\npartial %d\nready\n", bDirect ? 1 : 0, cBeside.partial());
    std::fflush(stdout);
    return cApplication.exec();
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coversEveryOutputAboveFullScreen();
    void platformChosen_data();
    void platformChosen();
    void pointerHidden();
    void ends_data();
    void ends();
    void nothingSpentWhileHidden();
    void compositorStalled_data();
    void compositorStalled();
    void consoleSession();
    void monitors_data();
    void monitors();
    void outputsComeAndGo_data();
    void outputsComeAndGo();
    void outputRemoved_data();
    void outputRemoved();
    void startedBySwayidle();
    void twoSavers();
    void westonFallback();
    void dialogWithPreview();
    void foreignWindowNeedsX_data();
    void foreignWindowNeedsX();
    void changedTilesShown_data();
    void changedTilesShown();

private:
    // Starts the saver (with _cEnvironment, when given) and waits until it
    // covers both of sway's outputs.
    QProcess* startSaver(const QProcessEnvironment& _cEnvironment = QProcessEnvironment());
    bool coversBoth();
    // Whether every one of _vOutputs is covered and animating, or black
    // where _vBlack says, within a few seconds.
    bool animates(const QStringList& _vOutputs, const QStringList& _vBlack);
    // A key typed as the user types it; wtype's status.
    int typeKey();
    // Empty when _pProgram ends by itself (stopProblem: on SIGTERM, as a
    // session manager asks) with status 0 and leaves its flag _sFlag reading
    // _sLeft; else what happened, and what it said.
    QString endProblem(QProcess* _pProgram, const QString& _sFlag = QStringLiteral("1F"),
                       const QString& _sLeft = QStringLiteral("false"));
    QString stopProblem(QProcess* _pProgram, const QString& _sFlag = QStringLiteral("1F"),
                        const QString& _sLeft = QStringLiteral("false"));

    // Each case's compositor (sway; weston for westonFallback) and the
    // program copied where its user runs it, with settings for the saver.
    std::unique_ptr<CWaylandSession> m_pSession;
    std::unique_ptr<CProgramRun> m_pProgram;
};

void TestWayland::init()
{
    m_pSession = std::make_unique<CWaylandSession>();
    const bool bStarted = QTest::currentTestFunction() == QLatin1String("westonFallback")
                              ? m_pSession->startWeston(kWeston)
                              : m_pSession->startSway();
    QVERIFY2(bStarted, qPrintable(m_pSession->error()));
    m_pProgram = std::make_unique<CProgramRun>(m_pSession->user(), m_pSession->environment());
    QVERIFY(m_pProgram->isValid() && m_pProgram->writeSettings(saverSettings()));
}

void TestWayland::cleanup()
{
    // The program's run holds the session's user.
    m_pProgram.reset();
    m_pSession.reset();
}

QProcess* TestWayland::startSaver(const QProcessEnvironment& _cEnvironment)
{
    QProcess* const pSaver = m_pSession->start(m_pProgram->path(), {QStringLiteral("/s")}, _cEnvironment);
    const bool bCovered =
        waitUntil([&] { return pSaver->state() == QProcess::NotRunning || coversBoth(); }, kStartMs);
    if (!bCovered || pSaver->state() == QProcess::NotRunning) {
        qWarning("the saver does not cover both outputs: %s", pSaver->readAllStandardError().constData());
        return nullptr;
    }
    return pSaver;
}

bool TestWayland::coversBoth()
{
    return covers(m_pSession->grab(kFirst), CWaylandSession::background(kFirst)) &&
           covers(m_pSession->grab(kSecond), CWaylandSession::background(kSecond));
}

int TestWayland::typeKey()
{
    return m_pSession->run(QStringLiteral("wtype"),
                           {QStringLiteral("-s"), QStringLiteral("600"), QStringLiteral("x")});
}

QString TestWayland::endProblem(QProcess* _pProgram, const QString& _sFlag, const QString& _sLeft)
{
    const QString sProblem = exitProblem(_pProgram, 0, 10000);
    if (!sProblem.isEmpty())
        return sProblem + QLatin1Char('\n') + QString::fromLocal8Bit(_pProgram->readAllStandardError());
    const QString sFlag = m_pProgram->setting(_sFlag);
    return sFlag == _sLeft ? QString() : QStringLiteral("%1 reads \"%2\" after the end").arg(_sFlag, sFlag);
}

QString TestWayland::stopProblem(QProcess* _pProgram, const QString& _sFlag, const QString& _sLeft)
{
    ::kill(static_cast<pid_t>(_pProgram->processId()), SIGTERM);
    return endProblem(_pProgram, _sFlag, _sLeft);
}

void TestWayland::coversEveryOutputAboveFullScreen()
{
    // The user's own full-screen window, of the desktop's colour: where it
    // shows, the saver does not cover.
    // A command of its own: without one foot runs the user's login shell,
    // which for the test user is nologin, and closes at once.
    m_pSession->start(QStringLiteral("foot"),
                      {QStringLiteral("-o"), QStringLiteral("colors.background=123456"),
                       QStringLiteral("sleep"), QStringLiteral("600")});
    QVERIFY(waitUntil([&] { return !windowOf(*m_pSession, QStringLiteral("foot")).isEmpty(); }));
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("[app_id=foot] fullscreen enable")}), 0);
    QVERIFY(waitUntil([&] { return isFullScreen(*m_pSession, QStringLiteral("foot")); }));

    QProcess* const pSaver = startSaver();
    QVERIFY(pSaver);
    QCOMPARE(m_pProgram->setting(QStringLiteral("1F")), QStringLiteral("true"));
    // Animating on each output, and the user's window still full screen
    // beneath.
    for (const QString& sOutput : {kFirst, kSecond}) {
        const QImage cFirst = m_pSession->grab(sOutput);
        QTest::qWait(200);
        const QImage cSecond = m_pSession->grab(sOutput);
        QCOMPARE(cFirst.size(), CWaylandSession::outputRect(sOutput).size());
        QVERIFY2(countPixels(cFirst, isLit) > 500, qPrintable(sOutput));
        QVERIFY2(cFirst != cSecond, qPrintable(sOutput));
    }
    QVERIFY(isFullScreen(*m_pSession, QStringLiteral("foot")));
    // No window of the saver's among the user's: layer surfaces are not in the tree.
    QVERIFY(windowOf(*m_pSession, QStringLiteral("quelmar")).isEmpty());

    QCOMPARE(typeKey(), 0);
    QCOMPARE(endProblem(pSaver), QString());
    QVERIFY(isFullScreen(*m_pSession, QStringLiteral("foot")));
    // The user's window shows again where the saver was.
    QVERIFY(
        waitUntil([&] { return !covers(m_pSession->grab(kFirst), CWaylandSession::background(kFirst)); }));
}

void TestWayland::platformChosen_data()
{
    // The session's variables besides those of a sway session, and whether
    // the saver then covers the outputs.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("covering");
    QTest::newRow("sway") << QStringList() << true;
    // Qt 5 alone leaves a GNOME session's programs on xcb, which here has no
    // server.
    QTest::newRow("XDG_CURRENT_DESKTOP=GNOME")
        << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=GNOME")} << true;
    // The user's choice stands.
    QTest::newRow("QT_QPA_PLATFORM=offscreen")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} << false;
}

void TestWayland::platformChosen()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, covering);
    QProcessEnvironment cEnvironment = m_pSession->environment();
    for (const QString& sVariable : variables)
        cEnvironment.insert(sVariable.section(QLatin1Char('='), 0, 0),
                            sVariable.section(QLatin1Char('='), 1));
    QProcess* const pSaver = m_pSession->start(m_pProgram->path(), {QStringLiteral("/s")}, cEnvironment);
    QVERIFY(waitUntil([&] { return m_pProgram->setting(QStringLiteral("1F")) == QLatin1String("true"); },
                      kStartMs));
    if (covering) {
        QVERIFY(waitUntil([&] { return coversBoth(); }, kStartMs));
    } else {
        QTest::qWait(2000);
        QVERIFY(!coversBoth());
    }
    QCOMPARE(stopProblem(pSaver), QString());
}

void TestWayland::pointerHidden()
{
    // The headless sway draws the pointer into the output's picture (grim
    // shows it with and without -c): white and black where the pointer is,
    // which the desktop's colour and the "Green" scale's particles never are.
    QVERIFY(m_pProgram->writeSettings(
        {{QStringLiteral("Particle"), 1000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 3}}));
    QVERIFY(m_pSession->pointer(QStringLiteral("move 200 200 wait 100 move 10 10")));
    QVERIFY(waitUntil([&] { return countPixels(m_pSession->grab(kFirst, true), isWhite) > 5; }));
    QProcess* const pSaver = startSaver();
    QVERIFY(pSaver);
    // Over the saver, and moved there once more.
    QVERIFY(m_pSession->pointer(QStringLiteral("move 10 10")));
    QTest::qWait(300);
    const QImage cShot = m_pSession->grab(kFirst, true);
    QCOMPARE(countPixels(cShot, isWhite), 0);
    QVERIFY(countPixels(cShot, isGreen) > 0);
    QCOMPARE(stopProblem(pSaver), QString());
}

void TestWayland::ends_data()
{
    // Input that must leave the saver running, then the input that ends it:
    // "key" (wtype), a signal, or steps of the test's pointer device.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("last");
    // Eleven motions, some on each output: one count over both. sway reports
    // the crossing itself as an entry, without a motion.
    QStringList vEleven;
    for (int i = 0; i < 11; ++i)
        vEleven << (i == 6 ? QStringLiteral("move 500 0") : QString()) << QStringLiteral("move 10 0");
    vEleven.removeAll(QString());
    QTest::newRow("key") << QStringList() << QStringLiteral("key");
    QTest::newRow("button") << QStringList() << QStringLiteral("button");
    QTest::newRow("twelfth motion after the wheel")
        << (vEleven << QStringLiteral("wheel")) << QStringLiteral("move 10 0");
    QTest::newRow("SIGTERM") << QStringList() << QStringLiteral("SIGTERM");
    QTest::newRow("SIGINT") << QStringList() << QStringLiteral("SIGINT");
    QTest::newRow("SIGHUP") << QStringList() << QStringLiteral("SIGHUP");
}

void TestWayland::ends()
{
    QFETCH(QStringList, before);
    QFETCH(QString, last);
    // A pointer device in the seat, so that the saver's surfaces meet a pointer.
    QVERIFY(m_pSession->pointer(QStringLiteral("move 100 100 wait 100 move 10 10")));
    QProcess* const pSaver = startSaver();
    QVERIFY(pSaver);
    QCOMPARE(m_pProgram->setting(QStringLiteral("1F")), QStringLiteral("true"));
    const auto step = [&](const QString& _sStep) {
        if (_sStep == QLatin1String("key"))
            return typeKey();
        if (_sStep.startsWith(QLatin1String("SIG")))
            return ::kill(static_cast<pid_t>(pSaver->processId()),
                          _sStep == QLatin1String("SIGTERM")  ? SIGTERM
                          : _sStep == QLatin1String("SIGINT") ? SIGINT
                                                              : SIGHUP);
        return m_pSession->pointer(_sStep) ? 0 : -1;
    };
    for (const QString& sStep : before) {
        QCOMPARE(step(sStep), 0);
        QTest::qWait(50);
    }
    QTest::qWait(500);
    if (pSaver->state() != QProcess::Running)
        QFAIL(pSaver->readAllStandardError().constData());
    QCOMPARE(step(last), 0);
    QCOMPARE(endProblem(pSaver), QString());
}

void TestWayland::nothingSpentWhileHidden()
{
    // The dialog on a workspace the user left: sway shows it nowhere and
    // sends it no frame callbacks, and the animation stops until it does.
    // (Powering the outputs off cannot be shown here: the headless backend
    // refuses "dpms off", and sway keeps them on.)
    QVERIFY(m_pProgram->writeSettings(saverSettings(100000)));
    QProcess* const pDialog = m_pSession->start(m_pProgram->path(), {});
    const auto lit = [&] { return countPixels(m_pSession->grab(kFirst), isLit) > 500; };
    QVERIFY2(waitUntil(lit, kStartMs), pDialog->readAllStandardError().constData());
    const double dShown = cpuShare(pDialog->processId(), 5000);
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("workspace 9")}), 0);
    // Qt gives up waiting for a frame callback after 100 ms; a frame or two
    // may be in flight before that.
    QTest::qWait(1000);
    const double dHidden = cpuShare(pDialog->processId(), 5000);
    qInfo("CPU share of one core, dialog shown: %.2f %%, on a workspace not shown: %.2f %%", 100.0 * dShown,
          100.0 * dHidden);
    QVERIFY2(dShown > 0.0 && dHidden >= 0.0, pDialog->readAllStandardError().constData());
    QVERIFY2(dHidden <= 0.005, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dHidden)));

    QCOMPARE(m_pSession->swaymsg({QStringLiteral("workspace 1")}), 0);
    QVERIFY(waitUntil([&] {
        const QImage cFirst = m_pSession->grab(kFirst);
        QTest::qWait(120);
        return countPixels(cFirst, isLit) > 500 && cFirst != m_pSession->grab(kFirst);
    }));
    QCOMPARE(stopProblem(pDialog, QStringLiteral("3F")), QString());
}

void TestWayland::compositorStalled_data()
{
    // How long the compositor stays stopped: a hiccup, and outputs asleep.
    QTest::addColumn<int>("stallMs");
    QTest::newRow("0.3 s") << 300;
    QTest::newRow("5 s") << 5000;
    QTest::newRow("30 s") << 30000;
}

void TestWayland::compositorStalled()
{
    // A stopped compositor sends no frame callbacks, as one does not to a
    // surface on an output powered off; Qt drops the frame asked for
    // meanwhile. Once it goes on, so must the saver.
    QFETCH(int, stallMs);
    QProcess* const pSaver = startSaver();
    QVERIFY(pSaver);
    QVERIFY(m_pSession->setCompositorStopped(true));
    if (stallMs >= 5000) {
        // Nothing spent meanwhile, once Qt has given up on the callbacks.
        QTest::qWait(1000);
        const double dStalled = cpuShare(pSaver->processId(), stallMs - 1000);
        qInfo("CPU share of one core while the compositor is stopped: %.2f %%", 100.0 * dStalled);
        QVERIFY2(dStalled >= 0.0 && dStalled <= 0.005,
                 qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dStalled)));
    } else {
        QTest::qWait(stallMs);
    }
    QVERIFY(m_pSession->setCompositorStopped(false));
    // Animating on both outputs within a second.
    QTest::qWait(500);
    const QImage cFirst = m_pSession->grab();
    QTest::qWait(500);
    const QImage cSecond = m_pSession->grab();
    QVERIFY(!cFirst.isNull() && !cSecond.isNull());
    for (const QString& sOutput : {kFirst, kSecond}) {
        const QRect cRect = CWaylandSession::outputRect(sOutput);
        QVERIFY2(countPixels(cFirst.copy(cRect), isLit) > 500, qPrintable(sOutput));
        QVERIFY2(cFirst.copy(cRect) != cSecond.copy(cRect), qPrintable(sOutput + QStringLiteral(" frozen")));
    }
    QCOMPARE(typeKey(), 0);
    QCOMPARE(endProblem(pSaver), QString());
}

void TestWayland::consoleSession()
{
    // sway started from a console: the session's type says "tty", and there
    // is no X server. The saver still covers both outputs.
    QProcessEnvironment cEnvironment = m_pSession->environment();
    cEnvironment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("tty"));
    cEnvironment.remove(QStringLiteral("DISPLAY"));
    QProcess* const pSaver = startSaver(cEnvironment);
    QVERIFY(pSaver);
    QCOMPARE(stopProblem(pSaver), QString());
}

void TestWayland::monitors_data()
{
    // What sway is told before the saver starts, and where each output's
    // part lies in the desk, in device pixels: every place scaled by the
    // largest scale, every size the output's own.
    QTest::addColumn<QString>("monitors");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QList<QRect>>("desk");
    QTest::addColumn<int>("mode");
    const QRect cFirst(0, 0, 640, 480);
    QTest::newRow("span, two of different sizes")
        << "span" << QStringList() << QList<QRect>{cFirst, QRect(640, 0, 480, 360)} << 3;
    // 320x240 in the layout, the second output at its right edge.
    QTest::newRow("span, the first at scale 2")
        << "span"
        << QStringList{QStringLiteral("output HEADLESS-1 scale 2"),
                       QStringLiteral("output HEADLESS-2 position 320 0")}
        << QList<QRect>{cFirst, QRect(640, 0, 480, 360)} << 1;
    QTest::newRow("same, two equal, the second at scale 2")
        << "same" << QStringList{QStringLiteral("output HEADLESS-2 mode 640x480 scale 2")}
        << QList<QRect>{cFirst, QRect(1280, 0, 640, 480)} << 0;
    QTest::newRow("main") << "main" << QStringList() << QList<QRect>{cFirst, QRect(640, 0, 480, 360)} << 2;
    // Animations of their own, not to be compared; but drawn in the
    // output's pixels.
    QTest::newRow("each, the second at scale 2")
        << "each" << QStringList{QStringLiteral("output HEADLESS-2 scale 2")}
        << QList<QRect>{cFirst, QRect(1280, 0, 480, 360)} << 3;
}

void TestWayland::monitors()
{
    QFETCH(QString, monitors);
    QFETCH(QStringList, outputs);
    QFETCH(QList<QRect>, desk);
    QFETCH(int, mode);
    const int iParticles = 3000;
    const int iScale = 6;
    const unsigned iSeed = 7;
    const int iFrames = 15;
    for (const QString& sCommand : outputs)
        QCOMPARE(m_pSession->swaymsg({sCommand}), 0);
    QVERIFY(m_pProgram->writeSettings({{QStringLiteral("Particle"), iParticles},
                                       {QStringLiteral("Mode"), mode},
                                       {QStringLiteral("Scale"), iScale},
                                       {QStringLiteral("Monitors"), monitors}}));
    QProcessEnvironment cEnvironment = m_pSession->environment();
    cEnvironment.insert(QStringLiteral("QUELMAR_SEED"), QString::number(iSeed));
    cEnvironment.insert(QStringLiteral("QUELMAR_FRAMES"), QString::number(iFrames));
    QProcess* const pSaver = m_pSession->start(m_pProgram->path(), {QStringLiteral("/s")}, cEnvironment);

    // Both outputs covered, and held still for half a second.
    const QStringList vOutputs{kFirst, kSecond};
    QList<QImage> vShots;
    QList<QImage> vLast;
    const bool bStill = waitUntil(
        [&] {
            vLast = vShots;
            vShots.clear();
            for (int i = 0; i < vOutputs.size(); ++i) {
                vShots.append(m_pSession->grab(vOutputs.at(i)));
                if (vShots.last().size() != desk.at(i).size() ||
                    !covers(vShots.last(), CWaylandSession::background(vOutputs.at(i))))
                    return false;
            }
            return vShots == vLast;
        },
        kStartMs, 500);
    QVERIFY2(bStill, pSaver->readAllStandardError().constData());

    QRect cBounds;
    for (const QRect& cRect : desk)
        cBounds = cBounds.united(cRect);
    const bool bSpan = monitors == QLatin1String("span");
    const QImage cDesk =
        bSpan ? renderedFrame(cBounds.size(), mode, iScale, iParticles, iSeed, iFrames) : QImage();
    for (int i = 0; i < vOutputs.size(); ++i) {
        const QImage& cShown = vShots.at(i);
        if (monitors == QLatin1String("each")) {
            // The whole output, not a corner of it.
            const QRect cCorner(cShown.width() / 2, cShown.height() / 2, cShown.width() / 2,
                                cShown.height() / 2);
            const int iLit = countPixels(cShown, isLit);
            QVERIFY2(iLit > 100 && countPixels(cShown, isLit, cCorner) > iLit / 10 && !isDoubled(cShown),
                     qPrintable(vOutputs.at(i)));
            continue;
        }
        if (monitors == QLatin1String("main") && i > 0) {
            QVERIFY2(countPixels(cShown, isLit) == 0,
                     qPrintable(vOutputs.at(i) + QStringLiteral(" not black")));
            continue;
        }
        const QImage cExpected =
            bSpan ? cDesk.copy(desk.at(i).translated(-cBounds.topLeft()))
                  : renderedFrame(desk.at(i).size(), mode, iScale, iParticles, iSeed, iFrames);
        QVERIFY(countPixels(cExpected, isLit) > 100);
        QVERIFY2(cShown == cExpected,
                 qPrintable(vOutputs.at(i) + QStringLiteral(" differs from the render")));
    }
    QCOMPARE(stopProblem(pSaver), QString());
}

bool TestWayland::animates(const QStringList& _vOutputs, const QStringList& _vBlack)
{
    return waitUntil([&] {
        QList<QImage> vFirst;
        for (const QString& sOutput : _vOutputs)
            vFirst.append(m_pSession->grab(sOutput));
        QTest::qWait(200);
        for (int i = 0; i < _vOutputs.size(); ++i) {
            const QString& sOutput = _vOutputs.at(i);
            const QImage cShot = m_pSession->grab(sOutput);
            if (cShot.size() != CWaylandSession::outputRect(sOutput).size() ||
                !covers(cShot, CWaylandSession::background(sOutput)))
                return false;
            const bool bBlack = countPixels(cShot, isLit) == 0;
            if (_vBlack.contains(sOutput) ? !bBlack : bBlack || cShot == vFirst.at(i))
                return false;
        }
        return true;
    });
}

void TestWayland::outputsComeAndGo_data()
{
    QTest::addColumn<QString>("monitors");
    QTest::newRow("each") << "each";
    QTest::newRow("same") << "same";
    QTest::newRow("span") << "span";
    QTest::newRow("main") << "main";
}

void TestWayland::outputsComeAndGo()
{
    QFETCH(QString, monitors);
    QVariantMap vSettings = saverSettings();
    vSettings.insert(QStringLiteral("Monitors"), monitors);
    QVERIFY(m_pProgram->writeSettings(vSettings));
    const bool bMain = monitors == QLatin1String("main");
    QProcess* const pSaver = startSaver();
    QVERIFY(pSaver);
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("create_output")}), 0);
    const QString sThird = QStringLiteral("HEADLESS-3");
    QVERIFY2(animates({kFirst, kSecond, sThird}, bMain ? QStringList{kSecond, sThird} : QStringList()),
             "the new output stays uncovered");
    // The first output's scale changed under the saver: drawn in its own
    // pixels still.
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("output HEADLESS-1 scale 2")}), 0);
    QVERIFY2(waitUntil([&] { return !isDoubled(m_pSession->grab(kFirst)); }), "stretched to the new scale");
    QVERIFY2(animates({kFirst, kSecond, sThird}, bMain ? QStringList{kSecond, sThird} : QStringList()),
             "after a scale changed");
    // sway's headless outputs cannot be unplugged; disabled, they are gone
    // for their clients as well.
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("output HEADLESS-2 disable")}), 0);
    QVERIFY2(animates({kFirst, sThird}, bMain ? QStringList{sThird} : QStringList()), "after an output went");
    QCOMPARE(m_pProgram->setting(QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(typeKey(), 0);
    QCOMPARE(endProblem(pSaver), QString());
}

void TestWayland::outputRemoved_data()
{
    // The nested sway's output that goes, and the one that stays.
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("WL-1, the first window's") << QStringLiteral("WL-1") << QStringLiteral("WL-2");
    QTest::newRow("WL-2") << QStringLiteral("WL-2") << QStringLiteral("WL-1");
}

void TestWayland::outputRemoved()
{
    QFETCH(QString, removed);
    QFETCH(QString, kept);
    QVERIFY2(m_pSession->startNestedSway(), qPrintable(m_pSession->error()));
    QProcess* const pSaver = m_pSession->start(m_pProgram->path(), {QStringLiteral("/s")});
    const auto animates = [&](const QString& _sOutput) {
        const QImage cFirst = m_pSession->grab(_sOutput);
        QTest::qWait(200);
        const QImage cSecond = m_pSession->grab(_sOutput);
        return !cFirst.isNull() && countPixels(cFirst, isLit) > 500 && cFirst != cSecond;
    };
    QVERIFY(waitUntil([&] { return animates(QStringLiteral("WL-1")) && animates(QStringLiteral("WL-2")); },
                      kStartMs));
    QCOMPARE(m_pSession->closeNestedOutput(removed), 0);
    QVERIFY(waitUntil([&] { return m_pSession->grab(removed).isNull(); }));
    QTest::qWait(500);
    if (pSaver->state() != QProcess::Running)
        QFAIL(pSaver->readAllStandardError().constData());
    QVERIFY(animates(kept));
    QCOMPARE(m_pProgram->setting(QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(stopProblem(pSaver), QString());
}

// A second saver over the first (two idle daemons): the first to end
// leaves "1F" true while the other still covers the outputs.
void TestWayland::twoSavers()
{
    QProcess* const pFirst = startSaver();
    QVERIFY(pFirst);
    QProcess* const pSecond = m_pSession->start(m_pProgram->path(), {QStringLiteral("/s")});
    const QString sBoth = QStringLiteral("%1 %2").arg(pFirst->processId()).arg(pSecond->processId());
    QVERIFY(waitUntil([&] { return m_pProgram->setting(QStringLiteral("1F.pid")) == sBoth; }, kStartMs));
    QCOMPARE(stopProblem(pFirst, QStringLiteral("1F"), QStringLiteral("true")), QString());
    QVERIFY(waitUntil([&] { return covers(m_pSession->grab(kFirst), CWaylandSession::background(kFirst)); }));
    QCOMPARE(stopProblem(pSecond), QString());
}

void TestWayland::startedBySwayidle()
{
    QProcess* const pIdle = m_pSession->start(
        QStringLiteral("swayidle"), {QStringLiteral("-w"), QStringLiteral("timeout"), QStringLiteral("2"),
                                     m_pProgram->path() + QStringLiteral(" /s")});
    // Each run marks the flag with its own process.
    QString sLastRun;
    for (int iRun = 0; iRun < 2; ++iRun) {
        QVERIFY2(waitUntil(
                     [&] {
                         return m_pProgram->setting(QStringLiteral("1F")) == QLatin1String("true") &&
                                m_pProgram->setting(QStringLiteral("1F.pid")) != sLastRun;
                     },
                     kStartMs),
                 qPrintable(QStringLiteral("run %1 did not start").arg(iRun)));
        sLastRun = m_pProgram->setting(QStringLiteral("1F.pid"));
        QVERIFY(waitUntil(
            [&] { return covers(m_pSession->grab(kSecond), CWaylandSession::background(kSecond)); }));
        QCOMPARE(typeKey(), 0);
        QVERIFY(
            waitUntil([&] { return m_pProgram->setting(QStringLiteral("1F")) == QLatin1String("false"); }));
    }
    QCOMPARE(pIdle->state(), QProcess::Running);
}

void TestWayland::westonFallback()
{
    // weston's first pictures can be black, before its background and panel.
    QVERIFY(waitUntil([&] {
        const QImage cShot = m_pSession->grabWeston();
        return !cShot.isNull() && countPixels(cShot, isLit) > cShot.width() * cShot.height() / 2;
    }));
    const QImage cDesktop = m_pSession->grabWeston();
    QProcess* const pSaver = m_pSession->start(m_pProgram->path(), {QStringLiteral("/s")});
    // Full screen: the whole desktop, its panel too, is the saver's black
    // with particles.
    const auto isBlack = [](const QRgb& _iPixel) {
        return qRed(_iPixel) + qGreen(_iPixel) + qBlue(_iPixel) == 0;
    };
    QImage cFirst;
    QVERIFY2(waitUntil(
                 [&] {
                     cFirst = m_pSession->grabWeston();
                     if (cFirst.size() != kWeston)
                         return false;
                     int iBlack = 0;
                     for (int y = 0; y < kWeston.height(); ++y)
                         for (int x = 0; x < kWeston.width(); ++x)
                             iBlack += isBlack(cFirst.pixel(x, y));
                     // The top rows, where weston's panel is, too.
                     int iTop = 0;
                     for (int x = 0; x < kWeston.width(); ++x)
                         iTop += isBlack(cFirst.pixel(x, 2));
                     return iBlack > kWeston.width() * kWeston.height() / 2 && iTop > kWeston.width() / 2;
                 },
                 kStartMs),
             pSaver->readAllStandardError().constData());
    QVERIFY(cFirst != cDesktop);
    QTest::qWait(200);
    QVERIFY(cFirst != m_pSession->grabWeston());
    QCOMPARE(m_pProgram->setting(QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(stopProblem(pSaver), QString());
}

void TestWayland::dialogWithPreview()
{
    QProcess* const pDialog = m_pSession->start(m_pProgram->path(), {});
    // An ordinary window among the user's, tiled on the first output.
    QJsonObject cWindow;
    QVERIFY2(waitUntil(
                 [&] {
                     for (const QJsonObject& cNode : windowTree(*m_pSession))
                         if (cNode.value(QLatin1String("pid")).toInt() == pDialog->processId())
                             cWindow = cNode;
                     return !cWindow.isEmpty();
                 },
                 kStartMs),
             pDialog->readAllStandardError().constData());
    const QJsonObject cRect = cWindow.value(QLatin1String("rect")).toObject();
    const QRect cArea(cRect.value(QLatin1String("x")).toInt(), cRect.value(QLatin1String("y")).toInt(),
                      cRect.value(QLatin1String("width")).toInt(),
                      cRect.value(QLatin1String("height")).toInt());
    QVERIFY(CWaylandSession::outputRect(kFirst).contains(cArea));
    // Its preview animates: lit pixels that move.
    QImage cFirst;
    QVERIFY(waitUntil([&] {
        cFirst = m_pSession->grab(kFirst).copy(cArea);
        return countPixels(cFirst, isLit) > 200;
    }));
    QVERIFY(waitUntil([&] { return m_pSession->grab(kFirst).copy(cArea) != cFirst; }));
    QCOMPARE(m_pProgram->setting(QStringLiteral("3F")), QStringLiteral("true"));
    QCOMPARE(stopProblem(pDialog, QStringLiteral("3F")), QString());
}

void TestWayland::foreignWindowNeedsX_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("/p 123") << QStringList{QStringLiteral("/p"), QStringLiteral("123")};
    QTest::newRow("--root") << QStringList{QStringLiteral("--root")};
    QTest::newRow("--window-id 0x400001")
        << QStringList{QStringLiteral("--window-id"), QStringLiteral("0x400001")};
}

void TestWayland::foreignWindowNeedsX()
{
    QFETCH(QStringList, arguments);
    // Without a settings file: the program makes none.
    QVERIFY(QFile::remove(m_pProgram->settingsPath()));
    QProcess* const pProgram = m_pSession->start(m_pProgram->path(), arguments);
    QVERIFY(pProgram->waitForFinished(10000));
    QCOMPARE(pProgram->exitCode(), 2);
    QCOMPARE(pProgram->readAllStandardOutput(), QByteArray());
    const QByteArray cError = pProgram->readAllStandardError();
    QCOMPARE(cError.count('\n'), 1);
    QVERIFY2(cError.contains("X server"), cError.constData());
    // Nothing written: no settings file, no flag.
    QVERIFY(!QFile::exists(m_pProgram->settingsPath()));
}

void TestWayland::changedTilesShown_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("particles");

    // Few particles: a frame changes a small part of the surface only.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 400;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << 1500;
}

// After many frames, each damaging what it changed, the compositor shows
// exactly the frame at the sizes of today's monitors.
void TestWayland::changedTilesShown()
{
    QFETCH(QSize, size);
    QFETCH(int, particles);
    const QString sMode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("output"), kSecond, QStringLiteral("position"),
                                  QString::number(size.width()), QStringLiteral("0")}),
             0);
    QCOMPARE(m_pSession->swaymsg({QStringLiteral("output"), kFirst, QStringLiteral("mode"), sMode}), 0);
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid() &&
            QFile::setPermissions(cDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    const QString sReference = cDir.filePath(QStringLiteral("reference.png"));
    QProcess* const pWindow =
        m_pSession->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--window"), QString::number(particles), sReference});
    QByteArray cOut;
    QVERIFY(waitUntil(
        [&] {
            cOut += pWindow->readAllStandardOutput();
            return cOut.contains("ready") || pWindow->state() == QProcess::NotRunning;
        },
        120000));
    QVERIFY2(cOut.contains("ready"), (cOut + pWindow->readAllStandardError()).constData());
    QVERIFY2(cOut.contains("direct 1\n"), cOut.constData());
    // Qt's Wayland backing store paints the buffer itself at every frame (or
    // hands out another), so the frame is cleared and damaged whole there;
    // what the compositor shows must be the frame all the same.
    qInfo("frames that damaged part of the surface only: %s",
          cOut.mid(cOut.indexOf("partial ") + 8).split('\n').value(0).constData());
    // The last frame's commit reaches the screen.
    QTest::qWait(500);
    const QImage cShown = m_pSession->grab(kFirst).convertToFormat(QImage::Format_RGB32);
    const QImage cExpected = QImage(sReference).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(cShown.size(), size);
    QCOMPARE(cExpected.size(), size);
    int iDiffer = 0;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* const pShown = reinterpret_cast<const QRgb*>(cShown.constScanLine(y));
        const QRgb* const pExpected = reinterpret_cast<const QRgb*>(cExpected.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            iDiffer += pShown[x] != pExpected[x];
    }
    QCOMPARE(iDiffer, 0);
    QVERIFY(countPixels(cExpected, isLit) > 0);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--window") == 0)
        return runWindow(argc, argv, std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication cApplication(argc, argv);
    TestWayland cTest;
    return QTest::qExec(&cTest, argc, argv);
}
#include "tst_wayland.moc"

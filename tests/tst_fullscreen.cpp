// SPDX-License-Identifier: GPL-3.0-or-later
// The full-screen saver as a user meets it: the real program started with
// "/s" on an X server with two monitors side by side, watched through
// screenshots, window queries and its settings file, and ended with real
// input from xdotool. Every case has its own X server and its own copy of the
// program.

#include "ccolorscale.h"
#include "pixels.h"
#include "programrun.h"
#include "settings.h"
#include "wait.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/types.h>

namespace {

const QSize kMonitor(640, 480);
// The desktop's colour, which no colour scale has: a pixel of it is one that
// no saver window has painted yet.
const QRgb kDesktop = 0xFF123456u;

// Generous bounds for a loaded machine; a healthy run needs a fraction.
const int kStartMs = 20000;
const int kEndMs = 10000;

QImage half(const QImage& _cScreen, const int& _iMonitor)
{
    return _cScreen.copy(QRect(QPoint(_iMonitor * kMonitor.width(), 0), kMonitor));
}

bool isDesktop(const QRgb& _iPixel)
{
    return _iPixel == kDesktop;
}

// Every colour that the scale can give a particle, at a fine step of the
// value (the scales mix their stops linearly, so a fine step meets them all).
QSet<QRgb> palette(const int& _iScale)
{
    CColorScale cScale;
    cScale.setIndex(_iScale);
    QSet<QRgb> vColors;
    for (int i = 0; i <= 200000; ++i)
        vColors.insert(cScale.color(i / 200000.0) | 0xFF000000u);
    return vColors;
}

// One run of "quelmar /s": the process, a watch on the root window's saver
// property, and the two windows.
class CSaverRun : public CProgramRun
{
public:
    // Writes the settings file ("Particle", "Mode", "Scale") and starts the
    // saver on a new server: two monitors side by side (Xinerama), or with
    // _bRandr one monitor on a RandR screen that monitors can join.
    bool start(const QVariantMap& _vSettings, const bool& _bRandr = false);
    // Runs an xdotool step: "move 0" or "move 1" (a new pointer position on
    // that monitor), "key", "button", "wheel"; or sends the saver a signal:
    // "SIGTERM", "SIGINT", "SIGHUP".
    void input(const QString& _sStep);
    // Waits until the saver's visible windows have exactly these geometries,
    // first built first; false (with m_sError) when they never do.
    bool waitWindows(const QList<QRect>& _vGeometries);
    // Waits until the saver has painted every pixel of these areas.
    bool waitCovered(const QList<QRect>& _vAreas);
    bool isRunning() const { return m_pSaver && m_pSaver->state() == QProcess::Running; }
    // Waits for the end; true when the program ended by itself with status 0,
    // else m_sError says what happened.
    bool endsCleanly();
    // Values of the saver property seen so far, oldest first ("-" for absent).
    QStringList announcements() const;
    // The saver property's value as xprop reads it now ("-" for absent).
    QString announcement() const;
    QImage grab() const { return server().grab(); }
    // The saver's flag ("1F") as the program reads it.
    bool flag() const { return readSetting(settingsPath(), QStringLiteral("1F")).toBool(); }

    QProcess* m_pSaver = nullptr;
    QProcess* m_pSpy = nullptr;
    // Window 0 first; each with its geometry on the desktop.
    QStringList m_vWindows;
    QList<QRect> m_vGeometries;
    QString m_sError;

private:
    int m_iStep = 0;
};

bool CSaverRun::start(const QVariantMap& _vSettings, const bool& _bRandr)
{
    if (!isValid()) {
        m_sError = error();
        return false;
    }
    if (!writeSettings(_vSettings)) {
        m_sError = QStringLiteral("no settings file");
        return false;
    }
    if (!(_bRandr ? server().startXorgRandr(kMonitor) : server().startXorgDummy(2, kMonitor))) {
        m_sError = QStringLiteral("Xorg did not start:\n") + server().log().right(3000);
        return false;
    }
    // xprop gives up on a property whose name the server does not know yet:
    // make the name known, and leave the root window without the property.
    const QString sProperty = QStringLiteral("_QUELMAR_SAVER_RUNNING");
    server().run(QStringLiteral("xprop"),
                 {QStringLiteral("-root"), QStringLiteral("-f"), sProperty, QStringLiteral("32c"),
                  QStringLiteral("-set"), sProperty, QStringLiteral("0")});
    server().run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), sProperty});
    m_pSpy =
        startProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy"), sProperty});
    // The watch reports the property's first state before the saver starts.
    if (!waitUntil([&] { return m_pSpy->canReadLine(); }, kStartMs)) {
        m_sError = QStringLiteral("xprop -spy reported nothing");
        return false;
    }
    server().run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#123456")});
    m_pSaver = CProgramRun::start({QStringLiteral("/s")});
    // Ready when a window of the program is mapped on every monitor, and
    // when they have painted over the whole of them.
    QList<QRect> vMonitors{QRect(QPoint(0, 0), kMonitor)};
    if (!_bRandr)
        vMonitors.append(QRect(QPoint(kMonitor.width(), 0), kMonitor));
    return waitWindows(vMonitors) && waitCovered(vMonitors);
}

bool CSaverRun::waitWindows(const QList<QRect>& _vGeometries)
{
    const bool bReady = waitUntil(
        [&] {
            // Oldest first: window 0 first.
            m_vWindows = server().visibleWindows(m_pSaver->processId());
            m_vGeometries.clear();
            for (const QString& sWindow : m_vWindows)
                m_vGeometries.append(server().geometry(sWindow));
            return m_vGeometries == _vGeometries;
        },
        kStartMs);
    if (!bReady) {
        QStringList vSeen;
        for (const QRect& cRect : m_vGeometries)
            vSeen.append(QStringLiteral("%1x%2+%3+%4")
                             .arg(cRect.width())
                             .arg(cRect.height())
                             .arg(cRect.x())
                             .arg(cRect.y()));
        m_sError = QStringLiteral("the saver's windows are not where the monitors are: %1 %2")
                       .arg(vSeen.join(QLatin1Char(' ')))
                       .arg(QString::fromLocal8Bit(m_pSaver->readAllStandardError()));
    }
    return bReady;
}

bool CSaverRun::waitCovered(const QList<QRect>& _vAreas)
{
    if (!waitUntil(
            [&] {
                const QImage cScreen = grab();
                if (cScreen.isNull())
                    return false;
                for (const QRect& cArea : _vAreas)
                    if (!cScreen.rect().contains(cArea) || countPixels(cScreen, isDesktop, cArea) > 0)
                        return false;
                return true;
            },
            kStartMs)) {
        m_sError = QStringLiteral("the saver's windows leave part of the monitors unpainted");
        return false;
    }
    return true;
}

void CSaverRun::input(const QString& _sStep)
{
    ++m_iStep;
    if (_sStep.startsWith(QLatin1String("move"))) {
        const int iMonitor = _sStep.section(QLatin1Char(' '), 1).toInt();
        // A position of its own for every step, so that every step moves.
        const int x = iMonitor * kMonitor.width() + 40 + (m_iStep * 37) % 560;
        const int y = 40 + (m_iStep * 23) % 400;
        server().xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    } else if (_sStep == QLatin1String("key")) {
        server().xdotool({QStringLiteral("key"), QStringLiteral("x")});
    } else if (_sStep == QLatin1String("button")) {
        server().xdotool({QStringLiteral("click"), QStringLiteral("1")});
    } else if (_sStep == QLatin1String("wheel")) {
        server().xdotool({QStringLiteral("click"), QStringLiteral("4")});
        server().xdotool({QStringLiteral("click"), QStringLiteral("5")});
    } else if (_sStep.startsWith(QLatin1String("SIG"))) {
        const int iSignal = _sStep == QLatin1String("SIGTERM")  ? SIGTERM
                            : _sStep == QLatin1String("SIGINT") ? SIGINT
                                                                : SIGHUP;
        ::kill(static_cast<pid_t>(m_pSaver->processId()), iSignal);
    }
    // Motion that queues up reaches Qt as one event: give each step its turn.
    QTest::qWait(150);
}

bool CSaverRun::endsCleanly()
{
    m_sError = exitProblem(m_pSaver, 0, kEndMs);
    return m_sError.isEmpty();
}

QStringList CSaverRun::announcements() const
{
    QStringList vValues;
    const QString sOutput = QString::fromLocal8Bit(m_pSpy->peek(1 << 20));
    for (const QString& sLine : sOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        vValues.append(sLine.contains(QLatin1Char('=')) ? sLine.section(QLatin1Char('='), 1).trimmed()
                                                        : QStringLiteral("-"));
    return vValues;
}

QString CSaverRun::announcement() const
{
    QByteArray cOutput;
    server().run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_QUELMAR_SAVER_RUNNING")},
                 &cOutput);
    return cOutput.contains('=') ? QString::fromLatin1(cOutput).section(QLatin1Char('='), 1).trimmed()
                                 : QStringLiteral("-");
}

} // namespace

class TestFullScreen : public QObject
{
    Q_OBJECT

private slots:
    void windowsAndAnnouncement();
    void exitRules_data();
    void exitRules();
    void settingsAnimated_data();
    void settingsAnimated();
    void animatesUnderWindowsThatShowLittle_data();
    void animatesUnderWindowsThatShowLittle();
    void monitorsChange();
    void scaleFactors_data();
    void scaleFactors();
};

void TestFullScreen::windowsAndAnnouncement()
{
    CSaverRun cRun;
    // A fifth of the default population: plenty to see, light on a busy machine.
    QVERIFY2(
        cRun.start(
            {{QStringLiteral("Particle"), 20000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}}),
        qPrintable(cRun.m_sError));
    // Window i covers monitor i, frameless and marked full screen.
    QCOMPARE(cRun.m_vGeometries.at(0), QRect(QPoint(0, 0), kMonitor));
    QCOMPARE(cRun.m_vGeometries.at(1), QRect(QPoint(kMonitor.width(), 0), kMonitor));
    for (const QString& sWindow : cRun.m_vWindows) {
        QByteArray cProperties;
        QCOMPARE(cRun.server().run(QStringLiteral("xprop"),
                                   {QStringLiteral("-id"), sWindow, QStringLiteral("_NET_WM_STATE"),
                                    QStringLiteral("_MOTIF_WM_HINTS")},
                                   &cProperties),
                 0);
        QVERIFY2(cProperties.contains("_NET_WM_STATE_FULLSCREEN"), cProperties.constData());
        // Motif hints: flags with "decorations" set, and no decorations.
        QVERIFY2(cProperties.contains("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x1, 0x0"),
                 cProperties.constData());
    }

    // Both monitors animate: lit, and changing from frame to frame.
    const QImage cFirst = cRun.grab();
    QTest::qWait(200);
    const QImage cSecond = cRun.grab();
    QCOMPARE(cFirst.size(), QSize(2 * kMonitor.width(), kMonitor.height()));
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(countPixels(half(cFirst, i), isLit) > 2000, qPrintable(QString::number(i)));
        QVERIFY2(countPixels(half(cSecond, i), isLit) > 2000, qPrintable(QString::number(i)));
        QVERIFY2(half(cFirst, i) != half(cSecond, i), qPrintable(QString::number(i)));
    }

    // While it runs: the flag, and the root window's property names the saver.
    QVERIFY(cRun.flag());
    const QString sPid = QString::number(cRun.m_pSaver->processId());
    QVERIFY(waitUntil([&] { return cRun.announcements().size() >= 3; }, kEndMs));
    QCOMPARE(cRun.announcements(), QStringList({QStringLiteral("-"), sPid, sPid}));
    QCOMPARE(cRun.announcement(), sPid);

    cRun.input(QStringLiteral("key"));
    QVERIFY2(cRun.endsCleanly(), qPrintable(cRun.m_sError));
    QVERIFY(!cRun.flag());
    // Announced and withdrawn once for each window.
    QVERIFY(waitUntil([&] { return cRun.announcements().size() >= 5; }, kEndMs));
    QCOMPARE(cRun.announcements(),
             QStringList({QStringLiteral("-"), sPid, sPid, QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(cRun.announcement(), QStringLiteral("0"));
}

void TestFullScreen::exitRules_data()
{
    // Steps that must leave the saver running, then the step that ends it.
    QTest::addColumn<QStringList>("harmless");
    QTest::addColumn<QString>("ending");
    const QString sMove0 = QStringLiteral("move 0");
    const QString sMove1 = QStringLiteral("move 1");
    QStringList vEleven;
    for (int i = 0; i < 11; ++i)
        vEleven << sMove0;
    QStringList vSixAndFive;
    for (int i = 0; i < 11; ++i)
        vSixAndFive << (i < 6 ? sMove0 : sMove1);
    QTest::newRow("twelfth move") << vEleven << sMove0;
    QTest::newRow("six moves on each monitor") << vSixAndFive << sMove1;
    QTest::newRow("key") << QStringList() << QStringLiteral("key");
    QTest::newRow("button") << QStringList() << QStringLiteral("button");
    QTest::newRow("wheel, then a key")
        << QStringList({QStringLiteral("wheel"), QStringLiteral("wheel")}) << QStringLiteral("key");
    // What a screen-saver daemon, systemd, kill or a terminal sends.
    QTest::newRow("SIGTERM") << QStringList() << QStringLiteral("SIGTERM");
    QTest::newRow("SIGINT") << QStringList() << QStringLiteral("SIGINT");
    QTest::newRow("SIGHUP") << QStringList() << QStringLiteral("SIGHUP");
}

void TestFullScreen::exitRules()
{
    QFETCH(QStringList, harmless);
    QFETCH(QString, ending);
    CSaverRun cRun;
    // A small population: every event is handled between short frames.
    QVERIFY2(
        cRun.start(
            {{QStringLiteral("Particle"), 1000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}}),
        qPrintable(cRun.m_sError));
    for (const QString& sStep : harmless)
        cRun.input(sStep);
    // Time for a wrongly ended saver to go.
    QTest::qWait(400);
    QVERIFY2(cRun.isRunning(), "ended too early");
    QVERIFY(cRun.flag());
    cRun.input(ending);
    QVERIFY2(cRun.endsCleanly(), qPrintable(cRun.m_sError));
    // Every window's destructor ran: the flag and the notice are withdrawn.
    QVERIFY(!cRun.flag());
    QCOMPARE(cRun.announcement(), QStringLiteral("0"));
}

void TestFullScreen::settingsAnimated_data()
{
    QTest::addColumn<int>("particles");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::newRow("no particles") << 0 << 1 << 2;
    QTest::newRow("300 Fountain Grass") << 300 << 1 << 2;
    QTest::newRow("3000 Ring Blue") << 3000 << 2 << 0;
}

void TestFullScreen::settingsAnimated()
{
    QFETCH(int, particles);
    QFETCH(int, mode);
    QFETCH(int, scale);
    CSaverRun cRun;
    QVERIFY2(cRun.start({{QStringLiteral("Particle"), particles},
                         {QStringLiteral("Mode"), mode},
                         {QStringLiteral("Scale"), scale}}),
             qPrintable(cRun.m_sError));
    const QSet<QRgb> vPalette = palette(scale);
    // "Ring" launches its particles from a circle of 0.95 times the half
    // height around the centre, "Fountain" from the centre itself.
    const QPointF cCentre(kMonitor.width() / 2.0, kMonitor.height() / 2.0);
    const double dRadius = 0.95 * kMonitor.height() / 2;
    int iLit = 0;
    int iOnCircle = 0;
    for (int iShot = 0; iShot < 2; ++iShot) {
        QTest::qWait(200);
        const QImage cScreen = cRun.grab();
        for (int i = 0; i < 2; ++i) {
            const QImage cImage = half(cScreen, i);
            int iLitHere = 0;
            for (int y = 0; y < cImage.height(); ++y) {
                for (int x = 0; x < cImage.width(); ++x) {
                    const QRgb iPixel = cImage.pixel(x, y);
                    if (!isLit(iPixel))
                        continue;
                    ++iLitHere;
                    QVERIFY2(vPalette.contains(iPixel), qPrintable(QString::number(iPixel, 16)));
                    if (std::abs(std::hypot(x - cCentre.x(), y - cCentre.y()) - dRadius) < 1.5)
                        ++iOnCircle;
                }
            }
            // One pixel a particle at most.
            QVERIFY2(iLitHere <= particles, qPrintable(QString::number(iLitHere)));
            QCOMPARE(iLitHere > 0, particles > 0);
            iLit += iLitHere;
        }
    }
    // The circle holds about 1.4 % of the pixels: a Fountain seldom crosses
    // it, while a Ring's relaunched particles sit on it.
    if (particles > 0) {
        const double dShare = double(iOnCircle) / iLit;
        QVERIFY2(mode == 2 ? dShare > 0.02 : dShare < 0.01, qPrintable(QString::number(dShare)));
    }
    cRun.input(QStringLiteral("key"));
    QVERIFY2(cRun.endsCleanly(), qPrintable(cRun.m_sError));
}

void TestFullScreen::animatesUnderWindowsThatShowLittle_data()
{
    // Above the saver, the screen's size, yet showing next to nothing: a
    // window shaped to one pixel (an on-screen display, a screen annotation
    // tool), and one that shows nothing at all.
    QTest::addColumn<bool>("shaped"); // else input-only
    QTest::newRow("shaped to one pixel") << true;
    QTest::newRow("input-only") << false;
}

void TestFullScreen::animatesUnderWindowsThatShowLittle()
{
    QFETCH(bool, shaped);
    CProgramRun cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettings(
        {{QStringLiteral("Particle"), 20000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}}));
    QVERIFY(cRun.server().startXvfb(kMonitor));
    QVERIFY(cRun.windows().isValid());
    QProcess* pSaver = cRun.start({QStringLiteral("/s")});
    QVERIFY2(waitUntil([&] { return countPixels(cRun.server().grab(), isLit) > 2000; }, kStartMs),
             pSaver->readAllStandardError().constData());

    const QRect cScreen(QPoint(0, 0), kMonitor);
    if (shaped)
        cRun.windows().createShapedWindow(cScreen, {QRect(0, 0, 1, 1)}, 0xFF00FF);
    else
        cRun.windows().createInputOnlyWindow(cScreen);
    // The saver looks once a second whether it can be seen.
    QTest::qWait(1500);
    const QImage cFirst = cRun.server().grab();
    QTest::qWait(300);
    const QImage cSecond = cRun.server().grab();
    QVERIFY2(countPixels(cFirst, isLit) > 2000, "no particles on the screen");
    QVERIFY2(cFirst != cSecond, "the saver stopped under a window that hides none of it");

    ::kill(static_cast<pid_t>(pSaver->processId()), SIGTERM);
    QCOMPARE(exitProblem(pSaver, 0, kEndMs), QString());
}

// Monitors that come, change and go while the saver runs, on one RandR
// screen of the dummy driver: every monitor is covered by a window of its
// own, a window follows its monitor, and the saver's flag and notice stay
// until it ends.
void TestFullScreen::monitorsChange()
{
    CSaverRun cRun;
    // "Fountain": launched from the centre, so the picture shows whether the
    // animation fills its window.
    QVERIFY2(
        cRun.start(
            {{QStringLiteral("Particle"), 20000}, {QStringLiteral("Mode"), 1}, {QStringLiteral("Scale"), 1}},
            true),
        qPrintable(cRun.m_sError));
    const QString sPid = QString::number(cRun.m_pSaver->processId());
    const QRect cFirst(QPoint(0, 0), kMonitor);

    // Added to the right.
    QVERIFY(cRun.server().randrMonitor(1, kMonitor, QPoint(kMonitor.width(), 0)));
    QRect cSecond(QPoint(kMonitor.width(), 0), kMonitor);
    QVERIFY2(cRun.waitWindows({cFirst, cSecond}), qPrintable(cRun.m_sError));
    QVERIFY2(cRun.waitCovered({cFirst, cSecond}), qPrintable(cRun.m_sError));
    QVERIFY(waitUntil([&] { return cRun.announcements().size() >= 3; }, kEndMs));
    QCOMPARE(cRun.announcements(), QStringList({QStringLiteral("-"), sPid, sPid}));

    // Resized, then moved below the first: the window follows, and the
    // animation is centred in it.
    const QSize cLarger(800, 600);
    for (const QPoint& cAt : {QPoint(kMonitor.width(), 0), QPoint(0, kMonitor.height())}) {
        QVERIFY(cRun.server().randrMonitor(1, cLarger, cAt));
        cSecond = QRect(cAt, cLarger);
        QVERIFY2(cRun.waitWindows({cFirst, cSecond}), qPrintable(cRun.m_sError));
        QVERIFY2(cRun.waitCovered({cFirst, cSecond}), qPrintable(cRun.m_sError));
        QTest::qWait(300);
        const QImage cImage = cRun.grab().copy(cSecond);
        const int iCount = countPixels(cImage, isLit);
        QVERIFY2(iCount > 1000, qPrintable(QString::number(iCount)));
        const int iCentre = centroid(cImage, isLit).x();
        QVERIFY2(std::abs(iCentre - cLarger.width() / 2.0) < cLarger.width() / 20.0,
                 qPrintable(QString::number(iCentre)));
    }

    // Removed: its window goes, the saver runs on.
    QVERIFY(cRun.server().randrMonitor(1, QSize()));
    QVERIFY2(cRun.waitWindows({cFirst}), qPrintable(cRun.m_sError));
    QTest::qWait(300);
    QVERIFY(cRun.isRunning());
    QVERIFY(cRun.flag());
    QCOMPARE(cRun.announcement(), sPid);

    cRun.input(QStringLiteral("key"));
    QVERIFY2(cRun.endsCleanly(), qPrintable(cRun.m_sError));
    QVERIFY(!cRun.flag());
    QVERIFY(waitUntil([&] { return cRun.announcements().size() >= 4; }, kEndMs));
    QCOMPARE(cRun.announcements(), QStringList({QStringLiteral("-"), sPid, sPid, QStringLiteral("0")}));
}

void TestFullScreen::scaleFactors_data()
{
    // A desktop's scale factor, which Qt applies to window sizes in whole
    // scaled pixels: 1280 / 1.75 and 1024 / 3 are not whole.
    QTest::addColumn<QSize>("monitor");
    QTest::addColumn<int>("monitors");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    for (const char* pFactor : {"1.25", "1.5", "1.75", "2", "2.25", "2.5", "2.75", "3"})
        QTest::addRow("%s at 1280x1024", pFactor)
            << QSize(1280, 1024) << 1 << QByteArray("QT_SCALE_FACTOR") << QByteArray(pFactor);
    QTest::newRow("3 at 1024x768") << QSize(1024, 768) << 1 << QByteArray("QT_SCALE_FACTOR")
                                   << QByteArray("3");
    QTest::newRow("per screen, 1.75 and 3")
        << QSize(1024, 768) << 2 << QByteArray("QT_SCREEN_SCALE_FACTORS") << QByteArray("1.75;3");
}

void TestFullScreen::scaleFactors()
{
    QFETCH(QSize, monitor);
    QFETCH(int, monitors);
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    // Magenta is in no colour scale, and Green's particles are pure green:
    // a magenta pixel is one the saver left uncovered.
    const auto fMagenta = [](const QRgb& _iPixel) { return (_iPixel & 0xFFFFFFu) == 0xFF00FFu; };
    int iGreen = 0;
    while (CColorScale::name(iGreen) != QLatin1String("Green"))
        ++iGreen;
    CProgramRun cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettings({{QStringLiteral("Particle"), 2000},
                                {QStringLiteral("Mode"), 1},
                                {QStringLiteral("Scale"), iGreen}}));
    CXServer& cServer = cRun.server();
    QVERIFY2(cServer.startXorgDummy(monitors, monitor), qPrintable(cServer.log().right(3000)));
    QCOMPARE(cServer.run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#FF00FF")}),
             0);
    const QSize cDesktop(monitor.width() * monitors, monitor.height());
    QCOMPARE(countPixels(cServer.grab(), fMagenta), cDesktop.width() * cDesktop.height());

    QProcessEnvironment cEnvironment = cRun.environment();
    cEnvironment.insert(QString::fromLatin1(variable), QString::fromLatin1(value));
    QProcess& cSaver = *cRun.start({QStringLiteral("/s")}, cEnvironment);
    QVERIFY(cSaver.waitForStarted());
    QImage cScreen;
    const bool bCovered = waitUntil(
        [&] {
            cScreen = cServer.grab();
            return cScreen.size() == cDesktop && countPixels(cScreen, fMagenta) == 0;
        },
        kStartMs);
    if (!bCovered) {
        // Where the desktop shows: the first and last magenta pixel.
        QRect cLeft;
        for (int y = 0; y < cScreen.height(); ++y)
            for (int x = 0; x < cScreen.width(); ++x)
                if (fMagenta(cScreen.pixel(x, y)))
                    cLeft |= QRect(x, y, 1, 1);
        QFAIL(qPrintable(QStringLiteral("%1 magenta pixels within %2x%3+%4+%5; %6")
                             .arg(countPixels(cScreen, fMagenta))
                             .arg(cLeft.width())
                             .arg(cLeft.height())
                             .arg(cLeft.x())
                             .arg(cLeft.y())
                             .arg(QString::fromLocal8Bit(cSaver.readAllStandardError()))));
    }
    // The saver draws its particles, and is still running.
    QVERIFY(waitUntil([&] { return countPixels(cServer.grab(), isGreen) > 0; }, kStartMs));
    QCOMPARE(cSaver.state(), QProcess::Running);
    cSaver.terminate();
    QCOMPARE(exitProblem(&cSaver, 0, kEndMs), QString());
}

QTEST_GUILESS_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"

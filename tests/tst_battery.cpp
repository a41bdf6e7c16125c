// SPDX-License-Identifier: GPL-3.0-or-later
// The saver on a laptop: with "black" on battery it goes black, computing
// nothing, while the machine runs on battery or in the power-saver profile,
// and animates again back on mains. The power source is a system bus of the
// test's own (never the machine's) with UPower and power-profiles-daemon
// mocked by python3-dbusmock, steered as a charger pulled out would steer
// them; the saver, the hack and the preview run on Xvfb and are watched
// through screenshots and their CPU time.

#include "pixels.h"
#include "programrun.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace {

// Generous bounds for a loaded machine; a healthy run takes a fraction.
const int kStartMs = 20000;
const int kSwitchMs = 3000;
// A black saver computes nothing; what stays is the preview's poll once a
// second (its flags), a millisecond or several under AddressSanitizer. 25
// frames of 100,000 particles take 5 % and more.
const double kBlackShare = 0.02;
// Nor does it wake up: a 40 ms clock alone would wake it 75 times in 3 s.
const qint64 kBlackWakeUps = 20;

const QString kPython = QStringLiteral("/usr/bin/python3");

// How often the process's GUI thread has slept and woken so far (its
// voluntary context switches); -1 when it is gone. A 40 ms clock wakes it
// 25 times a second, even with no frame to compute.
qint64 wakeUps(const qint64& _iPid)
{
    QFile cStatus(QStringLiteral("/proc/%1/task/%1/status").arg(_iPid));
    if (!cStatus.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& cLine : cStatus.readAll().split('\n'))
        if (cLine.startsWith("voluntary_ctxt_switches:"))
            return cLine.mid(cLine.indexOf(':') + 1).trimmed().toLongLong();
    return -1;
}

// A power source the saver follows, as its service offers it.
enum class ESource
{
    UPower,         // UPower's OnBattery
    Profiles,       // power-profiles-daemon's ActiveProfile
    UPowerProfiles, // the same under the name it has with UPower
};

struct CSourceInfo
{
    QString sService;
    QString sPath;
    QString sInterface;
    QString sProperty;
    QVariant cMains;
    QVariant cSaving;
};

CSourceInfo info(const ESource& _eSource)
{
    switch (_eSource) {
    case ESource::UPower:
        return {"org.freedesktop.UPower",
                "/org/freedesktop/UPower",
                "org.freedesktop.UPower",
                "OnBattery",
                false,
                true};
    case ESource::Profiles:
        return {"net.hadess.PowerProfiles",
                "/net/hadess/PowerProfiles",
                "net.hadess.PowerProfiles",
                "ActiveProfile",
                "balanced",
                "power-saver"};
    case ESource::UPowerProfiles:
        break;
    }
    return {"org.freedesktop.UPower.PowerProfiles",
            "/org/freedesktop/UPower/PowerProfiles",
            "org.freedesktop.UPower.PowerProfiles",
            "ActiveProfile",
            "performance",
            "power-saver"};
}

// A system bus of the test's own: a dbus-daemon on a socket in a folder of
// its own, and the services of a laptop mocked on it. Everything ends with
// the object.
class CSystemBus
{
public:
    CSystemBus()
    {
        const QString sConfig = m_cDir.filePath(QStringLiteral("bus.conf"));
        QFile cConfig(sConfig);
        if (!m_cDir.isValid() || !cConfig.open(QIODevice::WriteOnly)) {
            m_sError = QStringLiteral("no folder for the bus");
            return;
        }
        // As python3-dbusmock's own system bus: anyone may own any name and
        // call and hear anything; no service is started on demand.
        cConfig.write(QStringLiteral("<busconfig><type>system</type><listen>unix:path=%1</listen>"
                                     "<policy context=\"default\"><allow send_destination=\"*\" "
                                     "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                     "</policy></busconfig>\n")
                          .arg(m_cDir.filePath(QStringLiteral("bus")))
                          .toUtf8());
        cConfig.close();
        m_cDaemon.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + sConfig, QStringLiteral("--nofork"),
                         QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
        if (!waitUntil([&] { return m_cDaemon.canReadLine(); }, kStartMs)) {
            m_sError = QStringLiteral("dbus-daemon gave no address: ") +
                       QString::fromLocal8Bit(m_cDaemon.readAllStandardError());
            return;
        }
        m_sAddress = QString::fromLocal8Bit(m_cDaemon.readLine()).trimmed();
        m_sConnection = QStringLiteral("test-system-bus-%1").arg(m_cDaemon.processId());
        if (!bus().isConnected())
            m_sError = QStringLiteral("no connection to ") + m_sAddress;
    }

    ~CSystemBus()
    {
        QDBusConnection::disconnectFromBus(m_sConnection);
        for (const std::unique_ptr<CChildProcess>& pMock : m_vMocks) {
            pMock->kill();
            pMock->waitForFinished(5000);
        }
        m_cDaemon.kill();
        m_cDaemon.waitForFinished(5000);
    }

    bool isValid() const { return m_sError.isEmpty(); }
    QString error() const { return m_sError; }
    QString address() const { return m_sAddress; }
    // The daemon stops answering, as one that hangs: it still takes
    // connections, and never says a word.
    void hang() { ::kill(static_cast<pid_t>(m_cDaemon.processId()), SIGSTOP); }

    // Starts the service of _eSource with its property at _cValue, and
    // waits until it is on the bus.
    bool startSource(const ESource& _eSource, const QVariant& _cValue)
    {
        const CSourceInfo cInfo = info(_eSource);
        QStringList vArguments = {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                  QStringLiteral("--system")};
        if (_eSource == ESource::UPowerProfiles) {
            // No template of its own: a bare object, given the property below.
            vArguments << cInfo.sService << cInfo.sPath << cInfo.sInterface;
        } else {
            const QString sValue = _cValue.type() == QVariant::Bool ? (_cValue.toBool() ? "true" : "false")
                                                                    : "\"" + _cValue.toString() + "\"";
            vArguments << QStringLiteral("--template")
                       << (_eSource == ESource::UPower ? QStringLiteral("upower")
                                                       : QStringLiteral("power_profiles_daemon"))
                       << QStringLiteral("-p") << QStringLiteral("{\"%1\": %2}").arg(cInfo.sProperty, sValue);
        }
        m_vMocks.push_back(std::make_unique<CChildProcess>());
        CChildProcess& cMock = *m_vMocks.back();
        QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
        cEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_sAddress);
        cMock.setProcessEnvironment(cEnvironment);
        cMock.start(kPython, vArguments);
        if (!waitUntil([&] { return bus().interface()->isServiceRegistered(cInfo.sService).value(); },
                       kStartMs)) {
            m_sError = cInfo.sService + QStringLiteral(" did not come: ") +
                       QString::fromLocal8Bit(cMock.readAllStandardError());
            return false;
        }
        if (_eSource == ESource::UPowerProfiles)
            return call(cInfo, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"),
                        {cInfo.sInterface, cInfo.sProperty, QVariant::fromValue(QDBusVariant(_cValue))});
        return true;
    }

    // Sets the property of _eSource, as the service does when the power
    // changes; the mock tells its listeners.
    bool set(const ESource& _eSource, const QVariant& _cValue)
    {
        const CSourceInfo cInfo = info(_eSource);
        return call(cInfo, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {cInfo.sInterface, cInfo.sProperty, QVariant::fromValue(QDBusVariant(_cValue))});
    }

private:
    QDBusConnection bus() const { return QDBusConnection::connectToBus(m_sAddress, m_sConnection); }

    bool call(const CSourceInfo& _cInfo, const QString& _sInterface, const QString& _sMethod,
              const QVariantList& _vArguments)
    {
        QDBusMessage cCall =
            QDBusMessage::createMethodCall(_cInfo.sService, _cInfo.sPath, _sInterface, _sMethod);
        cCall.setArguments(_vArguments);
        const QDBusMessage cReply = bus().call(cCall, QDBus::Block, 10000);
        if (cReply.type() == QDBusMessage::ReplyMessage)
            return true;
        m_sError = _sMethod + QStringLiteral(": ") + cReply.errorMessage();
        return false;
    }

    QTemporaryDir m_cDir;
    CChildProcess m_cDaemon;
    std::vector<std::unique_ptr<CChildProcess>> m_vMocks;
    QString m_sAddress;
    QString m_sConnection;
    QString m_sError;
};

// One run of the program on Xvfb, in one of its ways: the saver ("/s"), the
// hack or the preview ("/p") in a host window of the test's, with the
// default 100,000 "Rotor" particles in "Green" and the given on-battery
// choice in the settings file.
class CPowerRun : public CProgramRun
{
public:
    bool start(const QString& _sWay, const QString& _sOnBattery, const QString& _sBusAddress)
    {
        QVariantMap vSettings = {
            {QStringLiteral("Particle"), 100000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 3}};
        if (!_sOnBattery.isEmpty())
            vSettings.insert(QStringLiteral("OnBattery"), _sOnBattery);
        if (!isValid() || !writeSettings(vSettings) || !server().startXvfb(QSize(640, 480)) ||
            !windows().isValid())
            return fail(QStringLiteral("no run: ") + error());
        // Where nothing of ours shows, a colour of its own.
        server().run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#123456")});
        QProcessEnvironment cEnvironment = environment();
        cEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), _sBusAddress);
        QStringList vArguments;
        if (_sWay == QLatin1String("/s")) {
            vArguments = QStringList{QStringLiteral("/s")};
        } else {
            m_iHost = windows().createWindow(QRect(20, 20, 320, 240), 0x336699);
            m_sArea = QString::number(m_iHost);
            // The hack is told on its command line, over the file's choice.
            vArguments = _sWay == QLatin1String("/p")
                             ? QStringList{QStringLiteral("/p"), m_sArea}
                             : QStringList{QStringLiteral("--window-id"), m_sArea,
                                           QStringLiteral("--on-battery"), QStringLiteral("black")};
        }
        m_pProgram = CProgramRun::start(vArguments, cEnvironment);
        const bool bShown = waitUntil(
            [&] {
                if (m_iHost)
                    return windows().children(m_iHost).size() == 1 &&
                           windows().isViewable(windows().children(m_iHost).first());
                return !server().visibleWindows(m_pProgram->processId()).isEmpty();
            },
            kStartMs);
        return bShown || fail(QStringLiteral("no window: ") +
                              QString::fromLocal8Bit(m_pProgram->readAllStandardError()));
    }

    QProcess* program() const { return m_pProgram; }
    quint32 host() const { return m_iHost; }
    QString problem() const { return m_sProblem; }

    // What the program shows (the screen, or the host window), black:
    // nothing of ours is drawn over it, nor is anything else left.
    bool isBlack() const
    {
        const QImage cImage = server().grab(m_sArea);
        return !cImage.isNull() && countPixels(cImage, isLit) == 0;
    }
    // Particles that move: two pictures a little apart differ.
    bool isAnimating() const
    {
        const QImage cFirst = server().grab(m_sArea);
        QTest::qWait(150);
        const QImage cSecond = server().grab(m_sArea);
        return countPixels(cFirst, isGreen) > 100 && countPixels(cSecond, isGreen) > 100 && cFirst != cSecond;
    }
    // The time until _fState holds, -1 when it does not within _iMs.
    template <class TState> qint64 timeUntil(TState _fState, const int& _iMs = kSwitchMs) const
    {
        QElapsedTimer cClock;
        cClock.start();
        // Looked at every 20 ms: what is timed is the program.
        return waitUntil(_fState, _iMs, 20) ? cClock.elapsed() : -1;
    }

private:
    bool fail(const QString& _sProblem)
    {
        m_sProblem = _sProblem;
        return false;
    }

    QProcess* m_pProgram = nullptr;
    quint32 m_iHost = 0;
    QString m_sArea = QStringLiteral("root");
    QString m_sProblem;
};

} // namespace

Q_DECLARE_METATYPE(ESource)

class TestBattery : public QObject
{
    Q_OBJECT

private slots:
    void blackWhileSavingPower_data();
    void blackWhileSavingPower();
    void animatesOnMains_data();
    void animatesOnMains();
};

void TestBattery::blackWhileSavingPower_data()
{
    QTest::addColumn<ESource>("eSource");
    QTest::addColumn<QString>("sWay");
    QTest::addColumn<bool>("bFromStart"); // saving power before the program starts
    QTest::newRow("/s, on battery") << ESource::UPower << "/s" << false;
    QTest::newRow("/s, power-saver profile") << ESource::Profiles << "/s" << false;
    QTest::newRow("/s, UPower's power-saver profile") << ESource::UPowerProfiles << "/s" << false;
    QTest::newRow("/s, on battery from the start") << ESource::UPower << "/s" << true;
    QTest::newRow("hack, power-saver profile from the start") << ESource::Profiles << "hack" << true;
    QTest::newRow("/p, on battery") << ESource::UPower << "/p" << false;
}

void TestBattery::blackWhileSavingPower()
{
    QFETCH(ESource, eSource);
    QFETCH(QString, sWay);
    QFETCH(bool, bFromStart);
    const CSourceInfo cInfo = info(eSource);
    CSystemBus cBus;
    QVERIFY2(cBus.isValid(), qPrintable(cBus.error()));
    QVERIFY2(cBus.startSource(eSource, bFromStart ? cInfo.cSaving : cInfo.cMains), qPrintable(cBus.error()));
    CPowerRun cRun;
    // The hack's choice comes from its command line: the file says animate.
    QVERIFY2(cRun.start(sWay,
                        sWay == QLatin1String("hack") ? QStringLiteral("animate") : QStringLiteral("black"),
                        cBus.address()),
             qPrintable(cRun.problem()));
    const qint64 iPid = cRun.program()->processId();

    if (!bFromStart) {
        QVERIFY2(waitUntil([&] { return cRun.isAnimating(); }, kStartMs), "no animation on mains");
        const double dAnimating = cpuShare(iPid, 2000);
        QVERIFY2(cBus.set(eSource, cInfo.cSaving), qPrintable(cBus.error()));
        const qint64 iBlackMs = cRun.timeUntil([&] { return cRun.isBlack(); });
        qInfo("black %lld ms after the power changed; CPU share animating: %.2f %%", iBlackMs,
              100.0 * dAnimating);
        QVERIFY2(iBlackMs >= 0, "still drawing while saving power");
    } else {
        QVERIFY2(cRun.timeUntil([&] { return cRun.isBlack(); }, kStartMs) >= 0,
                 "not black when started while saving power");
    }
    // Black for good: nothing changes, no frame is computed, and no clock
    // ticks (the preview polls its flags once a second).
    const qint64 iWokenBefore = wakeUps(iPid);
    const double dBlack = cpuShare(iPid, 3000);
    const qint64 iWoken = wakeUps(iPid) - iWokenBefore;
    qInfo("CPU share of one core while black: %.3f %%, woken %lld times in 3 s", 100.0 * dBlack, iWoken);
    QVERIFY(dBlack >= 0.0 && iWokenBefore >= 0);
    QVERIFY2(iWoken <= kBlackWakeUps, qPrintable(QStringLiteral("woken %1 times in 3 s").arg(iWoken)));
    QVERIFY2(dBlack <= kBlackShare, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dBlack)));
    QVERIFY(cRun.isBlack());

    QVERIFY2(cBus.set(eSource, cInfo.cMains), qPrintable(cBus.error()));
    // Particles again at once, then moving.
    const qint64 iShownMs = cRun.timeUntil([&] { return !cRun.isBlack(); });
    qInfo("particles %lld ms after mains came back", iShownMs);
    QVERIFY2(iShownMs >= 0, "still black on mains");
    QVERIFY2(waitUntil([&] { return cRun.isAnimating(); }, kStartMs), "no animation on mains again");

    // Black again, the program ends as it always does: the saver on a key,
    // the preview with its host, the hack on SIGTERM; status 0.
    QVERIFY2(cBus.set(eSource, cInfo.cSaving), qPrintable(cBus.error()));
    QVERIFY(cRun.timeUntil([&] { return cRun.isBlack(); }) >= 0);
    if (sWay == QLatin1String("/s"))
        cRun.server().xdotool({QStringLiteral("key"), QStringLiteral("x")});
    else if (sWay == QLatin1String("/p"))
        cRun.windows().destroyWindow(cRun.host());
    else
        cRun.program()->terminate();
    QCOMPARE(exitProblem(cRun.program(), 0, 10000), QString());
}

void TestBattery::animatesOnMains_data()
{
    // What the machine tells (a mock on battery, or none), and the choice
    // in the settings file (empty: none).
    QTest::addColumn<QString>("sBus");
    QTest::addColumn<QString>("sOnBattery");
    const auto row = [](const char* _pName, const char* _pBus, const char* _pOnBattery) {
        QTest::newRow(_pName) << QString::fromLatin1(_pBus) << QString::fromLatin1(_pOnBattery);
    };
    row("no system bus", "none", "black");
    row("a bus without the services", "empty", "black");
    row("a bus that does not answer", "hung", "black");
    row("on battery, animate chosen", "battery", "animate");
    row("on battery, nothing chosen", "battery", "");
}

// A machine that tells nothing is on mains power, also one whose bus hangs
// (nothing waits for it: the saver animates and takes its key); and the
// default, as before the choice existed, animates on battery.
void TestBattery::animatesOnMains()
{
    QFETCH(QString, sBus);
    QFETCH(QString, sOnBattery);
    CSystemBus cBus;
    QVERIFY2(cBus.isValid(), qPrintable(cBus.error()));
    if (sBus == QLatin1String("battery"))
        QVERIFY2(cBus.startSource(ESource::UPower, true), qPrintable(cBus.error()));
    if (sBus == QLatin1String("hung"))
        cBus.hang();
    QTemporaryDir cNowhere;
    QVERIFY(cNowhere.isValid());
    const QString sAddress = sBus == QLatin1String("none")
                                 ? QStringLiteral("unix:path=") + cNowhere.filePath(QStringLiteral("no-bus"))
                                 : cBus.address();
    CPowerRun cRun;
    QVERIFY2(cRun.start(QStringLiteral("/s"), sOnBattery, sAddress), qPrintable(cRun.problem()));
    QVERIFY2(waitUntil([&] { return cRun.isAnimating(); }, kStartMs), "no animation");
    // Long after any answer could have come, still animating.
    QTest::qWait(1500);
    QVERIFY2(cRun.isAnimating(), "stopped animating");
    cRun.server().xdotool({QStringLiteral("key"), QStringLiteral("x")});
    QCOMPARE(exitProblem(cRun.program(), 0, 10000), QString());
}

QTEST_GUILESS_MAIN(TestBattery)
#include "tst_battery.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The hack from the Debian package (unpacked with dpkg -x; the "package"
// test builds it) under the real XScreenSaver daemon, which runs as a user
// without privileges on the test's own X server: started with
// xscreensaver-command -select, one hack per monitor draws into the daemon's
// window, covering it, with the user's settings, writing nothing; -deactivate
// ends every hack.

#include "files.h"
#include "pixels.h"
#include "testuser.h"
#include "xserver.h"
#include "xwindows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {

const QString kVersion = QStringLiteral(QUELMAR_VERSION "-1");

// Every file and folder under _sDir, relative, sorted.
QStringList tree(const QString& _sDir)
{
    QStringList vEntries;
    QDirIterator it(_sDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        vEntries.append(QDir(_sDir).relativeFilePath(it.next()));
    vEntries.sort();
    return vEntries;
}

// The running (not yet reaped processes excluded) processes of _sProgram.
QList<qint64> processesOf(const QString& _sProgram)
{
    QList<qint64> vPids;
    for (const QString& sPid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool bNumber = false;
        const qint64 iPid = sPid.toLongLong(&bNumber);
        if (bNumber && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(sPid)) == _sProgram)
            vPids.append(iPid);
    }
    return vPids;
}

// An X server, the package unpacked, a user with settings of "Green"
// particles and a ~/.xscreensaver that lists the packaged hack, and the
// daemon running as that user.
class CDaemonRun
{
public:
    bool start(const int& _iMonitors)
    {
        if (!m_cUser.isValid() || !m_cPackage.isValid())
            return fail(m_cUser.error());
        const QString sDeb = debPath();
        if (sDeb.isEmpty())
            return fail(
                QStringLiteral("no quelmar_%1 package: cmake --build build --target deb").arg(kVersion));
        if (m_cServer.run(QStringLiteral("dpkg"), {QStringLiteral("-x"), sDeb, m_cPackage.path()}) != 0)
            return fail(QStringLiteral("dpkg -x failed"));
        // Readable and runnable by the user, writable by no one but root.
        for (const QString& sDir : {QString(), QStringLiteral("/usr"), QStringLiteral("/usr/bin")})
            if (!m_cUser.share(m_cPackage.path() + sDir, false))
                return fail(QStringLiteral("cannot share the package"));

        const QString sConfig = m_cUser.configHome() + QStringLiteral("/Quelmar Qt");
        if (!QDir().mkpath(sConfig) ||
            !writeFile(settingsPath(), "[General]\nParticle=20000\nMode=3\nScale=3\n") ||
            !writeFile(m_cUser.home() + QStringLiteral("/.xscreensaver"),
                       QStringLiteral("timeout:\t1:00:00\ncycle:\t0:00:00\nlock:\tFalse\nfade:\tFalse\n"
                                      "unfade:\tFalse\nsplash:\tFalse\ndpmsEnabled:\tFalse\nmode:\tone\n"
                                      "selected:\t0\nprograms:\t\"Quelmar Qt\" %1 --root \\n\\\n")
                           .arg(hackPath())
                           .toLocal8Bit()) ||
            !m_cUser.share(sConfig, true) || !m_cUser.share(settingsPath(), true) ||
            !m_cUser.share(m_cUser.home() + QStringLiteral("/.xscreensaver"), true))
            return fail(QStringLiteral("cannot write the user's files"));
        m_cSettings = readFile(settingsPath());
        m_vConfig = tree(m_cUser.configHome());

        if (!(_iMonitors == 1 ? m_cServer.startXvfb(QSize(640, 480))
                              : m_cServer.startXorgDummy(_iMonitors, QSize(640, 480))))
            return fail(QStringLiteral("no X server: ") + m_cServer.log());
        m_pWindows.reset(new CXWindows(m_cServer.display()));
        m_pDaemon.reset(new CChildProcess);
        m_pDaemon->setProcessChannelMode(QProcess::MergedChannels);
        m_cUser.start(m_pDaemon.get(), QStringLiteral("xscreensaver"), {QStringLiteral("--no-splash")},
                      m_cServer.environment());
        return m_pWindows->isValid() && m_pDaemon->waitForStarted() ? true
                                                                    : fail(QStringLiteral("no daemon"));
    }

    ~CDaemonRun()
    {
        if (m_pDaemon && m_pDaemon->state() != QProcess::NotRunning) {
            m_pDaemon->terminate();
            m_pDaemon->waitForFinished(5000);
        }
        // Without root these were made read-only: writable again, so that
        // they can be removed.
        for (const QString& sDir : {QString(), QStringLiteral("/usr"), QStringLiteral("/usr/bin")})
            m_cUser.share(m_cPackage.path() + sDir, true);
    }

    QString error() const { return m_sError; }
    QString daemonLog() const { return m_pDaemon ? QString::fromLocal8Bit(m_pDaemon->readAll()) : QString(); }
    CXServer& server() { return m_cServer; }
    CXWindows& windows() { return *m_pWindows; }
    QString programPath() const { return m_cPackage.path() + QStringLiteral("/usr/bin/quelmar"); }
    QString hackPath() const
    {
        return m_cPackage.path() + QStringLiteral("/usr/libexec/xscreensaver/quelmar");
    }

    // xscreensaver-command as the user; its exit status.
    int command(const QStringList& _vArguments)
    {
        CChildProcess cProcess;
        m_cUser.start(&cProcess, QStringLiteral("xscreensaver-command"), _vArguments,
                      m_cServer.environment());
        return cProcess.waitForFinished(20000) && cProcess.exitStatus() == QProcess::NormalExit
                   ? cProcess.exitCode()
                   : -1;
    }

    // What was written: empty when the settings and the user's
    // configuration folder are as the test left them and nothing is new in
    // the package.
    QString written() const
    {
        QString sWritten;
        if (readFile(settingsPath()) != m_cSettings)
            sWritten += QStringLiteral("the settings file; ");
        if (tree(m_cUser.configHome()) != m_vConfig)
            sWritten += tree(m_cUser.configHome()).join(QLatin1Char(' ')) + QStringLiteral("; ");
        const QStringList vBin = entries(m_cPackage.path() + QStringLiteral("/usr/bin"));
        if (vBin != QStringList{QStringLiteral("quelmar"), QStringLiteral("quelmar-render")})
            sWritten += vBin.join(QLatin1Char(' '));
        return sWritten;
    }

private:
    bool fail(const QString& _sError)
    {
        m_sError = _sError;
        return false;
    }

    QString settingsPath() const { return m_cUser.configHome() + QStringLiteral("/Quelmar Qt/Quelmar.ini"); }

    static QString debPath()
    {
        const QDir cDir(QStringLiteral(QUELMAR_PACKAGE_DIR));
        const QStringList vDebs =
            cDir.entryList({QStringLiteral("quelmar_%1_*.deb").arg(kVersion)}, QDir::Files);
        return vDebs.size() == 1 ? cDir.filePath(vDebs.first()) : QString();
    }

    CTestUser m_cUser;
    QTemporaryDir m_cPackage;
    CXServer m_cServer;
    std::unique_ptr<CXWindows> m_pWindows;
    std::unique_ptr<QProcess> m_pDaemon;
    QByteArray m_cSettings;
    QStringList m_vConfig;
    QString m_sError;
};

// A hack's window and the daemon's window it lives in.
struct CHackWindow
{
    quint32 m_iWindow = 0;
    quint32 m_iParent = 0;
};

// The windows of the given processes among the root's grandchildren.
QList<CHackWindow> hackWindows(CXWindows& _cWindows, const QList<qint64>& _vPids)
{
    QList<CHackWindow> vFound;
    for (const quint32 iTop : _cWindows.children(_cWindows.root()))
        for (const quint32 iChild : _cWindows.children(iTop))
            if (_vPids.contains(_cWindows.pid(iChild)) && _cWindows.isViewable(iChild))
                vFound.append({iChild, iTop});
    return vFound;
}

} // namespace

class TestXScreenSaver : public QObject
{
    Q_OBJECT

private slots:
    void hackUnderDaemon_data();
    void hackUnderDaemon();
};

void TestXScreenSaver::hackUnderDaemon_data()
{
    QTest::addColumn<int>("monitors");
    QTest::newRow("one monitor (Xvfb)") << 1;
    QTest::newRow("two monitors (Xorg, dummy driver)") << 2;
}

void TestXScreenSaver::hackUnderDaemon()
{
    QFETCH(int, monitors);
    if (monitors > 1 && ::geteuid() != 0)
        QSKIP("Xorg with the dummy driver needs root");
    CDaemonRun cRun;
    QVERIFY2(cRun.start(monitors), qPrintable(cRun.error()));

    // The daemon takes commands once it is up.
    QVERIFY2(QTest::qWaitFor([&] { return cRun.command({QStringLiteral("-version")}) == 0; }, 20000),
             qPrintable(cRun.daemonLog()));
    QCOMPARE(cRun.command({QStringLiteral("-select"), QStringLiteral("1")}), 0);

    // One hack per monitor, each in a window of the daemon's that covers its
    // monitor, covering that window.
    QList<CHackWindow> vHacks;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     vHacks = hackWindows(cRun.windows(), processesOf(cRun.programPath()));
                     return vHacks.size() == monitors;
                 },
                 20000),
             qPrintable(cRun.daemonLog()));
    QList<QRect> vMonitors;
    for (int i = 0; i < monitors; ++i)
        vMonitors.append(QRect(640 * i, 0, 640, 480));
    for (const CHackWindow& cHack : vHacks) {
        QByteArray cClass;
        QCOMPARE(cRun.server().run(
                     QStringLiteral("xprop"),
                     {QStringLiteral("-id"), QString::number(cHack.m_iParent), QStringLiteral("WM_CLASS")},
                     &cClass),
                 0);
        QVERIFY2(cClass.contains("\"XScreenSaver\""), cClass.constData());
        const QRect cParent = cRun.windows().geometry(cHack.m_iParent);
        QVERIFY2(vMonitors.removeOne(cParent), qPrintable(QStringLiteral("daemon window at %1,%2 %3x%4")
                                                              .arg(cParent.x())
                                                              .arg(cParent.y())
                                                              .arg(cParent.width())
                                                              .arg(cParent.height())));
        QCOMPARE(cRun.windows().geometry(cHack.m_iWindow), QRect(QPoint(0, 0), cParent.size()));
    }
    QVERIFY(vMonitors.isEmpty());

    // The user's settings ("Green"), and moving.
    for (const CHackWindow& cHack : vHacks) {
        const QString sId = QString::number(cHack.m_iWindow);
        QImage cFirst;
        QVERIFY(QTest::qWaitFor(
            [&] {
                cFirst = cRun.server().grab(sId);
                return countPixels(cFirst, isGreen) >= 1000;
            },
            20000));
        QVERIFY(QTest::qWaitFor([&] { return cRun.server().grab(sId) != cFirst; }, 5000));
    }
    QCOMPARE(cRun.written(), QString());

    // SIGTERM from the daemon ends every hack at once.
    QCOMPARE(cRun.command({QStringLiteral("-deactivate")}), 0);
    QVERIFY2(QTest::qWaitFor([&] { return processesOf(cRun.programPath()).isEmpty(); }, 2000),
             qPrintable(cRun.daemonLog()));
    QCOMPARE(cRun.written(), QString());
}

QTEST_GUILESS_MAIN(TestXScreenSaver)
#include "tst_xscreensaver.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The hack from the Debian package (unpacked with dpkg -x; the "package"
// test builds it) under the real XScreenSaver daemon, which runs as a user
// without privileges on the test's own X server: started with
// xscreensaver-command -select, one hack per monitor draws into the daemon's
// window, covering it, with the user's settings, writing nothing; -deactivate
// ends every hack.

#include "files.h"
#include "pixels.h"
#include "programrun.h"
#include "wait.h"
#include "xwindows.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <unistd.h>

namespace {

const QString kVersion = QStringLiteral(QUELMAR_VERSION "-1");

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

// The package unpacked on an X server, a user with settings of "Green"
// particles and a ~/.xscreensaver that lists the packaged hack, and the
// daemon running as that user.
class CDaemonRun : public CProgramRun
{
public:
    CDaemonRun() : CProgramRun(EUser::Unprivileged, ELayout::Installed) {}

    bool start(const int& _iMonitors)
    {
        if (!isValid())
            return fail(error());
        const QString sDeb = debPath();
        if (sDeb.isEmpty())
            return fail(
                QStringLiteral("no quelmar_%1 package: cmake --build build --target deb").arg(kVersion));
        if (!installPackage(sDeb))
            return fail(error());
        if (!writeSettingsFile("[General]\nParticle=20000\nMode=3\nScale=3\n") ||
            !writeFile(home() + QStringLiteral("/.xscreensaver"),
                       QStringLiteral("timeout:\t1:00:00\ncycle:\t0:00:00\nlock:\tFalse\nfade:\tFalse\n"
                                      "unfade:\tFalse\nsplash:\tFalse\ndpmsEnabled:\tFalse\nmode:\tone\n"
                                      "selected:\t0\nprograms:\t\"Quelmar Qt\" %1 --root \\n\\\n")
                           .arg(hackPath())
                           .toLocal8Bit()) ||
            !share(home() + QStringLiteral("/.xscreensaver"), true))
            return fail(QStringLiteral("cannot write the user's files"));

        if (!(_iMonitors == 1 ? server().startXvfb(QSize(640, 480))
                              : server().startXorgDummy(_iMonitors, QSize(640, 480))))
            return fail(QStringLiteral("no X server: ") + server().log());
        m_pDaemon = startProgram(QStringLiteral("xscreensaver"), {QStringLiteral("--no-splash")});
        return windows().isValid() && m_pDaemon->waitForStarted() ? true : fail(QStringLiteral("no daemon"));
    }

    QString daemonError() const { return m_sError; }
    QString daemonLog() const
    {
        return m_pDaemon ? QString::fromLocal8Bit(m_pDaemon->readAllStandardOutput() +
                                                  m_pDaemon->readAllStandardError())
                         : QString();
    }
    QString hackPath() const
    {
        return QFileInfo(dir()).absolutePath() + QStringLiteral("/libexec/xscreensaver/quelmar");
    }

    // xscreensaver-command as the user; its exit status.
    int command(const QStringList& _vArguments)
    {
        return run(QStringLiteral("xscreensaver-command"), _vArguments);
    }

    // What was written: empty when the settings and the user's
    // configuration folder are as the test left them and nothing is new in
    // the package.
    QString written() const
    {
        QString sWritten = changes();
        const QStringList vBin = entries(dir());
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

    static QString debPath()
    {
        const QDir cDir(QStringLiteral(QUELMAR_PACKAGE_DIR));
        const QStringList vDebs =
            cDir.entryList({QStringLiteral("quelmar_%1_*.deb").arg(kVersion)}, QDir::Files);
        return vDebs.size() == 1 ? cDir.filePath(vDebs.first()) : QString();
    }

    QProcess* m_pDaemon = nullptr;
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
    QVERIFY2(cRun.start(monitors), qPrintable(cRun.daemonError()));

    // The daemon takes commands once it is up.
    QVERIFY2(waitUntil([&] { return cRun.command({QStringLiteral("-version")}) == 0; }, 20000),
             qPrintable(cRun.daemonLog()));
    QCOMPARE(cRun.command({QStringLiteral("-select"), QStringLiteral("1")}), 0);

    // One hack per monitor, each in a window of the daemon's that covers its
    // monitor, covering that window.
    QList<CHackWindow> vHacks;
    QVERIFY2(waitUntil(
                 [&] {
                     vHacks = hackWindows(cRun.windows(), processesOf(cRun.path()));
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
        QVERIFY(waitUntil(
            [&] {
                cFirst = cRun.server().grab(sId);
                return countPixels(cFirst, isGreen) >= 1000;
            },
            20000));
        QVERIFY(waitUntil([&] { return cRun.server().grab(sId) != cFirst; }, 5000));
    }
    QCOMPARE(cRun.written(), QString());

    // SIGTERM from the daemon ends every hack at once.
    QCOMPARE(cRun.command({QStringLiteral("-deactivate")}), 0);
    QVERIFY2(waitUntil([&] { return processesOf(cRun.path()).isEmpty(); }, 2000),
             qPrintable(cRun.daemonLog()));
    QCOMPARE(cRun.written(), QString());
}

QTEST_GUILESS_MAIN(TestXScreenSaver)
#include "tst_xscreensaver.moc"

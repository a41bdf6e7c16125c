// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on a machine that gets in the way, with the real
// program run as a user without privileges (CTestUser) on a private X
// server: a temporary folder that is missing, full or not writable; a lock
// left by another user's process that is gone; two writers at once on a
// file in a folder the user cannot write, one of them slowed down inside
// every opening of the file (strace's fault injection).

#include "files.h"
#include "pixels.h"
#include "settings.h"
#include "testuser.h"
#include "xserver.h"
#include "xwindows.h"

#include <QDir>
#include <QLockFile>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace {

const QByteArray kGreen("[General]\nMode=3\nParticle=20000\nScale=3\n");

// A tmpfs of a few kilobytes, filled to the last byte (needs root).
class CFullFolder
{
public:
    CFullFolder()
    {
        if (!m_cDir.isValid() ||
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k,mode=1777"), QStringLiteral("tmpfs"),
                               m_cDir.path()}) != 0)
            return;
        m_bMounted = true;
        QFile cFill(m_cDir.filePath(QStringLiteral("fill")));
        if (!cFill.open(QIODevice::WriteOnly))
            return;
        const QByteArray cBlock(4096, 'x');
        while (cFill.write(cBlock) == cBlock.size() && cFill.flush())
            ;
        m_bFull = true;
    }
    ~CFullFolder()
    {
        if (m_bMounted)
            QProcess::execute(QStringLiteral("umount"), {m_cDir.path()});
    }
    bool isFull() const { return m_bFull; }
    QString path() const { return m_cDir.path(); }

private:
    QTemporaryDir m_cDir;
    bool m_bMounted = false;
    bool m_bFull = false;
};

// A copy of the program, an X server, and programs started as the test
// user. The copy is portable (a folder of the user's own: the settings file
// beside it) or, with _bInstalled, in a folder he cannot write (the
// settings in his configuration folder).
class CMachine
{
public:
    explicit CMachine(const bool& _bInstalled = false)
    {
        m_bValid = m_cUser.isValid() && m_cCopy.isValid() && m_cUser.share(m_cCopy.dir(), !_bInstalled) &&
                   m_cServer.startXvfb(QSize(640, 480));
        m_sSettings = _bInstalled ? m_cUser.configHome() + QStringLiteral("/Quelmar Qt/Quelmar.ini")
                                  : m_cCopy.settingsPath();
    }
    ~CMachine() { m_cUser.share(m_cCopy.dir(), true); }

    bool isValid() const { return m_bValid; }
    QString error() const { return m_cUser.error() + m_cServer.log(); }
    CTestUser& user() { return m_cUser; }
    CXServer& server() { return m_cServer; }
    QString settingsPath() const { return m_sSettings; }
    QString copyDir() const { return m_cCopy.dir(); }

    // Puts _cContent in the settings file, the user's own.
    bool writeSettingsFile(const QByteArray& _cContent)
    {
        const QString sFolder = QFileInfo(m_sSettings).absolutePath();
        return QDir().mkpath(sFolder) && m_cUser.share(sFolder, true) && writeFile(m_sSettings, _cContent) &&
               m_cUser.share(m_sSettings, true);
    }

    // The program with these arguments as the user; _vVariables added to
    // its environment; _vBefore: a program (and its arguments) that runs it.
    QProcess* start(const QStringList& _vArguments, const QStringList& _vVariables = QStringList(),
                    const QStringList& _vBefore = QStringList())
    {
        QProcess* pProcess = new CChildProcess;
        m_vProcesses.emplace_back(pProcess);
        QProcessEnvironment cEnvironment = m_cServer.environment();
        for (const QString& sVariable : _vVariables)
            cEnvironment.insert(sVariable.section(QLatin1Char('='), 0, 0),
                                sVariable.section(QLatin1Char('='), 1));
        if (_vBefore.isEmpty())
            m_cUser.start(pProcess, m_cCopy.path(), _vArguments, cEnvironment);
        else
            m_cUser.start(pProcess, _vBefore.first(),
                          _vBefore.mid(1) + QStringList{m_cCopy.path()} + _vArguments, cEnvironment);
        return pProcess;
    }

private:
    CTestUser m_cUser;
    CProgramCopy m_cCopy;
    CXServer m_cServer;
    QString m_sSettings;
    std::vector<std::unique_ptr<QProcess>> m_vProcesses;
    bool m_bValid = false;
};

// The id of a process that has ended.
qint64 deadPid()
{
    QProcess cProcess;
    cProcess.start(QStringLiteral("true"), QStringList());
    cProcess.waitForFinished(10000);
    return cProcess.processId() ? cProcess.processId() : 999999;
}

} // namespace

class TestSettingsMachine : public QObject
{
    Q_OBJECT

private slots:
    void temporaryFolder_data();
    void temporaryFolder();
    void staleLockOfAnotherUser_data();
    void staleLockOfAnotherUser();
    void twoWritersInReadOnlyFolder();
    void killedWriterCleared();
};

void TestSettingsMachine::temporaryFolder_data()
{
    QTest::addColumn<QString>("sTmpDir");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("not writable") << "read-only";
    QTest::newRow("full") << "full";
}

// Whatever TMPDIR is, the saver shows the stored settings ("Green") and
// writes its flag, and nothing but the file is left beside the program.
void TestSettingsMachine::temporaryFolder()
{
    QFETCH(QString, sTmpDir);
    CMachine cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(kGreen));

    QTemporaryDir cPlace;
    QVERIFY(cPlace.isValid());
    std::unique_ptr<CFullFolder> pFull;
    QString sPath = cPlace.filePath(QStringLiteral("nowhere"));
    if (sTmpDir == QLatin1String("file")) {
        QVERIFY(writeFile(sPath, "not a folder"));
    } else if (sTmpDir == QLatin1String("read-only")) {
        sPath = cPlace.path();
    } else if (sTmpDir == QLatin1String("full")) {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        pFull = std::make_unique<CFullFolder>();
        QVERIFY(pFull->isFull());
        sPath = pFull->path();
    }
    QVERIFY(cRun.user().share(cPlace.path(), false));

    QProcess* pSaver = cRun.start({QStringLiteral("/s")}, {QStringLiteral("TMPDIR=") + sPath});
    QVERIFY2(QTest::qWaitFor([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000),
             pSaver->readAllStandardError().constData());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F.pid")),
             QString::number(pSaver->processId()));
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(readFile(cRun.settingsPath()), QByteArray(kGreen).insert(10, "1F=false\n"));
    QCOMPARE(entries(cRun.copyDir()),
             (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}));
    QCOMPARE(QString::fromLocal8Bit(pSaver->readAllStandardError()), QString());
    cRun.user().share(cPlace.path(), true);
}

void TestSettingsMachine::staleLockOfAnotherUser_data()
{
    // What the lock (root's, in the user's folder) holds, its mode and age.
    QTest::addColumn<QByteArray>("cLock");
    QTest::addColumn<int>("iMode");
    QTest::addColumn<int>("iAge");
    QTest::newRow("of a process that is gone")
        << QByteArray::number(deadPid()) + "\nquelmar\n" + QSysInfo::machineHostName().toUtf8() + "\n"
        << 0644 << 0;
    QTest::newRow("unreadable, a minute old") << QByteArray("123\n") << 0600 << 60;
}

// QLockFile removes no lock it cannot open for writing; the program removes
// another user's stale lock itself, so the saver's flag is written.
void TestSettingsMachine::staleLockOfAnotherUser()
{
    QFETCH(QByteArray, cLock);
    QFETCH(int, iMode);
    QFETCH(int, iAge);
    if (::geteuid() != 0)
        QSKIP("a lock of another user's needs root");
    CMachine cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(kGreen));
    const QString sLock = cRun.settingsPath() + QStringLiteral(".lock");
    QVERIFY(writeFile(sLock, cLock));
    const QByteArray cLockName = QFile::encodeName(sLock);
    QCOMPARE(::chmod(cLockName.constData(), static_cast<mode_t>(iMode)), 0);
    struct utimbuf cTimes;
    cTimes.actime = cTimes.modtime = ::time(nullptr) - iAge;
    QCOMPARE(::utime(cLockName.constData(), &cTimes), 0);

    QProcess* pSaver = cRun.start({QStringLiteral("/s")});
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return settingText(cRun.settingsPath(), QStringLiteral("1F")) == QLatin1String("true"); },
            20000),
        pSaver->readAllStandardError().constData());
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("false"));
    QCOMPARE(entries(cRun.copyDir()),
             (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}));
}

// Two previews in one host window, one slowed down inside every opening of
// the settings file: they start and end together, each writing its flag,
// while the test reads the file without pause. In a folder the user cannot
// write there is no lock and no rename, so no reader may ever see the file
// other than it was: both say on stderr why their flags are not recorded.
void TestSettingsMachine::twoWritersInReadOnlyFolder()
{
    CMachine cRun(true);
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(kGreen));
    const QString sFolder = QFileInfo(cRun.settingsPath()).absolutePath();
    QVERIFY(cRun.user().share(sFolder, false));

    // Reads without pause until the test ends, however it ends.
    struct CReader
    {
        std::atomic<bool> m_bStop{false};
        std::atomic<int> m_iReads{0};
        std::atomic<int> m_iOther{0};
        std::thread m_cThread;
        ~CReader()
        {
            m_bStop = true;
            if (m_cThread.joinable())
                m_cThread.join();
        }
    } cReader;
    const QString sPath = cRun.settingsPath();
    cReader.m_cThread = std::thread([&cReader, sPath] {
        while (!cReader.m_bStop) {
            if (readFile(sPath) != kGreen)
                ++cReader.m_iOther;
            ++cReader.m_iReads;
        }
    });

    CXWindows cWindows(cRun.server().display());
    QVERIFY(cWindows.isValid());
    const quint32 iHost = cWindows.createWindow(QRect(0, 0, 320, 240));
    const QStringList vPreview = {QStringLiteral("/p"), QString::number(iHost)};
    // LeakSanitizer cannot work under ptrace.
    QStringList vSlowVariables;
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        vSlowVariables.append(QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") +
                              QStringLiteral(":detect_leaks=0"));
    QProcess* pSlow = cRun.start(
        vPreview, vSlowVariables,
        {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
         QStringLiteral("/dev/null"), QStringLiteral("-P"), cRun.settingsPath(), QStringLiteral("-e"),
         QStringLiteral("trace=open,openat"), QStringLiteral("-e"),
         QStringLiteral("inject=open,openat:delay_exit=300000"), QStringLiteral("--")});
    QProcess* pFast = cRun.start(vPreview);
    // Both previews inside the host, both polling the flags.
    QString sSlow;
    QString sFast;
    const auto readErrors = [&] {
        sSlow += QString::fromLocal8Bit(pSlow->readAllStandardError());
        sFast += QString::fromLocal8Bit(pFast->readAllStandardError());
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     readErrors();
                     return cWindows.children(iHost).size() == 2;
                 },
                 30000),
             qPrintable(sSlow + sFast));
    QTest::qWait(1500);
    // Both end at once with the host.
    cWindows.destroyWindow(iHost);
    QCOMPARE(exitProblem(pSlow), QString());
    QCOMPARE(exitProblem(pFast), QString());
    cReader.m_bStop = true;
    cReader.m_cThread.join();
    QVERIFY(cReader.m_iReads > 100);
    QCOMPARE(cReader.m_iOther.load(), 0);
    QCOMPARE(entries(sFolder), QStringList{QStringLiteral("Quelmar.ini")});
    const QString sReason = QStringLiteral("could not be written: the folder %1").arg(sFolder);
    readErrors();
    QVERIFY2(sSlow.contains(sReason) &&
                 sSlow.contains(QStringLiteral("the run-state flag 2F is not recorded")),
             qPrintable(sSlow));
    QVERIFY2(sFast.contains(sReason) &&
                 sFast.contains(QStringLiteral("the run-state flag 2F is not recorded")),
             qPrintable(sFast));
    cRun.user().share(sFolder, true);
}

// A saver killed in the middle of its flag's write (held up by strace at
// its first rename, when its working copy, QSettings' files and its lock
// are all there) leaves them behind; the next saver's write clears them.
void TestSettingsMachine::killedWriterCleared()
{
    CMachine cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(kGreen));
    QStringList vVariables;
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        vVariables.append(QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") +
                          QStringLiteral(":detect_leaks=0"));
    QProcess* pKilled = cRun.start({QStringLiteral("/s")}, vVariables,
                                   {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                                    QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                    QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                                    QStringLiteral("inject=rename,renameat,renameat2:delay_enter=60000000"),
                                    QStringLiteral("--")});
    QStringList vHalfway;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     vHalfway = entries(cRun.copyDir());
                     return vHalfway.filter(QStringLiteral("Quelmar.ini.work-")).size() >= 2;
                 },
                 30000),
             qPrintable(vHalfway.join(QLatin1Char(' '))));
    QVERIFY(vHalfway.contains(QStringLiteral("Quelmar.ini.lock")));
    // The saver itself, strace's child.
    QFile cChildren(QStringLiteral("/proc/%1/task/%1/children").arg(pKilled->processId()));
    QVERIFY(cChildren.open(QIODevice::ReadOnly));
    const qint64 iSaver = cChildren.readAll().trimmed().toLongLong();
    QVERIFY(iSaver > 0);
    // Killed before strace goes: the kill is pending when strace lets go
    // of it, so it never gets to its rename.
    QCOMPARE(::kill(static_cast<pid_t>(iSaver), SIGKILL), 0);
    pKilled->kill();
    QVERIFY(pKilled->waitForFinished(20000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile cStat(QStringLiteral("/proc/%1/stat").arg(iSaver));
            return !cStat.open(QIODevice::ReadOnly) || cStat.readAll().contains(") Z ");
        },
        20000));
    QCOMPARE(readFile(cRun.settingsPath()), kGreen);

    QProcess* pNext = cRun.start({QStringLiteral("/s")});
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return settingText(cRun.settingsPath(), QStringLiteral("1F")) == QLatin1String("true"); },
            20000),
        pNext->readAllStandardError().constData());
    // The flag is in place a moment before the writer lets go of its lock.
    QTRY_COMPARE_WITH_TIMEOUT(entries(cRun.copyDir()),
                              (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}), 10000);
    pNext->terminate();
    QCOMPARE(exitProblem(pNext), QString());
}

QTEST_GUILESS_MAIN(TestSettingsMachine)
#include "tst_settingsmachine.moc"

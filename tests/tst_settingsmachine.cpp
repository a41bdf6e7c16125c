// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on a machine that gets in the way, with the real
// program run as a user without privileges (CTestUser) on a private X
// server: a temporary folder that is missing, full or not writable; a lock
// left by another user's process that is gone; two writers at once on a
// file in a folder the user cannot write, one of them slowed down inside
// every opening of the file (strace's fault injection); a folder without a
// free inode, or append-only; root started with a user's folders, also
// while the user swaps a link on the way to them.

#include "childprocess.h"
#include "files.h"
#include "pixels.h"
#include "programrun.h"
#include "settings.h"
#include "wait.h"
#include "xwindows.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QtTest>
#include <algorithm>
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

// The X server each case's program shows on.
const QSize kScreen(640, 480);

// Starts the program with these arguments as the run's user, under strace
// with _vTrace (what it traces and the faults it injects).
QProcess* startTraced(CProgramRun& _cRun, const QStringList& _vTrace, const QStringList& _vArguments)
{
    QProcessEnvironment cEnvironment = _cRun.environment();
    // LeakSanitizer cannot work under ptrace.
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        cEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    return _cRun.startProgram(QStringLiteral("strace"),
                              QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                          QStringLiteral("/dev/null")} +
                                  _vTrace + QStringList{QStringLiteral("--"), _cRun.path()} + _vArguments,
                              cEnvironment);
}

// The program strace runs: its child.
qint64 tracedChild(QProcess* _pStrace)
{
    QFile cChildren(QStringLiteral("/proc/%1/task/%1/children").arg(_pStrace->processId()));
    if (!cChildren.open(QIODevice::ReadOnly))
        return 0;
    return cChildren.readAll().trimmed().split(' ').value(0).toLongLong();
}

// Waits until process _iPid is gone or a zombie.
bool waitGone(const qint64& _iPid)
{
    return waitUntil(
        [&] {
            QFile cStat(QStringLiteral("/proc/%1/stat").arg(_iPid));
            return !cStat.open(QIODevice::ReadOnly) || cStat.readAll().contains(") Z ");
        },
        20000);
}

// Every path below _sDir with its owner, mode and time, to show that
// nothing there changed.
QStringList tree(const QString& _sDir)
{
    QStringList vTree;
    QDirIterator cIt(_sDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (cIt.hasNext()) {
        const QString sPath = cIt.next();
        struct stat cStat;
        if (::lstat(QFile::encodeName(sPath).constData(), &cStat) != 0)
            continue;
        vTree << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(sPath)
                     .arg(cStat.st_uid)
                     .arg(cStat.st_mode, 0, 8)
                     .arg(cStat.st_size)
                     .arg(static_cast<qint64>(cStat.st_mtim.tv_sec) * 1000000000 + cStat.st_mtim.tv_nsec);
    }
    vTree.sort();
    return vTree;
}

// Every path below _sDir that belongs to user _iUid (links not followed).
QStringList ownedBy(const QString& _sDir, const uint& _iUid)
{
    QStringList vOwned;
    QDirIterator cIt(_sDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (cIt.hasNext()) {
        const QString sPath = cIt.next();
        struct stat cStat;
        if (::lstat(QFile::encodeName(sPath).constData(), &cStat) == 0 && cStat.st_uid == _iUid)
            vOwned << sPath;
    }
    vOwned.sort();
    return vOwned;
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
    void killedWriterCleared_data();
    void killedWriterCleared();
    void writeFaults_data();
    void writeFaults();
    void folderRefusesFiles_data();
    void folderRefusesFiles();
    void oddFileShown_data();
    void oddFileShown();
    void twoSavers();
    void rootLeavesUsersAlone_data();
    void rootLeavesUsersAlone();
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
    CProgramRun cRun(EUser::Unprivileged);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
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

    QProcessEnvironment cEnvironment = cRun.environment();
    cEnvironment.insert(QStringLiteral("TMPDIR"), sPath);
    QProcess* pSaver = cRun.start({QStringLiteral("/s")}, cEnvironment);
    QVERIFY2(waitUntil([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000),
             pSaver->readAllStandardError().constData());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F.pid")),
             QString::number(pSaver->processId()));
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(readFile(cRun.settingsPath()), QByteArray(kGreen).insert(10, "1F=false\n"));
    QCOMPARE(entries(cRun.dir()), (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}));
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
    CProgramRun cRun(EUser::Unprivileged);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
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
        waitUntil(
            [&] { return settingText(cRun.settingsPath(), QStringLiteral("1F")) == QLatin1String("true"); },
            20000),
        pSaver->readAllStandardError().constData());
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("false"));
    QCOMPARE(entries(cRun.dir()), (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}));
}

// Two previews in one host window, one slowed down inside every opening of
// the settings file: they start and end together, each writing its flag,
// while the test reads the file without pause. In a folder the user cannot
// write there is no lock and no rename, so no reader may ever see the file
// other than it was: both say on stderr why their flags are not recorded.
void TestSettingsMachine::twoWritersInReadOnlyFolder()
{
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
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

    QVERIFY(cRun.windows().isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 320, 240));
    const QStringList vPreview = {QStringLiteral("/p"), QString::number(iHost)};
    QProcess* pSlow = startTraced(cRun,
                                  {QStringLiteral("-P"), cRun.settingsPath(), QStringLiteral("-e"),
                                   QStringLiteral("trace=open,openat"), QStringLiteral("-e"),
                                   QStringLiteral("inject=open,openat:delay_exit=300000")},
                                  vPreview);
    QProcess* pFast = cRun.start(vPreview);
    // Both previews inside the host, both polling the flags.
    QString sSlow;
    QString sFast;
    const auto readErrors = [&] {
        sSlow += QString::fromLocal8Bit(pSlow->readAllStandardError());
        sFast += QString::fromLocal8Bit(pFast->readAllStandardError());
    };
    QVERIFY2(waitUntil(
                 [&] {
                     readErrors();
                     return cRun.windows().children(iHost).size() == 2;
                 },
                 30000),
             qPrintable(sSlow + sFast));
    QTest::qWait(1500);
    // Both end at once with the host.
    cRun.windows().destroyWindow(iHost);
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

void TestSettingsMachine::killedWriterCleared_data()
{
    // Where the writer is held up (the first rename, QSettings' of its
    // working copy; or the one fsync, of the new file before it is renamed
    // over the settings file), what it has left beside the file then, and
    // how many writers are killed there in turn.
    QTest::addColumn<QString>("sCall");
    QTest::addColumn<QString>("sLeft");
    QTest::addColumn<int>("iWriters");
    QTest::newRow("working copy, 1 writer")
        << "rename,renameat,renameat2" << QStringLiteral("Quelmar.ini.work-") << 1;
    QTest::newRow("new file, 64 writers") << "fsync" << QStringLiteral("Quelmar.ini.new-") << 64;
}

// Savers killed in the middle of their flag's write (held up by strace)
// leave their files behind, whatever their names; the next saver's write
// clears them all and nothing else.
void TestSettingsMachine::killedWriterCleared()
{
    QFETCH(QString, sCall);
    QFETCH(QString, sLeft);
    QFETCH(int, iWriters);
    CProgramRun cRun(EUser::Unprivileged);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(kGreen));
    QStringList vHalfway;
    // Each writer clears what the one before left, and leaves its own.
    for (int iWriter = 0; iWriter < iWriters; ++iWriter) {
        const QStringList vBefore = entries(cRun.dir()).filter(sLeft);
        QProcess* pKilled =
            startTraced(cRun,
                        {QStringLiteral("-e"), QStringLiteral("trace=") + sCall, QStringLiteral("-e"),
                         QStringLiteral("inject=%1:delay_enter=60000000:when=1").arg(sCall)},
                        {QStringLiteral("/s")});
        QVERIFY2(waitUntil(
                     [&] {
                         vHalfway = entries(cRun.dir());
                         const QStringList vLeft = vHalfway.filter(sLeft);
                         return std::any_of(vLeft.begin(), vLeft.end(),
                                            [&](const QString& _sName) { return !vBefore.contains(_sName); });
                     },
                     30000),
                 qPrintable(vHalfway.join(QLatin1Char(' '))));
        QVERIFY(vHalfway.contains(QStringLiteral("Quelmar.ini.lock")));
        const qint64 iSaver = tracedChild(pKilled);
        QVERIFY(iSaver > 0);
        // Killed before strace goes: the kill is pending when strace lets go
        // of it, so it never gets to its rename.
        QCOMPARE(::kill(static_cast<pid_t>(iSaver), SIGKILL), 0);
        pKilled->kill();
        QVERIFY(pKilled->waitForFinished(20000));
        QVERIFY(waitGone(iSaver));
    }
    QCOMPARE(readFile(cRun.settingsPath()), kGreen);
    QVERIFY(!entries(cRun.dir()).filter(sLeft).isEmpty());

    QProcess* pNext = cRun.start({QStringLiteral("/s")});
    QVERIFY2(
        waitUntil(
            [&] { return settingText(cRun.settingsPath(), QStringLiteral("1F")) == QLatin1String("true"); },
            20000),
        pNext->readAllStandardError().constData());
    // The flag is in place a moment before the writer lets go of its lock.
    QTRY_COMPARE_WITH_TIMEOUT(entries(cRun.dir()),
                              (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}), 10000);
    pNext->terminate();
    QCOMPARE(exitProblem(pNext), QString());
}

void TestSettingsMachine::writeFaults_data()
{
    // strace's injection (empty: none), and the pages a tmpfs under the
    // settings folder has free (-1: no tmpfs).
    QTest::addColumn<QString>("sInject");
    QTest::addColumn<int>("iFreePages");
    // Which write is the n-th varies with the wake-ups of Qt's event loop,
    // which are writes too; every one of them must leave the file whole.
    for (int n = 1; n <= 12; ++n)
        QTest::addRow("write %d fails", n) << QStringLiteral("write:error=ENOSPC:when=%1").arg(n) << -1;
    QTest::newRow("every fsync fails") << QStringLiteral("fsync:error=EIO") << -1;
    QTest::newRow("working copy's rename fails") << QStringLiteral("rename:error=EIO:when=1") << -1;
    QTest::newRow("last rename fails") << QStringLiteral("renameat:error=EIO:when=1") << -1;
    for (int n = 0; n <= 3; ++n)
        QTest::addRow("%d pages free", n) << QString() << n;
}

// A saver whose writes fail on the way: the settings file holds the
// settings it held before, whole, and nothing is left beside it.
void TestSettingsMachine::writeFaults()
{
    QFETCH(QString, sInject);
    QFETCH(int, iFreePages);
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer probes memory by writes to a pipe of its own and
    // stops the program when one of them fails.
    if (sInject.startsWith(QLatin1String("write")))
        QSKIP("AddressSanitizer's own writes may be the one that fails");
#endif
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    const QString sFolder = QFileInfo(cRun.settingsPath()).absolutePath();
    QVERIFY(QDir().mkpath(sFolder));
    bool bMounted = false;
    const auto unmount = qScopeGuard([&] {
        if (bMounted)
            QProcess::execute(QStringLiteral("umount"), {sFolder});
    });
    if (iFreePages >= 0) {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        const QFileInfo cHome(cRun.user().home());
        QCOMPARE(
            QProcess::execute(
                QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=64k,mode=0755,uid=%1,gid=%2").arg(cHome.ownerId()).arg(cHome.groupId()),
                 QStringLiteral("tmpfs"), sFolder}),
            0);
        bMounted = true;
    }
    QVERIFY(cRun.writeSettingsFile(kGreen));
    if (iFreePages >= 0) {
        // Filled to the last page, then the pages asked for given back.
        QFile cFill(sFolder + QStringLiteral("/fill"));
        QVERIFY(cFill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray cPage(4096, 'x');
        while (cFill.write(cPage) == cPage.size())
            ;
        QVERIFY(cFill.resize(qMax<qint64>(0, cFill.size() - iFreePages * 4096)));
    }
    const QString sCalls = sInject.section(QLatin1Char(':'), 0, 0);
    QProcess* pSaver =
        sInject.isEmpty()
            ? cRun.start({QStringLiteral("/s")})
            : startTraced(
                  cRun,
                  {QStringLiteral("-e"), QStringLiteral("trace=") + sCalls, QStringLiteral("-e"),
                   QStringLiteral("inject=") + sCalls + sInject.mid(sInject.indexOf(QLatin1Char(':')))},
                  {QStringLiteral("/s")});
    QVERIFY(waitUntil([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000));
    // The saver itself ends, not strace, which would let it go on.
    const qint64 iSaver = sInject.isEmpty() ? pSaver->processId() : tracedChild(pSaver);
    QVERIFY(iSaver > 0);
    QCOMPARE(::kill(static_cast<pid_t>(iSaver), SIGTERM), 0);
    QVERIFY(waitGone(iSaver));
    // waitForFinished() is false for a process whose end was seen already.
    QVERIFY(pSaver->state() == QProcess::NotRunning || pSaver->waitForFinished(20000));
    QCOMPARE(QStringList({settingText(cRun.settingsPath(), QStringLiteral("Particle")),
                          settingText(cRun.settingsPath(), QStringLiteral("Mode")),
                          settingText(cRun.settingsPath(), QStringLiteral("Scale"))})
                 .join(QLatin1Char(' ')),
             QStringLiteral("20000 3 3"));
    QCOMPARE(entries(sFolder).filter(QRegularExpression(QStringLiteral("\\.(work|new)-"))), QStringList());
    const QString sError = QString::fromLocal8Bit(pSaver->readAllStandardError());
    if (iFreePages == 0 || sInject.startsWith(QLatin1String("fsync")) ||
        sInject.startsWith(QLatin1String("rename")))
        QVERIFY2(sError.contains(QStringLiteral("could not be written")), qPrintable(sError));
}

void TestSettingsMachine::folderRefusesFiles_data()
{
    // What the settings folder is (a tmpfs without a free inode, or ext4
    // made append-only, where files can be made but never renamed or
    // removed), and the system's words the saver's reason must give.
    QTest::addColumn<QString>("sFolder");
    QTest::addColumn<QString>("sWords");
    QTest::newRow("no inode free") << "inodes"
                                   << "Quelmar.ini.lock: No space left on device";
    QTest::newRow("append-only") << "append-only"
                                 << "is append-only, and the file is only ever replaced whole: "
                                    "Operation not permitted";
}

// A folder that takes no new file, or lets none be replaced: the saver
// runs, its flags are lost with the system's reason, and the folder is
// left as it was (no lock, no working copy, no lock of one).
void TestSettingsMachine::folderRefusesFiles()
{
    QFETCH(QString, sFolder);
    QFETCH(QString, sWords);
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    const QString sSettings = QFileInfo(cRun.settingsPath()).absolutePath();
    QVERIFY(QDir().mkpath(sSettings));
    QTemporaryDir cImage;
    QVERIFY(cImage.isValid());
    bool bMounted = false;
    const auto unmount = qScopeGuard([&] {
        if (bMounted)
            QProcess::execute(QStringLiteral("umount"), {sSettings});
    });
    const QFileInfo cHome(cRun.user().home());
    if (sFolder == QLatin1String("inodes")) {
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                    QStringLiteral("size=1m,nr_inodes=16,mode=0755,uid=%1,gid=%2")
                                        .arg(cHome.ownerId())
                                        .arg(cHome.groupId()),
                                    QStringLiteral("tmpfs"), sSettings}),
                 0);
        bMounted = true;
        QVERIFY(cRun.writeSettingsFile(kGreen));
        for (int i = 0; writeFile(sSettings + QStringLiteral("/fill-%1").arg(i), QByteArray()); ++i)
            QVERIFY(i < 100);
    } else {
        // tmpfs takes no chattr +a: a small ext4 on a loop device.
        const QString sImage = cImage.filePath(QStringLiteral("ext4.img"));
        QFile cFile(sImage);
        QVERIFY(cFile.open(QIODevice::WriteOnly) && cFile.resize(8 << 20));
        cFile.close();
        if (QProcess::execute(QStringLiteral("mkfs.ext4"),
                              {QStringLiteral("-q"), QStringLiteral("-F"), sImage}) != 0)
            QSKIP("mkfs.ext4 cannot make a file system here");
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("loop"), sImage, sSettings}) != 0)
            QSKIP("no loop device to mount a file system with");
        bMounted = true;
        QVERIFY(cRun.user().share(sSettings, true));
        QVERIFY(cRun.writeSettingsFile(kGreen));
        QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+a"), sSettings}), 0);
    }
    const QStringList vBefore = entries(sSettings);
    const QByteArray cBefore = readFile(cRun.settingsPath());

    QProcess* pSaver = cRun.start({QStringLiteral("/s")});
    QVERIFY(waitUntil([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000));
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    if (sFolder != QLatin1String("inodes"))
        QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-a"), sSettings}), 0);
    QCOMPARE(readFile(cRun.settingsPath()), cBefore);
    QCOMPARE(entries(sSettings), vBefore);
    const QString sError = QString::fromLocal8Bit(pSaver->readAllStandardError());
    QVERIFY2(sError.contains(sWords) && !sError.contains(QStringLiteral("disk full")), qPrintable(sError));
}

void TestSettingsMachine::oddFileShown_data()
{
    QTest::addColumn<QByteArray>("cContent");
    QByteArray cUtf16;
    for (const char c : kGreen)
        cUtf16.append(c).append('\0');
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + kGreen;
    QTest::newRow("NULs before") << QByteArray(512, '\0') + kGreen;
    QTest::newRow("UTF-16LE, mark") << QByteArray("\xFF\xFE") + cUtf16;
}

// A file other programs wrote, or a crash left: the saver shows what it
// holds, and its flag's write leaves plain text with the same settings.
void TestSettingsMachine::oddFileShown()
{
    QFETCH(QByteArray, cContent);
    CProgramRun cRun(EUser::Unprivileged);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(cContent));
    QProcess* pSaver = cRun.start({QStringLiteral("/s")});
    QVERIFY2(waitUntil([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000),
             pSaver->readAllStandardError().constData());
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(readFile(cRun.settingsPath()), QByteArray(kGreen).insert(10, "1F=false\n"));
    QCOMPARE(QString::fromLocal8Bit(pSaver->readAllStandardError()), QString());
}

// Two savers of one user at once (a daemon's and the user's own): the
// first to end leaves "1F" true, which the last clears.
void TestSettingsMachine::twoSavers()
{
    CProgramRun cRun(EUser::Unprivileged);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    QVERIFY(cRun.writeSettingsFile(kGreen));
    QProcess* pFirst = cRun.start({QStringLiteral("/s")});
    QVERIFY(waitUntil(
        [&] { return settingText(cRun.settingsPath(), QStringLiteral("1F")) == QLatin1String("true"); },
        20000));
    QProcess* pSecond = cRun.start({QStringLiteral("/s")});
    const QString sBoth = QStringLiteral("%1 %2").arg(pFirst->processId()).arg(pSecond->processId());
    QVERIFY2(
        waitUntil([&] { return settingText(cRun.settingsPath(), QStringLiteral("1F.pid")) == sBoth; }, 20000),
        qPrintable(settingText(cRun.settingsPath(), QStringLiteral("1F.pid"))));
    pFirst->terminate();
    QCOMPARE(exitProblem(pFirst), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F.pid")),
             QString::number(pSecond->processId()));
    pSecond->terminate();
    QCOMPARE(exitProblem(pSecond), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("false"));
}

void TestSettingsMachine::rootLeavesUsersAlone_data()
{
    // Root's HOME and XDG_CONFIG_HOME ("$U": the user's home; empty:
    // unset), whether the user has a configuration folder with a link in
    // the settings file's place, whether root runs a copy from a folder
    // every user may write, with the user's link beside it, and whether the
    // user's link "$U/lnk" flips between /root and a trap folder of his
    // while root writes.
    QTest::addColumn<QString>("sHome");
    QTest::addColumn<QString>("sConfigHome");
    QTest::addColumn<bool>("bUserLink");
    QTest::addColumn<bool>("bShared");
    QTest::addColumn<bool>("bSwapped");
    QTest::newRow("user's HOME (sudo -E), a link") << "$U"
                                                   << "" << true << false << false;
    QTest::newRow("user's XDG_CONFIG_HOME (su), a link") << "/root"
                                                         << "$U/.config" << true << false << false;
    QTest::newRow("user's HOME, no .config") << "$U"
                                             << "" << false << false << false;
    QTest::newRow("no HOME") << ""
                             << "" << false << false << false;
    QTest::newRow("copy in a shared folder, a link beside it") << "/root"
                                                               << "" << false << true << false;
    QTest::newRow("XDG_CONFIG_HOME through the user's swapped link")
        << "/root"
        << "$U/lnk/.config" << false << false << true;
    QTest::newRow("HOME through the user's swapped link") << "$U/lnk/."
                                                          << "" << false << false << true;
    QTest::newRow("XDG_CONFIG_HOME through \"..\"") << "/root"
                                                    << "/root/x/../..$U/.config" << false << false << false;
    QTest::newRow("HOME=/") << "/"
                            << "" << false << false << false;
}

// Root started with a user's folders: no file of root's changes through the
// user's link, nothing is made in the user's home (not even while the user
// swaps a link on the way), and root's settings go to root's own folder
// (the test's, bound over /root for the run).
void TestSettingsMachine::rootLeavesUsersAlone()
{
    QFETCH(QString, sHome);
    QFETCH(QString, sConfigHome);
    QFETCH(bool, bUserLink);
    QFETCH(bool, bShared);
    QFETCH(bool, bSwapped);
    if (::geteuid() != 0)
        QSKIP("needs root");
    // Where a root that takes "/" for its home would write: on the machine
    // itself, so the row needs it to be absent, and removes what it made.
    const QString sSlashConfig = QStringLiteral("/.config");
    if (sHome == QLatin1String("/") && QFileInfo::exists(sSlashConfig))
        QSKIP("this machine has a /.config of its own");
    const auto removeSlashConfig = qScopeGuard([&] {
        if (sHome == QLatin1String("/"))
            QDir(sSlashConfig).removeRecursively();
    });
    CProgramRun cRun(EUser::Unprivileged);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    const QString sUserHome = cRun.user().home();
    const QFileInfo cHome(sUserHome);
    QTemporaryDir cRoot;
    QVERIFY(cRoot.isValid());
    // A file only root may write, as /etc/environment is.
    const QString sRootFile = cRoot.filePath(QStringLiteral("environment"));
    QVERIFY(writeFile(sRootFile, "PATH=/usr/bin\n"));
    const QString sRootHome = cRoot.filePath(QStringLiteral("home"));
    // Root has run the saver before: his settings folder is there.
    QVERIFY(QDir().mkpath(sRootHome + QStringLiteral("/.config/Quelmar Qt")));
    const auto plantLink = [&](const QString& _sTarget, const QString& _sAt) {
        return QFile::link(_sTarget, _sAt) &&
               ::lchown(QFile::encodeName(_sAt).constData(), cHome.ownerId(), cHome.groupId()) == 0;
    };
    if (bUserLink) {
        const QString sFolder = sUserHome + QStringLiteral("/.config/Quelmar Qt");
        QVERIFY(QDir().mkpath(sFolder));
        QVERIFY(cRun.user().share(sFolder, true));
        QVERIFY(plantLink(sRootFile, sFolder + QStringLiteral("/Quelmar.ini")));
    } else {
        QVERIFY(QDir(sUserHome + QStringLiteral("/.config")).removeRecursively());
    }
    if (bSwapped) {
        // The trap: a settings folder of the user's, where the link leads
        // half of the time.
        for (const QString& sFolder : {QStringLiteral("/trap"), QStringLiteral("/trap/.config"),
                                       QStringLiteral("/trap/.config/Quelmar Qt")}) {
            QVERIFY(QDir().mkpath(sUserHome + sFolder));
            QVERIFY(cRun.user().share(sUserHome + sFolder, true));
        }
        QVERIFY(plantLink(QStringLiteral("/root"), sUserHome + QStringLiteral("/lnk")));
    }
    QString sProgram = cRun.path();
    QTemporaryDir cShared;
    if (bShared) {
        QCOMPARE(::chmod(QFile::encodeName(cShared.path()).constData(), 01777), 0);
        sProgram = cShared.filePath(QStringLiteral("quelmar"));
        QVERIFY(QFile::copy(cRun.path(), sProgram));
        QVERIFY(plantLink(sRootFile, cShared.filePath(QStringLiteral("Quelmar.ini"))));
    }
    const QStringList vUserTree = tree(sUserHome);
    const QStringList vSharedTree = tree(cShared.path());

    QProcessEnvironment cEnvironment = cRun.server().environment();
    cEnvironment.remove(QStringLiteral("HOME"));
    cEnvironment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    // Nor does a session bus started for root leave its file in that HOME.
    cEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    if (!sHome.isEmpty())
        cEnvironment.insert(QStringLiteral("HOME"), QString(sHome).replace(QLatin1String("$U"), sUserHome));
    if (!sConfigHome.isEmpty())
        cEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                            QString(sConfigHome).replace(QLatin1String("$U"), sUserHome));
    // The user flips his link for a few seconds, as fast as he can, while
    // root starts and ends savers.
    QProcess* pSwapper = nullptr;
    if (bSwapped)
        pSwapper = cRun.startProgram(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("cd \"$0\" && end=$(($(date +%s) + 3)) && while [ $(date +%s) -lt $end ]; do "
                            "ln -sfn /root l1 && mv -T l1 lnk && ln -sfn trap l2 && mv -T l2 lnk; done"),
             sUserHome});
    // Once the user's programs run: under the sanitizers the run shares
    // their suppression files with the user, root's own files.
    const QStringList vUserRoots = ownedBy(sUserHome, 0);
    const QString sRootSettings = sRootHome + QStringLiteral("/.config/Quelmar Qt/Quelmar.ini");
    do {
        CChildProcess cSaver;
        cSaver.setProcessEnvironment(cEnvironment);
        // Root's home is the test's for this run: a mount of its own.
        cSaver.start(QStringLiteral("unshare"),
                     {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("mount --bind \"$0\" /root && exec \"$1\" /s"), sRootHome, sProgram});
        QVERIFY2(
            waitUntil(
                [&] { return settingText(sRootSettings, QStringLiteral("1F")) == QLatin1String("true"); },
                20000),
            cSaver.readAllStandardError().constData());
        cSaver.terminate();
        QCOMPARE(exitProblem(&cSaver), QString());
        QCOMPARE(settingText(sRootSettings, QStringLiteral("1F")), QStringLiteral("false"));
    } while (pSwapper && pSwapper->state() != QProcess::NotRunning);
    if (pSwapper)
        QCOMPARE(exitProblem(pSwapper), QString());
    QCOMPARE(readFile(sRootFile), QByteArray("PATH=/usr/bin\n"));
    QCOMPARE(ownedBy(sUserHome, 0).join(QLatin1Char(' ')), vUserRoots.join(QLatin1Char(' ')));
    if (!bSwapped)
        QCOMPARE(tree(sUserHome), vUserTree);
    QCOMPARE(tree(cShared.path()), vSharedTree);
    QVERIFY(!QFileInfo::exists(sSlashConfig) || sHome != QLatin1String("/"));
}

QTEST_GUILESS_MAIN(TestSettingsMachine)
#include "tst_settingsmachine.moc"

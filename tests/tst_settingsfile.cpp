// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file against what a careless system or a hostile user leaves
// at its path: FIFOs, devices, folders and links in place of the file or of
// its lock, locks that are stale, malformed or held. Each row asserts what
// the program reads, whether its write went in, how long it took, and that
// the node at the path is still what it was. Then: the file stays what
// QSettings writes and reads, stored counts are read as 64-bit numbers, and
// a flag left by a process that is gone reads false.

#include "csettingsfile.h"
#include "csettingsstore.h"
#include "files.h"
#include "process.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

namespace {

// What a window does with its settings file, without the window: the
// settings it starts with, the flags it writes with them, and what OK
// stores.
class CWindowSettings
{
public:
    explicit CWindowSettings(const QString& _sPath) : m_cStore(_sPath) { m_cStore.load(m_cValues); }

    int getParticle() const { return m_cValues.m_iParticle; }
    int getMode() const { return m_cValues.m_iMode; }
    int getScale() const { return m_cValues.m_iScale; }
    void setParticle(const int& _iParticle) { m_cValues.m_iParticle = _iParticle; }
    void setMode(const int& _iMode) { m_cValues.m_iMode = _iMode; }
    void setScale(const int& _iScale) { m_cValues.m_iScale = _iScale; }
    bool saveSettings(QString* _pError = nullptr) const { return m_cStore.save(m_cValues, _pError); }
    bool get1F() const { return m_cStore.flag(CSettingsFile::Flag1F); }
    bool get3F() const { return m_cStore.flag(CSettingsFile::Flag3F); }
    void set1F(const bool& _bValue) const { m_cStore.setFlag(CSettingsFile::Flag1F, _bValue, m_cValues); }
    void set2F(const bool& _bValue) const { m_cStore.setFlag(CSettingsFile::Flag2F, _bValue, m_cValues); }
    void set3F(const bool& _bValue) const { m_cStore.setFlag(CSettingsFile::Flag3F, _bValue, m_cValues); }

private:
    CSettingsStore m_cStore;
    COptionTable::CValues m_cValues = COptionTable::Defaults;
};

const QByteArray kContent("[General]\nMode=1\nParticle=77\nScale=5\n");

// Sets the modification time _iSeconds into the past.
bool age(const QString& _sPath, const int& _iSeconds)
{
    struct utimbuf cTimes;
    cTimes.actime = cTimes.modtime = ::time(nullptr) - _iSeconds;
    return ::utime(QFile::encodeName(_sPath).constData(), &cTimes) == 0;
}

// The id of a process that has ended.
qint64 deadPid()
{
    QProcess cProcess;
    cProcess.start(QStringLiteral("true"), QStringList());
    cProcess.waitForFinished(10000);
    return cProcess.processId() ? cProcess.processId() : 999999;
}

enum class ESetup
{
    Fifo,
    Folder,
    CharDevice,
    LinkToDevNull,
    LinkToFifo,
    LinkToNothing,
    LinkToFolder,
    LinkToFile,
    LockFolder,
    LockFifo,
    LockLink,
    LockGarbageOld,
    LockOfGoneProcess,
    LockHeld,
};

// _cText (ASCII) as UTF-16.
QByteArray utf16(const QByteArray& _cText, const bool& _bBigEndian, const bool& _bMark)
{
    QByteArray cBytes;
    if (_bMark)
        cBytes = _bBigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const char c : _cText) {
        cBytes.append(_bBigEndian ? '\0' : c);
        cBytes.append(_bBigEndian ? c : '\0');
    }
    return cBytes;
}

} // namespace

Q_DECLARE_METATYPE(ESetup)

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hostilePaths_data();
    void hostilePaths();
    void sameBytesAsQSettings();
    void readsWhatQSettingsReads_data();
    void readsWhatQSettingsReads();
    void loadsOddFile();
    void oddEncodings_data();
    void oddEncodings();
    void notIniLeftAlone();
    void keepsKeysItDoesNotKnow();
    void readCreatesNothing();
    void unreadableIsNoFile_data();
    void unreadableIsNoFile();
    void killedWritersFilesCleared();
    void storedCount_data();
    void storedCount();
    void loadReadsWideNumbers_data();
    void loadReadsWideNumbers();
    void onBattery_data();
    void onBattery();
    void writerRecord_data();
    void writerRecord();
    void withdrawnFlagDropsRecord();
    void flagHeldUntilLastHolderEnds();

private:
    // Each case's own folder, and the settings file's path in it.
    std::unique_ptr<QTemporaryDir> m_pDir;
    QString m_sPath;
};

void TestSettingsFile::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_sPath = m_pDir->filePath(QStringLiteral("Quelmar.ini"));
}

void TestSettingsFile::hostilePaths_data()
{
    // What is put at the path (or at the lock's path beside a good file),
    // whether the file's values are read, whether a flag write goes in, the
    // node expected at the path afterwards and the longest time the write
    // may take.
    QTest::addColumn<ESetup>("eSetup");
    QTest::addColumn<bool>("bReads");
    QTest::addColumn<bool>("bWrites");
    QTest::addColumn<int>("iMaxMs");
    QTest::newRow("FIFO") << ESetup::Fifo << false << false << 1000;
    QTest::newRow("folder") << ESetup::Folder << false << false << 1000;
    QTest::newRow("character device") << ESetup::CharDevice << false << false << 1000;
    QTest::newRow("link to /dev/null") << ESetup::LinkToDevNull << false << false << 1000;
    QTest::newRow("link to a FIFO") << ESetup::LinkToFifo << false << false << 1000;
    QTest::newRow("link to nothing") << ESetup::LinkToNothing << false << false << 1000;
    QTest::newRow("link to a folder") << ESetup::LinkToFolder << false << false << 1000;
    QTest::newRow("link to a file") << ESetup::LinkToFile << true << true << 1000;
    QTest::newRow("lock is a folder") << ESetup::LockFolder << true << false << 1000;
    QTest::newRow("lock is a FIFO") << ESetup::LockFifo << true << false << 1000;
    QTest::newRow("lock is a link") << ESetup::LockLink << true << false << 1000;
    QTest::newRow("old malformed lock") << ESetup::LockGarbageOld << true << true << 1000;
    QTest::newRow("lock of a process that is gone") << ESetup::LockOfGoneProcess << true << true << 1000;
    // Bounded: CSettingsFile::LockWaitMs and one last short wait.
    QTest::newRow("lock held") << ESetup::LockHeld << true << false << 3000;
}

void TestSettingsFile::hostilePaths()
{
    QFETCH(ESetup, eSetup);
    QFETCH(bool, bReads);
    QFETCH(bool, bWrites);
    QFETCH(int, iMaxMs);
    const QString sLock = m_sPath + QStringLiteral(".lock");
    const QByteArray cPath = QFile::encodeName(m_sPath);
    const QByteArray cLock = QFile::encodeName(sLock);
    // The file whose values are read and written: the path itself, or what
    // a link leads to.
    QString sFile = m_sPath;
    // Held through the row.
    QLockFile cHeld(sLock);

    switch (eSetup) {
    case ESetup::Fifo:
        QCOMPARE(::mkfifo(cPath.constData(), 0644), 0);
        break;
    case ESetup::Folder:
        QVERIFY(QDir(m_pDir->path()).mkdir(QStringLiteral("Quelmar.ini")));
        break;
    case ESetup::CharDevice:
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        QCOMPARE(::mknod(cPath.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        break;
    case ESetup::LinkToDevNull:
        QCOMPARE(::symlink("/dev/null", cPath.constData()), 0);
        break;
    case ESetup::LinkToFifo:
        QCOMPARE(::mkfifo(QFile::encodeName(m_pDir->filePath(QStringLiteral("fifo"))).constData(), 0644), 0);
        QCOMPARE(::symlink("fifo", cPath.constData()), 0);
        break;
    case ESetup::LinkToNothing:
        QCOMPARE(::symlink("missing.ini", cPath.constData()), 0);
        break;
    case ESetup::LinkToFolder:
        QVERIFY(QDir(m_pDir->path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(::symlink("folder", cPath.constData()), 0);
        break;
    case ESetup::LinkToFile:
        sFile = m_pDir->filePath(QStringLiteral("real.ini"));
        QVERIFY(writeFile(sFile, kContent));
        QCOMPARE(::symlink("real.ini", cPath.constData()), 0);
        break;
    default:
        QVERIFY(writeFile(m_sPath, kContent));
        break;
    }
    switch (eSetup) {
    case ESetup::LockFolder:
        QVERIFY(QDir(m_pDir->path()).mkdir(QStringLiteral("Quelmar.ini.lock")));
        QVERIFY(age(sLock, 60));
        break;
    case ESetup::LockFifo:
        QCOMPARE(::mkfifo(cLock.constData(), 0644), 0);
        QVERIFY(age(sLock, 60));
        break;
    case ESetup::LockLink:
        QCOMPARE(::symlink("/dev/null", cLock.constData()), 0);
        break;
    case ESetup::LockGarbageOld:
        QVERIFY(writeFile(sLock, QByteArray("\x01\x02garbage\n\xff")));
        QVERIFY(age(sLock, 60));
        break;
    case ESetup::LockOfGoneProcess:
        // QLockFile's own format: process id, program, host.
        QVERIFY(writeFile(sLock, QByteArray::number(deadPid()) + "\nquelmar\n" +
                                     QSysInfo::machineHostName().toUtf8() + "\n"));
        break;
    case ESetup::LockHeld:
        QVERIFY(cHeld.tryLock(0));
        break;
    default:
        break;
    }
    const QString sNode = nodeKind(m_sPath);
    const QString sLockNode = nodeKind(sLock);

    CWindowSettings cSystem(m_sPath);
    if (bReads) {
        QCOMPARE(cSystem.getParticle(), 77);
        QCOMPARE(cSystem.getMode(), 1);
        QCOMPARE(cSystem.getScale(), 5);
    } else {
        // No file: the defaults.
        QCOMPARE(cSystem.getParticle(), 100000);
        QCOMPARE(cSystem.getMode(), 3);
        QCOMPARE(cSystem.getScale(), 1);
    }

    QElapsedTimer cClock;
    cClock.start();
    cSystem.set1F(true);
    const qint64 iMs = cClock.elapsed();
    QVERIFY2(iMs <= iMaxMs, qPrintable(QStringLiteral("the write took %1 ms").arg(iMs)));
    if (eSetup == ESetup::LockHeld)
        QVERIFY2(iMs >= CSettingsFile::LockWaitMs - 100, qPrintable(QString::number(iMs)));
    QCOMPARE(cSystem.get1F(), bWrites);
    QString sError;
    QCOMPARE(cSystem.saveSettings(&sError), bWrites);
    QCOMPARE(sError.isEmpty(), bWrites);
    if (!bWrites)
        QVERIFY2(sError.startsWith(m_sPath + QStringLiteral(" could not be written: ")), qPrintable(sError));
    if (bWrites)
        QCOMPARE(settingText(sFile, QStringLiteral("1F")), QStringLiteral("true"));
    else if (bReads)
        QCOMPARE(readFile(sFile), kContent);

    // Nothing was replaced, and no file appeared in place of what was not one.
    QCOMPARE(nodeKind(m_sPath), sNode);
    if (eSetup == ESetup::LinkToNothing)
        QCOMPARE(nodeKind(m_pDir->filePath(QStringLiteral("missing.ini"))), QStringLiteral("missing"));
    if (eSetup == ESetup::LinkToFolder)
        QVERIFY(QDir(m_pDir->filePath(QStringLiteral("folder"))).isEmpty());
    if (eSetup == ESetup::LockFolder || eSetup == ESetup::LockFifo || eSetup == ESetup::LockLink)
        QCOMPARE(nodeKind(sLock), sLockNode);
    if (eSetup == ESetup::LockHeld)
        QCOMPARE(nodeKind(sLock), QStringLiteral("file"));
    if (eSetup == ESetup::LockHeld)
        cHeld.unlock();
    // A lock of ours is never left behind.
    if (bWrites)
        QCOMPARE(nodeKind(sLock), QStringLiteral("missing"));
}

void TestSettingsFile::sameBytesAsQSettings()
{
    // The same changes made through the program and through QSettings
    // itself leave the same bytes.
    const QString sOurs = m_pDir->filePath(QStringLiteral("ours/Quelmar.ini"));
    const QString sTheirs = m_pDir->filePath(QStringLiteral("theirs/Quelmar.ini"));
    QVERIFY(QDir(m_pDir->path()).mkpath(QStringLiteral("ours")));
    QVERIFY(QDir(m_pDir->path()).mkpath(QStringLiteral("theirs")));
    const auto theirs = [&](const std::function<void(QSettings&)>& _fChange) {
        QSettings cSettings(sTheirs, QSettings::IniFormat);
        _fChange(cSettings);
        cSettings.sync();
    };

    CWindowSettings cSystem(sOurs);
    cSystem.setParticle(1234);
    cSystem.setMode(2);
    cSystem.setScale(5);
    // The first flag of a new file brings the settings along.
    cSystem.set2F(false);
    theirs([](QSettings& _c) {
        _c.setValue(QStringLiteral("Particle"), 1234);
        _c.setValue(QStringLiteral("Mode"), 2);
        _c.setValue(QStringLiteral("Scale"), 5);
        _c.setValue(QStringLiteral("2F"), false);
    });
    QCOMPARE(readFile(sOurs), readFile(sTheirs));

    cSystem.set3F(true);
    const platform::ProcessIdentity cSelf = platform::currentProcess();
    theirs([&](QSettings& _c) {
        _c.setValue(QStringLiteral("3F"), true);
        _c.setValue(QStringLiteral("3F.pid"), static_cast<qulonglong>(cSelf.id));
        _c.setValue(QStringLiteral("3F.start"), static_cast<qulonglong>(cSelf.start));
    });
    QCOMPARE(readFile(sOurs), readFile(sTheirs));

    cSystem.setParticle(9);
    QVERIFY(cSystem.saveSettings());
    cSystem.set3F(false);
    theirs([](QSettings& _c) {
        _c.setValue(QStringLiteral("Particle"), 9);
        _c.setValue(QStringLiteral("3F"), false);
        _c.remove(QStringLiteral("3F.pid"));
        _c.remove(QStringLiteral("3F.start"));
    });
    QCOMPARE(readFile(sOurs), readFile(sTheirs));
    QCOMPARE(readFile(sOurs), QByteArray("[General]\n2F=false\n3F=false\nMode=2\nParticle=9\nScale=5\n"));
}

void TestSettingsFile::readsWhatQSettingsReads_data()
{
    // Odd but valid INI, and garbage: every key and value as QSettings
    // itself reads them from a file.
    QTest::addColumn<QByteArray>("cText");
    QTest::newRow("comments, sections, escapes, lists, CRLF")
        << QByteArray("; a comment\r\n[General]\r\nParticle = 250 \r\nMode=\"2\"\r\n"
                      "Scale=1,2\r\n1F=yes\r\nname=caf%U00E9\r\n[Other]\r\nx=@Invalid()\r\n"
                      "y=a\\tb\r\n");
    QTest::newRow("quotes keep spaces and commas") << QByteArray("Particle=\" 12 , 3 \"\nMode= \"1\" \n");
    QTest::newRow("comment after a value") << QByteArray("Particle=5 ; five\nMode=\"x;y\"\n");
    QTest::newRow("escaped line end") << QByteArray("Mode=1\\\n2\nScale=3\\\r\n4\n");
    QTest::newRow("unterminated quote") << QByteArray("Mode=\"1\nScale=2\nParticle=4\n");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[General]\nParticle=9\n");
    QTest::newRow("key escapes") << QByteArray("%55nit=1\nsub\\key=2\n%zz=3\nPart%69cle=4\n");
    QTest::newRow("sections") << QByteArray("[%General]\nx=1\n[general]\nMode=2\n[Other\ny=1\n[ A ]\nz=2\n");
    QTest::newRow("hex and octal escapes") << QByteArray("v=\\x41\\101\\t end\\q\\ \nw=\\x\n");
    QTest::newRow("@ values") << QByteArray("a=@@at\nb=@ByteArray(xy)\nc=@String(s)\nd=@x,@@y\ne=@@p,q\n");
    QTest::newRow("key twice") << QByteArray("Particle=1\nParticle=2\n[General]\nParticle=3\n");
    QTest::newRow("lines without a key") << QByteArray("garbage\n=5\n  \n\nParticle=3\n");
    QTest::newRow("Latin-1 bytes") << QByteArray("name=caf\xe9\n");
    QTest::newRow("spaces and tabs") << QByteArray("  Particle  =  7  \n\tMode\t=\t2\t\nScale=\n");
    QTest::newRow("binary garbage") << QByteArray("\x01\x02=\xff\xfe\n\0Particle=8\n", 18);
}

void TestSettingsFile::readsWhatQSettingsReads()
{
    QFETCH(QByteArray, cText);
    QVERIFY(writeFile(m_sPath, cText));
    QVariantMap vOurs;
    QVERIFY(CSettingsFile(m_sPath).read(vOurs));
    QSettings cSettings(m_sPath, QSettings::IniFormat);
    QVariantMap vTheirs;
    for (const QString& sKey : cSettings.allKeys())
        if (!sKey.isEmpty())
            vTheirs.insert(sKey, cSettings.value(sKey));
    QCOMPARE(vOurs, vTheirs);
}

void TestSettingsFile::loadsOddFile()
{
    QVERIFY(writeFile(m_sPath, "[General]\r\nParticle = 250 \r\nMode=\"2\"\r\nScale=1,2\r\n1F=yes\r\n"));
    CWindowSettings cSystem(m_sPath);
    QCOMPARE(cSystem.getParticle(), 250);
    QCOMPARE(cSystem.getMode(), 2);
    QCOMPARE(cSystem.getScale(), 0);
    QVERIFY(cSystem.get1F());
}

// Files other programs or a crash leave: read as their text, and the first
// write makes them plain text QSettings reads, with the same values.
void TestSettingsFile::oddEncodings_data()
{
    QTest::addColumn<QByteArray>("cContent");
    const QByteArray cText = kContent;
    QByteArray cCrlf = cText;
    cCrlf.replace("\n", "\r\n");
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") + cText;
    QTest::newRow("NULs before") << QByteArray(4096, '\0') + cText;
    QTest::newRow("NULs after") << cText + QByteArray(4093, '\0');
    QTest::newRow("CRLF") << cCrlf;
    QTest::newRow("UTF-16LE, mark") << utf16(cCrlf, false, true);
    QTest::newRow("UTF-16LE") << utf16(cText, false, false);
    QTest::newRow("UTF-16BE, mark") << utf16(cText, true, true);
    QTest::newRow("UTF-16BE") << utf16(cCrlf, true, false);
}

void TestSettingsFile::oddEncodings()
{
    QFETCH(QByteArray, cContent);
    QVERIFY(writeFile(m_sPath, cContent));
    const CSettingsFile cFile(m_sPath);
    const COptionTable::CValues cStored{77, 1, 5};
    QCOMPARE(cFile.settings().m_iParticle, cStored.m_iParticle);
    QCOMPARE(cFile.settings().m_iMode, cStored.m_iMode);
    QCOMPARE(cFile.settings().m_iScale, cStored.m_iScale);
    QString sError;
    QVERIFY2(CSettingsFile(m_sPath).setFlag(CSettingsFile::Flag3F, false, COptionTable::Defaults, &sError),
             qPrintable(sError));
    QCOMPARE(readFile(m_sPath), QByteArray("[General]\n3F=false\nMode=1\nParticle=77\nScale=5\n"));
}

// A file that is no INI text (another program's, reached by a wrong path)
// is never written over, and the reason names the file, not the disk.
void TestSettingsFile::notIniLeftAlone()
{
    const QByteArray cOther("PATH=/usr/bin\nexport PATH\n");
    QVERIFY(writeFile(m_sPath, cOther));
    QString sError;
    QVERIFY(!CSettingsFile(m_sPath).setFlag(CSettingsFile::Flag1F, true, COptionTable::Defaults, &sError));
    QVERIFY2(sError.endsWith(QStringLiteral("its text is not in the INI format, so it is left as it is")),
             qPrintable(sError));
    QCOMPARE(readFile(m_sPath), cOther);
}

void TestSettingsFile::keepsKeysItDoesNotKnow()
{
    // Another program's keys and sections survive a flag write, as they
    // survive QSettings.
    QVERIFY(writeFile(m_sPath, QByteArray("[General]\nParticle=5\nzzz=kept\n[Other]\nx=1\n")));
    CWindowSettings cSystem(m_sPath);
    cSystem.set2F(false);
    QSettings cSettings(m_sPath, QSettings::IniFormat);
    QCOMPARE(cSettings.value(QStringLiteral("zzz")).toString(), QStringLiteral("kept"));
    QCOMPARE(cSettings.value(QStringLiteral("Other/x")).toInt(), 1);
    QCOMPARE(cSettings.value(QStringLiteral("2F")).toBool(), false);
    QCOMPARE(cSettings.value(QStringLiteral("Particle")).toInt(), 5);
}

void TestSettingsFile::readCreatesNothing()
{
    {
        CWindowSettings cSystem(m_sPath);
        QVERIFY(!cSystem.get1F());
        QVERIFY(!cSystem.get3F());
    }
    QVERIFY(writeFile(m_sPath, kContent));
    // Not even for a moment, as a preview's poll once a second would: a
    // folder's time changes with every name made or removed in it.
    QTemporaryDir cTemporary;
    QVERIFY(cTemporary.isValid());
    const bool bHadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray cOldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(cTemporary.path()));
    QVERIFY(age(cTemporary.path(), 60));
    QVERIFY(age(m_pDir->path(), 60));
    const QDateTime cTemporaryTime = QFileInfo(cTemporary.path()).lastModified();
    const QDateTime cFolderTime = QFileInfo(m_pDir->path()).lastModified();
    {
        CWindowSettings cSystem(m_sPath);
        QVERIFY(!cSystem.get1F());
        QVERIFY(!cSystem.get3F());
    }
    if (bHadTemporary)
        qputenv("TMPDIR", cOldTemporary);
    else
        qunsetenv("TMPDIR");
    QCOMPARE(QFileInfo(cTemporary.path()).lastModified(), cTemporaryTime);
    QCOMPARE(QFileInfo(m_pDir->path()).lastModified(), cFolderTime);
    QCOMPARE(entries(m_pDir->path()), QStringList{QStringLiteral("Quelmar.ini")});
    QCOMPARE(readFile(m_sPath), kContent);
}

void TestSettingsFile::unreadableIsNoFile_data()
{
    QTest::addColumn<QByteArray>("cContent");
    QTest::addColumn<int>("iMode");
    QTest::newRow("larger than 1 MB") << kContent + QByteArray(CSettingsFile::MaxBytes, '\n') << 0644;
    QTest::newRow("not readable") << kContent << 0200;
}

// A file that cannot be read is no file: the defaults, never zeros.
void TestSettingsFile::unreadableIsNoFile()
{
    QFETCH(QByteArray, cContent);
    QFETCH(int, iMode);
    if (iMode == 0200 && ::geteuid() == 0)
        QSKIP("root reads every file");
    QVERIFY(writeFile(m_sPath, cContent));
    QCOMPARE(::chmod(QFile::encodeName(m_sPath).constData(), static_cast<mode_t>(iMode)), 0);
    CWindowSettings cSystem(m_sPath);
    QCOMPARE(cSystem.getParticle(), COptionTable::Defaults.m_iParticle);
    QCOMPARE(cSystem.getMode(), COptionTable::Defaults.m_iMode);
    QCOMPARE(cSystem.getScale(), COptionTable::Defaults.m_iScale);
    // Nor is it written over.
    cSystem.set1F(true);
    QVERIFY(::chmod(QFile::encodeName(m_sPath).constData(), 0644) == 0);
    QCOMPARE(readFile(m_sPath), cContent);
}

// What writers killed in mid-write left beside the file: working copies
// with what QSettings made beside them, and the temporary file of a rename.
// The next writer clears them; names of no writer's stay.
void TestSettingsFile::killedWritersFilesCleared()
{
    QVERIFY(writeFile(m_sPath, kContent));
    const QStringList vLeft = {QStringLiteral("Quelmar.ini.work-0123456789abcdef"),
                               QStringLiteral("Quelmar.ini.work-0123456789abcdef.lock"),
                               QStringLiteral("Quelmar.ini.work-0123456789abcdef.Xy12Zw"),
                               QStringLiteral("Quelmar.ini.new-0123456789abcdef")};
    // Six letters are what Qt's own temporary files look like, and a user's
    // word as often: only names this program makes are its own.
    const QStringList vKept = {QStringLiteral("Other.ini.Ab12Cd"),   QStringLiteral("Quelmar.ini"),
                               QStringLiteral("Quelmar.ini.Ab12Cd"), QStringLiteral("Quelmar.ini.Backup"),
                               QStringLiteral("Quelmar.ini.bak"),    QStringLiteral("Quelmar.ini.bvocbf"),
                               QStringLiteral("Quelmar.ini.old.1")};
    for (const QString& sName : vLeft + vKept)
        if (sName != QLatin1String("Quelmar.ini"))
            QVERIFY(writeFile(m_pDir->filePath(sName), "x"));
    CWindowSettings cSystem(m_sPath);
    cSystem.set1F(true);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(entries(m_pDir->path()), vKept);
}

void TestSettingsFile::storedCount_data()
{
    QTest::addColumn<QString>("sText");
    QTest::addColumn<qint64>("iCount");
    QTest::newRow("20000") << QStringLiteral("20000") << qint64(20000);
    QTest::newRow("2^32 + 20000 is capped") << QStringLiteral("4294987296") << qint64(10000000);
    QTest::newRow("2^31 is capped") << QStringLiteral("2147483648") << qint64(10000000);
    QTest::newRow("10000001 is capped") << QStringLiteral("10000001") << qint64(10000000);
    QTest::newRow("beyond 64 bits is capped")
        << QStringLiteral("99999999999999999999999") << qint64(10000000);
    QTest::newRow("-1") << QStringLiteral("-1") << qint64(0);
    QTest::newRow("-2^32 + 100") << QStringLiteral("-4294967196") << qint64(0);
    QTest::newRow("below 64 bits") << QStringLiteral("-99999999999999999999999") << qint64(0);
    QTest::newRow("+42") << QStringLiteral("+42") << qint64(42);
    QTest::newRow("1.5") << QStringLiteral("1.5") << qint64(0);
    QTest::newRow("1e3") << QStringLiteral("1e3") << qint64(0);
    QTest::newRow("text") << QStringLiteral("many") << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0);
}

void TestSettingsFile::storedCount()
{
    QFETCH(QString, sText);
    QFETCH(qint64, iCount);
    QCOMPARE(CSettingsFile::storedCount(QVariant(sText)), iCount);
}

void TestSettingsFile::loadReadsWideNumbers_data()
{
    // Values that a 32-bit read would have wrapped into something small.
    QTest::addColumn<QByteArray>("cContent");
    QTest::addColumn<int>("iParticles");
    QTest::addColumn<int>("iMode");
    QTest::addColumn<int>("iScale");
    QTest::newRow("-2^32 + 100 particles")
        << QByteArray("[General]\nParticle=-4294967196\nMode=1\nScale=1\n") << 0 << 1 << 1;
    QTest::newRow("-2^31 - 1 particles")
        << QByteArray("[General]\nParticle=-2147483649\nMode=1\nScale=1\n") << 0 << 1 << 1;
    QTest::newRow("mode and scale 2^32 + 3")
        << QByteArray("[General]\nParticle=10\nMode=4294967299\nScale=4294967299\n") << 10 << INT_MAX
        << INT_MAX;
    QTest::newRow("mode -2^32 + 2") << QByteArray(
                                           "[General]\nParticle=10\nMode=-4294967294\nScale=-4294967294\n")
                                    << 10 << INT_MIN << INT_MIN;
}

void TestSettingsFile::loadReadsWideNumbers()
{
    QFETCH(QByteArray, cContent);
    QFETCH(int, iParticles);
    QFETCH(int, iMode);
    QFETCH(int, iScale);
    QVERIFY(writeFile(m_sPath, cContent));
    CWindowSettings cSystem(m_sPath);
    QCOMPARE(cSystem.getParticle(), iParticles);
    QCOMPARE(cSystem.getMode(), iMode);
    // Kept as read; out of range, it animates "Rainbow".
    QCOMPARE(cSystem.getScale(), iScale);
}

void TestSettingsFile::onBattery_data()
{
    // The key's line (none: no key), what it reads as, what is stored then,
    // and the key's text afterwards (empty: still no key).
    QTest::addColumn<QByteArray>("cLine");
    QTest::addColumn<int>("iRead");
    QTest::addColumn<int>("iStored");
    QTest::addColumn<QString>("sText");
    const int iAnimate = COptionTable::OnBatteryAnimate;
    const int iBlack = COptionTable::OnBatteryBlack;
    QTest::newRow("none, left") << QByteArray() << iAnimate << iAnimate << QString();
    QTest::newRow("none, black chosen") << QByteArray() << iAnimate << iBlack << QStringLiteral("black");
    QTest::newRow("black, animate chosen")
        << QByteArray("OnBattery=black\n") << iBlack << iAnimate << QStringLiteral("animate");
    QTest::newRow("any case") << QByteArray("OnBattery=BlAcK\n") << iBlack << iBlack
                              << QStringLiteral("black");
    QTest::newRow("quoted, spaces") << QByteArray("OnBattery = \"black\" \n") << iBlack << iBlack
                                    << QStringLiteral("black");
    QTest::newRow("index") << QByteArray("OnBattery=1\n") << iBlack << iBlack << QStringLiteral("black");
    QTest::newRow("no such name") << QByteArray("OnBattery=sleep\n") << iAnimate << iAnimate
                                  << QStringLiteral("animate");
    QTest::newRow("index beyond") << QByteArray("OnBattery=2\n") << iAnimate << iAnimate
                                  << QStringLiteral("animate");
    QTest::newRow("a list") << QByteArray("OnBattery=black,animate\n") << iAnimate << iBlack
                            << QStringLiteral("black");
    QTest::newRow("empty") << QByteArray("OnBattery=\n") << iAnimate << iAnimate << QStringLiteral("animate");
}

void TestSettingsFile::onBattery()
{
    QFETCH(QByteArray, cLine);
    QFETCH(int, iRead);
    QFETCH(int, iStored);
    QFETCH(QString, sText);
    QVERIFY(writeFile(m_sPath, kContent + cLine));
    CSettingsFile cFile(m_sPath);
    COptionTable::CValues cValues = cFile.settings();
    QCOMPARE(cValues.m_iOnBattery, iRead);
    QCOMPARE(cValues.m_iParticle, 77);
    cValues.m_iOnBattery = iStored;
    QString sError;
    QVERIFY2(cFile.storeSettings(cValues, &sError), qPrintable(sError));
    QCOMPARE(settingText(m_sPath, QStringLiteral("OnBattery")), sText);
    QCOMPARE(cFile.settings().m_iOnBattery, iStored);
}

void TestSettingsFile::writerRecord_data()
{
    // The record beside a true flag, and whether the flag then reads true.
    QTest::addColumn<QString>("sFlag");
    QTest::addColumn<QString>("sPid");
    QTest::addColumn<QString>("sStart");
    QTest::addColumn<bool>("bTrue");
    const platform::ProcessIdentity cSelf = platform::currentProcess();
    const QString sSelf = QString::number(cSelf.id);
    const QString sStart = QString::number(cSelf.start);
    const QString sDead = QString::number(deadPid());
    for (const QString& sFlag : {QStringLiteral("1F"), QStringLiteral("3F")}) {
        const QByteArray cFlag = sFlag.toLatin1();
        QTest::addRow("%s: no record", cFlag.constData()) << sFlag << QString() << QString() << true;
        QTest::addRow("%s: running writer", cFlag.constData()) << sFlag << sSelf << sStart << true;
        QTest::addRow("%s: running writer, no start", cFlag.constData())
            << sFlag << sSelf << QString() << true;
        QTest::addRow("%s: writer gone", cFlag.constData()) << sFlag << sDead << QString() << false;
        QTest::addRow("%s: id reused by another process", cFlag.constData())
            << sFlag << sSelf << QString::number(cSelf.start + 1) << false;
        QTest::addRow("%s: unreadable record", cFlag.constData())
            << sFlag << QStringLiteral("abc") << QString() << true;
        QTest::addRow("%s: id 0", cFlag.constData()) << sFlag << QStringLiteral("0") << QString() << true;
    }
}

void TestSettingsFile::writerRecord()
{
    QFETCH(QString, sFlag);
    QFETCH(QString, sPid);
    QFETCH(QString, sStart);
    QFETCH(bool, bTrue);
    QByteArray cContent = "[General]\nParticle=5\n" + sFlag.toLatin1() + "=true\n";
    if (!sPid.isEmpty())
        cContent += sFlag.toLatin1() + ".pid=" + sPid.toLatin1() + "\n";
    if (!sStart.isEmpty())
        cContent += sFlag.toLatin1() + ".start=" + sStart.toLatin1() + "\n";
    QVERIFY(writeFile(m_sPath, cContent));
    CWindowSettings cSystem(m_sPath);
    QCOMPARE(sFlag == QLatin1String("1F") ? cSystem.get1F() : cSystem.get3F(), bTrue);
    // Reading changes nothing.
    QCOMPARE(readFile(m_sPath), cContent);
}

void TestSettingsFile::withdrawnFlagDropsRecord()
{
    CWindowSettings cSystem(m_sPath);
    cSystem.set1F(true);
    const platform::ProcessIdentity cSelf = platform::currentProcess();
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), QString::number(cSelf.id));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.start")), QString::number(cSelf.start));
    QVERIFY(cSelf.start != 0);
    QVERIFY(cSystem.get1F());
    cSystem.set1F(false);
    QCOMPARE(readFile(m_sPath), QByteArray("[General]\n1F=false\nMode=3\nParticle=100000\nScale=1\n"));
}

// Two savers at once: the first to end leaves the flag to the other, and a
// holder that died holds nothing.
void TestSettingsFile::flagHeldUntilLastHolderEnds()
{
    QProcess cOther;
    cOther.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(cOther.waitForStarted());
    const QString sOther = QString::number(cOther.processId());
    QVERIFY(writeFile(m_sPath, "[General]\nParticle=5\n1F=true\n1F.pid=" + sOther.toLatin1() + "\n"));
    CWindowSettings cSystem(m_sPath);
    cSystem.set1F(true);
    const QString sSelf = QString::number(platform::currentProcess().id);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), sOther + QLatin1Char(' ') + sSelf);
    cSystem.set1F(false);
    QVERIFY(cSystem.get1F());
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), sOther);
    cOther.kill();
    QVERIFY(cOther.waitForFinished());
    QVERIFY(!cSystem.get1F());
    // A holder that is gone is dropped by the next write.
    cSystem.set1F(true);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), sSelf);
    cSystem.set1F(false);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F")), QStringLiteral("false"));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), QString());
}

int main(int argc, char* argv[])
{
    QCoreApplication cApplication(argc, argv);
    TestSettingsFile cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "tst_settingsfile.moc"

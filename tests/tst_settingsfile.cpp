// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file against what a careless system or a hostile user leaves
// at its path: FIFOs, devices, folders and links in place of the file or of
// its lock, locks that are stale, malformed or held. Each row asserts what
// the program reads, whether its write went in, how long it took, and that
// the node at the path is still what it was. Then: the file stays what
// QSettings writes and reads, the new file keeps the old one's access but
// never its setuid bits, stored counts are read as 64-bit numbers, and a
// flag left by a process that is gone reads false.

#include "childprocess.h"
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

// What a window starts with from its store: the stored settings over the
// defaults.
COptionTable::CValues loaded(const CSettingsStore& _cStore)
{
    COptionTable::CValues cValues = COptionTable::Defaults;
    _cStore.load(cValues);
    return cValues;
}

// "count mode scale", for one comparison.
QString text(const COptionTable::CValues& _cValues)
{
    return QStringLiteral("%1 %2 %3").arg(_cValues.m_iParticle).arg(_cValues.m_iMode).arg(_cValues.m_iScale);
}

const QByteArray kContent("[General]\nMode=1\nParticle=77\nScale=5\n");

// Sets the modification time _iSeconds into the past.
bool age(const QString& _sPath, const int& _iSeconds)
{
    struct utimbuf cTimes;
    cTimes.actime = cTimes.modtime = ::time(nullptr) - _iSeconds;
    return ::utime(QFile::encodeName(_sPath).constData(), &cTimes) == 0;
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
    void linesQSettingsWrites_data();
    void linesQSettingsWrites();
    void loadsOddFile();
    void oddEncodings_data();
    void oddEncodings();
    void notIniLeftAlone();
    void keepsKeysItDoesNotKnow();
    void readCreatesNothing();
    void unreadableIsNoFile_data();
    void unreadableIsNoFile();
    void killedWritersFilesCleared();
    void newFileMode_data();
    void newFileMode();
    void storedCount_data();
    void storedCount();
    void loadReadsWideNumbers_data();
    void loadReadsWideNumbers();
    void namedChoice_data();
    void namedChoice();
    void writerRecord_data();
    void writerRecord();
    void withdrawnFlagDropsRecord();
    void writeKeepsOnlyProcessIds_data();
    void writeKeepsOnlyProcessIds();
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

    const CSettingsStore cStore(m_sPath);
    const COptionTable::CValues cValues = loaded(cStore);
    // The file's values; without a file, the defaults.
    QCOMPARE(text(cValues), bReads ? QStringLiteral("77 1 5") : QStringLiteral("100000 3 1"));

    QElapsedTimer cClock;
    cClock.start();
    cStore.setFlag(CSettingsFile::Flag1F, true, cValues);
    const qint64 iMs = cClock.elapsed();
    QVERIFY2(iMs <= iMaxMs, qPrintable(QStringLiteral("the write took %1 ms").arg(iMs)));
    if (eSetup == ESetup::LockHeld)
        QVERIFY2(iMs >= CSettingsFile::LockWaitMs - 100, qPrintable(QString::number(iMs)));
    QCOMPARE(cStore.flag(CSettingsFile::Flag1F), bWrites);
    QString sError;
    QCOMPARE(cStore.save(cValues, &sError), bWrites);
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

    const CSettingsStore cStore(sOurs);
    COptionTable::CValues cValues{1234, 2, 5};
    // The first flag of a new file brings the settings along.
    cStore.setFlag(CSettingsFile::Flag2F, false, cValues);
    theirs([](QSettings& _c) {
        _c.setValue(QStringLiteral("Particle"), 1234);
        _c.setValue(QStringLiteral("Mode"), 2);
        _c.setValue(QStringLiteral("Scale"), 5);
        _c.setValue(QStringLiteral("2F"), false);
    });
    QCOMPARE(readFile(sOurs), readFile(sTheirs));

    cStore.setFlag(CSettingsFile::Flag3F, true, cValues);
    const platform::ProcessIdentity cSelf = platform::currentProcess();
    theirs([&](QSettings& _c) {
        _c.setValue(QStringLiteral("3F"), true);
        _c.setValue(QStringLiteral("3F.pid"), static_cast<qulonglong>(cSelf.id));
        _c.setValue(QStringLiteral("3F.start"), static_cast<qulonglong>(cSelf.start));
    });
    QCOMPARE(readFile(sOurs), readFile(sTheirs));

    cValues.m_iParticle = 9;
    QVERIFY(cStore.save(cValues));
    cStore.setFlag(CSettingsFile::Flag3F, false, cValues);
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

namespace {

// The line QSettings writes for _cValue under the key "K".
QByteArray lineOf(const QVariant& _cValue)
{
    QTemporaryDir cDir;
    const QString sPath = cDir.filePath(QStringLiteral("written.ini"));
    {
        QSettings cSettings(sPath, QSettings::IniFormat);
        cSettings.setValue(QStringLiteral("K"), _cValue);
    }
    const QByteArray cText = readFile(sPath);
    const int iAt = cText.indexOf("\nK=");
    return iAt < 0 ? QByteArray() : cText.mid(iAt + 1, cText.indexOf('\n', iAt + 1) - iAt - 1);
}

// What QSettings reads from a file of _cText, every key.
QVariantMap readByQSettings(const QString& _sPath, const QByteArray& _cText)
{
    // A path of its own: QSettings keeps what it read of a file by name.
    const QString sPath = _sPath + QStringLiteral(".qsettings-%1").arg(qHash(_cText));
    writeFile(sPath, _cText);
    QVariantMap vValues;
    {
        QSettings cSettings(sPath, QSettings::IniFormat);
        for (const QString& sKey : cSettings.allKeys())
            vValues.insert(sKey, cSettings.value(sKey));
    }
    QFile::remove(sPath);
    return vValues;
}

} // namespace

void TestSettingsFile::linesQSettingsWrites_data()
{
    // "@" values: those QSettings writes itself, and text beginning with
    // "@" that it reads as text and writes back escaped as "@@...".
    QTest::addColumn<QByteArray>("cLine");
    for (const char* pLine : {"K=@@x()", "K=@Foo()", "K=@List(1)", "K=@@List()", "K=@Rect(1 2)", "K=@Size()",
                              "K=@Point(1 2 3)", "K=@@", "K=@", "K=@@Invalid()", "K=@Rect(1 2 3 4)",
                              "K=@Size(3 4)", "K=@Point(-5 6)", "K=@@a,@b()", "K=@Variant()"})
        QTest::newRow(pLine) << QByteArray(pLine);
    const QList<QPair<const char*, QVariant>> vWritten = {
        {"text @x()", QStringLiteral("@x()")},
        {"text @@", QStringLiteral("@@")},
        {"list of @ texts", QStringList{QStringLiteral("@a()"), QStringLiteral("@@b")}},
        {"rectangle", QRect(1, -2, 3, 4)},
        {"size", QSize(5, 6)},
        {"point", QPoint(7, -8)},
        {"date and time", QDateTime(QDate(2026, 12, 18), QTime(5, 6, 7), Qt::UTC)},
        {"variant: a map", QVariantMap{{QStringLiteral("a"), 1}}},
        {"variant: a 64-bit number list", QVariantList{QVariant(qint64(1) << 40), QRect(0, 0, 1, 1)}},
    };
    for (const auto& cWritten : vWritten)
        QTest::addRow("written: %s", cWritten.first) << lineOf(cWritten.second);
}

// Read as QSettings reads it; and a file holding it can be written, its
// read-back check agreeing with what QSettings wrote.
void TestSettingsFile::linesQSettingsWrites()
{
    QFETCH(QByteArray, cLine);
    QVERIFY(!cLine.isEmpty());
    const QByteArray cText = "[General]\nParticle=5\n" + cLine + "\n";
    QVERIFY(writeFile(m_sPath, cText));
    QVariantMap vOurs;
    QVERIFY(CSettingsFile(m_sPath).read(vOurs));
    const QVariantMap vTheirs = readByQSettings(m_sPath, cText);
    QCOMPARE(vOurs, vTheirs);
    QString sError;
    QVERIFY2(CSettingsFile(m_sPath).setFlag(CSettingsFile::Flag1F, false, COptionTable::Defaults, &sError),
             qPrintable(sError));
    QVERIFY(CSettingsFile(m_sPath).read(vOurs));
    QCOMPARE(vOurs.value(QStringLiteral("K")), vTheirs.value(QStringLiteral("K")));
    QCOMPARE(vOurs, readByQSettings(m_sPath, readFile(m_sPath)));
}

void TestSettingsFile::loadsOddFile()
{
    QVERIFY(writeFile(m_sPath, "[General]\r\nParticle = 250 \r\nMode=\"2\"\r\nScale=1,2\r\n1F=yes\r\n"));
    const CSettingsStore cStore(m_sPath);
    QCOMPARE(text(loaded(cStore)), QStringLiteral("250 2 0"));
    QVERIFY(cStore.flag(CSettingsFile::Flag1F));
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
    const CSettingsStore cStore(m_sPath);
    cStore.setFlag(CSettingsFile::Flag2F, false, loaded(cStore));
    QSettings cSettings(m_sPath, QSettings::IniFormat);
    QCOMPARE(cSettings.value(QStringLiteral("zzz")).toString(), QStringLiteral("kept"));
    QCOMPARE(cSettings.value(QStringLiteral("Other/x")).toInt(), 1);
    QCOMPARE(cSettings.value(QStringLiteral("2F")).toBool(), false);
    QCOMPARE(cSettings.value(QStringLiteral("Particle")).toInt(), 5);
}

void TestSettingsFile::readCreatesNothing()
{
    {
        // Read as a window reads it: its settings, then the flags.
        const CSettingsStore cStore(m_sPath);
        loaded(cStore);
        QVERIFY(!cStore.flag(CSettingsFile::Flag1F));
        QVERIFY(!cStore.flag(CSettingsFile::Flag3F));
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
        // Read as a window reads it: its settings, then the flags.
        const CSettingsStore cStore(m_sPath);
        loaded(cStore);
        QVERIFY(!cStore.flag(CSettingsFile::Flag1F));
        QVERIFY(!cStore.flag(CSettingsFile::Flag3F));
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
    const CSettingsStore cStore(m_sPath);
    const COptionTable::CValues cValues = loaded(cStore);
    QCOMPARE(text(cValues), text(COptionTable::Defaults));
    // Nor is it written over.
    cStore.setFlag(CSettingsFile::Flag1F, true, cValues);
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
    const CSettingsStore cStore(m_sPath);
    cStore.setFlag(CSettingsFile::Flag1F, true, loaded(cStore));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(entries(m_pDir->path()), vKept);
}

void TestSettingsFile::newFileMode_data()
{
    // The file's mode before a write, and the new file's.
    QTest::addColumn<int>("iBefore");
    QTest::addColumn<int>("iAfter");
    QTest::newRow("private") << 0600 << 0600;
    QTest::newRow("group may read") << 0640 << 0640;
    QTest::newRow("setuid and setgid") << 06755 << 0755;
    QTest::newRow("sticky") << 01644 << 0644;
}

// The new file keeps the access the user gave the old one, never a bit
// that would make it run as someone.
void TestSettingsFile::newFileMode()
{
    QFETCH(int, iBefore);
    QFETCH(int, iAfter);
    QVERIFY(writeFile(m_sPath, kContent));
    const QByteArray cPath = QFile::encodeName(m_sPath);
    QCOMPARE(::chmod(cPath.constData(), static_cast<mode_t>(iBefore)), 0);
    struct stat cStat;
    QCOMPARE(::stat(cPath.constData(), &cStat), 0);
    if (static_cast<int>(cStat.st_mode & 07777) != iBefore)
        QSKIP("this system does not give a file this mode");
    COptionTable::CValues cValues = COptionTable::Defaults;
    cValues.m_iParticle = 4321;
    QString sError;
    QVERIFY2(CSettingsFile(m_sPath).storeSettings(cValues, &sError), qPrintable(sError));
    QCOMPARE(settingText(m_sPath, QStringLiteral("Particle")), QStringLiteral("4321"));
    QCOMPARE(::stat(cPath.constData(), &cStat), 0);
    QCOMPARE(static_cast<int>(cStat.st_mode & 07777), iAfter);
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
    const COptionTable::CValues cValues = loaded(CSettingsStore(m_sPath));
    QCOMPARE(cValues.m_iParticle, iParticles);
    QCOMPARE(cValues.m_iMode, iMode);
    // Kept as read; out of range, it animates "Rainbow".
    QCOMPARE(cValues.m_iScale, iScale);
}

void TestSettingsFile::namedChoice_data()
{
    // The key's line (none: no key), what it reads as, what is stored then,
    // and the key's text afterwards (empty: still no key). The key is the
    // row's name's first word.
    QTest::addColumn<QByteArray>("cLine");
    QTest::addColumn<int>("iRead");
    QTest::addColumn<int>("iStored");
    QTest::addColumn<QString>("sText");
    const int iAnimate = COptionTable::OnBatteryAnimate;
    const int iBlack = COptionTable::OnBatteryBlack;
    QTest::newRow("OnBattery none, left") << QByteArray() << iAnimate << iAnimate << QString();
    QTest::newRow("OnBattery none, black chosen")
        << QByteArray() << iAnimate << iBlack << QStringLiteral("black");
    QTest::newRow("OnBattery black, animate chosen")
        << QByteArray("OnBattery=black\n") << iBlack << iAnimate << QStringLiteral("animate");
    QTest::newRow("OnBattery any case")
        << QByteArray("OnBattery=BlAcK\n") << iBlack << iBlack << QStringLiteral("black");
    QTest::newRow("OnBattery quoted, spaces")
        << QByteArray("OnBattery = \"black\" \n") << iBlack << iBlack << QStringLiteral("black");
    QTest::newRow("OnBattery index") << QByteArray("OnBattery=1\n") << iBlack << iBlack
                                     << QStringLiteral("black");
    QTest::newRow("OnBattery no such name")
        << QByteArray("OnBattery=sleep\n") << iAnimate << iAnimate << QStringLiteral("animate");
    QTest::newRow("OnBattery index beyond")
        << QByteArray("OnBattery=2\n") << iAnimate << iAnimate << QStringLiteral("animate");
    QTest::newRow("OnBattery a list")
        << QByteArray("OnBattery=black,animate\n") << iAnimate << iBlack << QStringLiteral("black");
    QTest::newRow("OnBattery empty") << QByteArray("OnBattery=\n") << iAnimate << iAnimate
                                     << QStringLiteral("animate");
    const int iEach = COptionTable::MonitorsEach, iSpan = COptionTable::MonitorsSpan,
              iMain = COptionTable::MonitorsMain;
    QTest::newRow("Monitors none, left") << QByteArray() << iEach << iEach << QString();
    QTest::newRow("Monitors none, main chosen") << QByteArray() << iEach << iMain << QStringLiteral("main");
    QTest::newRow("Monitors span") << QByteArray("Monitors=span\n") << iSpan << iSpan
                                   << QStringLiteral("span");
    QTest::newRow("Monitors any case, each chosen")
        << QByteArray("Monitors=SPAN\n") << iSpan << iEach << QStringLiteral("each");
    QTest::newRow("Monitors no such name")
        << QByteArray("Monitors=spread\n") << iEach << iEach << QStringLiteral("each");
    QTest::newRow("Monitors index beyond")
        << QByteArray("Monitors=4\n") << iEach << iEach << QStringLiteral("each");
}

void TestSettingsFile::namedChoice()
{
    QFETCH(QByteArray, cLine);
    QFETCH(int, iRead);
    QFETCH(int, iStored);
    QFETCH(QString, sText);
    const QString sKey = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
    const COptionTable::COption* pRow = nullptr;
    for (const COptionTable::COption& cRow : COptionTable::rows())
        if (sKey == QLatin1String(cRow.m_pKey))
            pRow = &cRow;
    QVERIFY(pRow);
    QVERIFY(writeFile(m_sPath, kContent + cLine));
    CSettingsFile cFile(m_sPath);
    COptionTable::CValues cValues = cFile.settings();
    QCOMPARE(cValues.*pRow->m_pValue, iRead);
    QCOMPARE(cValues.m_iParticle, 77);
    cValues.*pRow->m_pValue = iStored;
    QString sError;
    QVERIFY2(cFile.storeSettings(cValues, &sError), qPrintable(sError));
    QCOMPARE(settingText(m_sPath, sKey), sText);
    QCOMPARE(cFile.settings().*pRow->m_pValue, iStored);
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
        // A record that names no process a system can have holds nothing.
        QTest::addRow("%s: unreadable record", cFlag.constData())
            << sFlag << QStringLiteral("abc") << QString() << false;
        QTest::addRow("%s: id 0", cFlag.constData()) << sFlag << QStringLiteral("0") << QString() << false;
        QTest::addRow("%s: id beyond 32 bits", cFlag.constData())
            << sFlag << QStringLiteral("999999999999") << QString() << false;
        QTest::addRow("%s: id beyond INT_MAX", cFlag.constData())
            << sFlag << QStringLiteral("2147483648") << QString() << false;
        QTest::addRow("%s: id beyond 64 bits", cFlag.constData())
            << sFlag << QStringLiteral("99999999999999999999999") << QString() << false;
        QTest::addRow("%s: text, negative, too large, with starts", cFlag.constData())
            << sFlag << QStringLiteral("abc -5 999999999999") << QStringLiteral("1 2 3") << false;
        QTest::addRow("%s: running writer after ids no process has", cFlag.constData())
            << sFlag << QStringLiteral("abc 4294967297,") + sSelf << QStringLiteral("7 8 ") + sStart << true;
        // Only the first 256 holders are looked at.
        QTest::addRow("%s: running writer beyond 256 holders", cFlag.constData())
            << sFlag << (sDead + QLatin1Char(' ')).repeated(256) + sSelf << QString() << false;
        QTest::addRow("%s: running writer before 14000 holders", cFlag.constData())
            << sFlag << sSelf + (QLatin1Char(' ') + sDead).repeated(14000) << sStart << true;
        QTest::addRow("%s: running writer, then one id 200 KB long", cFlag.constData())
            << sFlag << sSelf + QLatin1Char(' ') + QString(200000, QLatin1Char('7')) << sStart << true;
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
    const CSettingsStore cStore(m_sPath);
    loaded(cStore);
    QCOMPARE(cStore.flag(sFlag == QLatin1String("1F") ? CSettingsFile::Flag1F : CSettingsFile::Flag3F),
             bTrue);
    // Reading changes nothing.
    QCOMPARE(readFile(m_sPath), cContent);
}

void TestSettingsFile::withdrawnFlagDropsRecord()
{
    const CSettingsStore cStore(m_sPath);
    const COptionTable::CValues cValues = loaded(cStore);
    cStore.setFlag(CSettingsFile::Flag1F, true, cValues);
    const platform::ProcessIdentity cSelf = platform::currentProcess();
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F")), QStringLiteral("true"));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), QString::number(cSelf.id));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.start")), QString::number(cSelf.start));
    QVERIFY(cSelf.start != 0);
    QVERIFY(cStore.flag(CSettingsFile::Flag1F));
    cStore.setFlag(CSettingsFile::Flag1F, false, cValues);
    QCOMPARE(readFile(m_sPath), QByteArray("[General]\n1F=false\nMode=3\nParticle=100000\nScale=1\n"));
}

// What a write leaves of a record: the ids a process can have, of
// processes that still run, at most 256 of them.
void TestSettingsFile::writeKeepsOnlyProcessIds_data()
{
    QTest::addColumn<QString>("sPid");
    QTest::addColumn<QString>("sStart");
    QTest::addColumn<int>("iOthers"); // the running holders kept before ours
    QTest::newRow("beyond 32 bits") << QStringLiteral("999999999999") << QString() << 0;
    QTest::newRow("beyond INT_MAX") << QStringLiteral("2147483648") << QString() << 0;
    QTest::newRow("text, negative, too large")
        << QStringLiteral("abc -5 999999999999") << QStringLiteral("1 2 3") << 0;
    QTest::newRow("running one among them") << QStringLiteral("abc RUNNING 2147483648") << QString() << 1;
    QTest::newRow("300 running") << QStringLiteral("RUNNING ").repeated(300) << QString() << 255;
}

void TestSettingsFile::writeKeepsOnlyProcessIds()
{
    QFETCH(QString, sPid);
    QFETCH(QString, sStart);
    QFETCH(int, iOthers);
    QProcess cOther;
    cOther.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(cOther.waitForStarted());
    const QString sOther = QString::number(cOther.processId());
    sPid.replace(QStringLiteral("RUNNING"), sOther);
    QByteArray cContent = "[General]\nParticle=5\n1F=true\n1F.pid=" + sPid.toLatin1() + "\n";
    if (!sStart.isEmpty())
        cContent += "1F.start=" + sStart.toLatin1() + "\n";
    QVERIFY(writeFile(m_sPath, cContent));
    const CSettingsStore cStore(m_sPath);
    const COptionTable::CValues cValues = loaded(cStore);
    QCOMPARE(cStore.flag(CSettingsFile::Flag1F), iOthers > 0);
    cStore.setFlag(CSettingsFile::Flag1F, true, cValues);
    const QString sSelf = QString::number(platform::currentProcess().id);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")),
             (sOther + QLatin1Char(' ')).repeated(iOthers) + sSelf);
    cStore.setFlag(CSettingsFile::Flag1F, false, cValues);
    QCOMPARE(cStore.flag(CSettingsFile::Flag1F), iOthers > 0);
    cOther.kill();
    QVERIFY(cOther.waitForFinished());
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
    const CSettingsStore cStore(m_sPath);
    const COptionTable::CValues cValues = loaded(cStore);
    cStore.setFlag(CSettingsFile::Flag1F, true, cValues);
    const QString sSelf = QString::number(platform::currentProcess().id);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), sOther + QLatin1Char(' ') + sSelf);
    cStore.setFlag(CSettingsFile::Flag1F, false, cValues);
    QVERIFY(cStore.flag(CSettingsFile::Flag1F));
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), sOther);
    cOther.kill();
    QVERIFY(cOther.waitForFinished());
    QVERIFY(!cStore.flag(CSettingsFile::Flag1F));
    // A holder that is gone is dropped by the next write.
    cStore.setFlag(CSettingsFile::Flag1F, true, cValues);
    QCOMPARE(settingText(m_sPath, QStringLiteral("1F.pid")), sSelf);
    cStore.setFlag(CSettingsFile::Flag1F, false, cValues);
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

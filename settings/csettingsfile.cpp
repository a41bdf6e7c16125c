// SPDX-License-Identifier: GPL-3.0-or-later
#include "csettingsfile.h"

#include "cinitext.h"
#include "file.h"
#include "process.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>
#include <QThread>
#include <string>

namespace {

enum class EKind
{
    Missing,
    Regular,
    Other, // a FIFO, device, socket or folder, or a link to one or to nothing
};

// What is at _sPath, links followed.
EKind kindOf(const QString& _sPath)
{
    const QFileInfo cInfo(_sPath);
    if (cInfo.isSymLink() && !cInfo.exists())
        return EKind::Other;
    if (!cInfo.exists())
        return EKind::Missing;
    return cInfo.isFile() ? EKind::Regular : EKind::Other;
}

// Reads a regular file whole without ever waiting: false when _sPath is not
// (any more) a regular file, cannot be read, or is larger than MaxBytes.
bool readRegular(const QString& _sPath, QByteArray& _cBytes, QString& _sReason)
{
    // Should a FIFO have taken the file's place since it was looked at, the
    // open returns at once instead of waiting for a writer.
    const int iFile = platform::openRegularFile(_sPath.toUtf8().constData());
    if (iFile < 0) {
        _sReason = QStringLiteral("not a regular file, or it cannot be read");
        return false;
    }
    QFile cFile;
    if (!cFile.open(iFile, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _sReason = cFile.errorString();
        return false;
    }
    _cBytes = cFile.read(CSettingsFile::MaxBytes + 1);
    if (cFile.error() != QFileDevice::NoError) {
        _sReason = cFile.errorString();
        return false;
    }
    if (_cBytes.size() > CSettingsFile::MaxBytes) {
        _sReason = QStringLiteral("larger than %1 bytes").arg(CSettingsFile::MaxBytes);
        return false;
    }
    return true;
}

// What a writer leaves beside the file while it works: its working copy
// for QSettings ("Quelmar.ini.work-..." with QSettings' own files beside
// it) and the new file it renames over the target ("Quelmar.ini.new-...").
// Both are made by this user, as regular files of his own, and only ever
// under the lock, so such a file found under the lock was left by a writer
// that was killed. Any other name beside the file is the user's.
bool isLeftover(const QString& _sName, const QString& _sFile)
{
    const QString sBase = _sFile + QLatin1Char('.');
    return _sName.startsWith(sBase + QLatin1String("work-")) ||
           _sName.startsWith(sBase + QLatin1String("new-"));
}

void clearLeftovers(const platform::COwnFolder& _cFolder, const QString& _sFile)
{
    const QDir cDir(QString::fromStdString(_cFolder.reach("")));
    for (const QString& sName : cDir.entryList({_sFile + QStringLiteral(".*")},
                                               QDir::Files | QDir::System | QDir::Hidden | QDir::NoSymLinks))
        if (isLeftover(sName, _sFile))
            _cFolder.removeOwnFile(sName.toUtf8().constData());
}

// A name beside the target no other writer uses.
QString uniqueName(const QString& _sFile, const char* _pKind)
{
    return QStringLiteral("%1.%2-%3")
        .arg(_sFile, QLatin1String(_pKind))
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Where Qt reaches _sName in _cFolder: through the folder that was opened.
QString reach(const platform::COwnFolder& _cFolder, const QString& _sName)
{
    return QString::fromStdString(_cFolder.reach(_sName.toUtf8().constData()));
}

// A value as text, to compare what QSettings meant to write with what the
// file holds.
QString asText(const QVariant& _cValue)
{
    if (_cValue.type() == QVariant::StringList)
        return _cValue.toStringList().join(QLatin1Char('\x1f'));
    return _cValue.toString();
}

// Whether the file QSettings wrote holds every key it holds itself, with
// the same value: a write that failed on the way (a full disk) leaves a
// short or empty file that QSettings may still take for written.
bool holdsAll(const QSettings& _cSettings, const QByteArray& _cWritten)
{
    const QVariantMap vWritten = CIniText::parse(_cWritten);
    const QStringList vKeys = _cSettings.allKeys();
    if (vKeys.size() != vWritten.size())
        return false;
    for (const QString& sKey : vKeys) {
        const auto it = vWritten.constFind(sKey);
        if (it == vWritten.constEnd())
            return false;
        // Values QSettings reads as other types ("@Rect(...)") are text here.
        const QVariant cMeant = _cSettings.value(sKey);
        if (cMeant.canConvert<QString>() || cMeant.type() == QVariant::StringList)
            if (asText(cMeant) != asText(*it))
                return false;
    }
    return true;
}

// Hands QSettings a working copy of _pBytes (none: no file yet) beside the
// target, in _cFolder, for _fChange; _cResult receives the file QSettings
// wrote (empty when it wrote none). The copy is never in the temporary
// folder, which may be full, missing or not writable.
bool changeCopy(const platform::COwnFolder& _cFolder, const QString& _sFile, const QByteArray* _pBytes,
                const std::function<void(QSettings&, const bool&)>& _fChange, QByteArray& _cResult,
                QString& _sReason)
{
    // A name of its own each time: QSettings keeps what it read of a file
    // by name and trusts it while size and time look the same.
    const QString sCopy = reach(_cFolder, uniqueName(_sFile, "work"));
    struct CRemove
    {
        const QString& m_sPath;
        ~CRemove() { QFile::remove(m_sPath); }
    } cRemove{sCopy};
    {
        // Unbuffered: each write tells its own failure. NewOnly never
        // follows a link that stands at the name.
        QFile cFile(sCopy);
        if (!cFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) ||
            (_pBytes && cFile.write(*_pBytes) != _pBytes->size())) {
            _sReason = QStringLiteral("working copy: %1").arg(cFile.errorString());
            return false;
        }
        cFile.close();
        if (cFile.error() != QFileDevice::NoError) {
            _sReason = QStringLiteral("working copy: %1").arg(cFile.errorString());
            return false;
        }
    }
    {
        QSettings cSettings(sCopy, QSettings::IniFormat);
        _fChange(cSettings, _pBytes == nullptr);
        cSettings.sync();
        // QSettings writes no file it could not parse.
        if (cSettings.status() == QSettings::FormatError) {
            _sReason = QStringLiteral("its text is not in the INI format, so it is left as it is");
            return false;
        }
        if (cSettings.status() != QSettings::NoError) {
            _sReason = QStringLiteral("working copy could not be written (is the disk full?)");
            return false;
        }
        QByteArray cResult;
        QString sReason;
        if (QFileInfo::exists(sCopy) && !readRegular(sCopy, cResult, sReason)) {
            _sReason = QStringLiteral("working copy: %1").arg(sReason);
            return false;
        }
        if (!holdsAll(cSettings, cResult)) {
            _sReason = QStringLiteral("working copy was not written whole (is the disk full?)");
            return false;
        }
        _cResult = cResult;
    }
    return true;
}

// A lock QLockFile cannot remove: one of another user's (QLockFile opens a
// lock for writing before it removes it), left by a process that is gone
// or older than StaleLockMs. Removed, when the folder lets us, under
// QLockFile's own ".rmlock", and only while it is still the lock that was
// judged. True when it went.
bool removeStaleLock(const QString& _sLockPath)
{
    const auto look = [&](QByteArray& _cContent) {
        const QFileInfo cInfo(_sLockPath);
        QString sReason;
        if (!readRegular(_sLockPath, _cContent, sReason))
            _cContent.clear();
        return QStringLiteral("%1 %2 %3")
            .arg(cInfo.lastModified().toMSecsSinceEpoch())
            .arg(cInfo.size())
            .arg(cInfo.ownerId());
    };
    const QFileInfo cInfo(_sLockPath);
    if (cInfo.isSymLink() || !cInfo.isFile())
        return false;
    QByteArray cContent;
    const QString sLook = look(cContent);
    bool bStale =
        qAbs(cInfo.lastModified().msecsTo(QDateTime::currentDateTimeUtc())) > CSettingsFile::StaleLockMs;
    // QLockFile's lines: process id, program, host.
    const QList<QByteArray> vLines = cContent.split('\n');
    bool bOk = false;
    const qulonglong iPid = vLines.value(0).trimmed().toULongLong(&bOk);
    const QByteArray cHost = vLines.value(2).trimmed();
    if (bOk && iPid > 0 && (cHost.isEmpty() || cHost == QSysInfo::machineHostName().toUtf8())) {
        platform::ProcessIdentity cHolder;
        cHolder.id = iPid;
        if (platform::processState(cHolder) == platform::ProcessState::Gone)
            bStale = true;
    }
    if (!bStale)
        return false;
    const QString sRemoval = _sLockPath + QStringLiteral(".rmlock");
    QLockFile cRemoval(sRemoval);
    if (!cRemoval.tryLock(0)) {
        // A removal that was killed: it would have taken a moment.
        const QFileInfo cOld(sRemoval);
        if (cOld.isFile() && !cOld.isSymLink() &&
            qAbs(cOld.lastModified().msecsTo(QDateTime::currentDateTimeUtc())) > CSettingsFile::StaleLockMs)
            QFile::remove(sRemoval);
        return false;
    }
    QByteArray cNow;
    return look(cNow) == sLook && cNow == cContent && QFile::remove(_sLockPath);
}

// Takes _cLock within _iMs milliseconds. Short, jittered waits between the
// tries: many processes ending at once take turns within milliseconds,
// where QLockFile's own doubling back-off leaves them asleep for seconds.
enum class ELock
{
    Taken,
    Failed,
    NoRoom, // the folder takes no new file, so no writer can lock there
};

// _sLockPath reaches the lock, _sShown names it; _sName is its name in
// _cFolder. A lock that cannot be made gives the system's reason: alone
// for NoRoom, with the lock's name for Failed.
ELock lockWithin(QLockFile& _cLock, const QString& _sLockPath, const QString& _sShown,
                 const platform::COwnFolder& _cFolder, const QString& _sName, const int& _iMs,
                 QString& _sReason)
{
    const QDeadlineTimer cDeadline(_iMs);
    for (;;) {
        // QLockFile reads a lock it finds: through a link, or from a FIFO,
        // that read could block. Such a lock is never ours to take.
        const QFileInfo cInfo(_sLockPath);
        if (cInfo.isSymLink() || (cInfo.exists() && !cInfo.isFile())) {
            _sReason = QStringLiteral("%1 is not a regular file").arg(_sShown);
            return ELock::Failed;
        }
        if (_cLock.tryLock(0))
            return ELock::Taken;
        if (_cLock.error() != QLockFile::LockFailedError) {
            // QLockFile keeps the system's reason to itself: asked again.
            const std::string sWhy = _cFolder.whyNoNewFile(_sName.toUtf8().constData());
            if (sWhy.empty() && !cDeadline.hasExpired())
                continue;
            _sReason = sWhy.empty() ? QStringLiteral("QLockFile failed") : QString::fromStdString(sWhy);
            if (_cLock.error() == QLockFile::PermissionError)
                return ELock::NoRoom;
            _sReason = QStringLiteral("cannot create %1: %2").arg(_sShown, _sReason);
            return ELock::Failed;
        }
        if (removeStaleLock(_sLockPath))
            continue;
        if (cDeadline.hasExpired()) {
            _sReason = QStringLiteral("%1 stayed locked").arg(_sShown);
            return ELock::Failed;
        }
        QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(2, 16)));
    }
}

} // namespace

CSettingsFile::CSettingsFile(const QString& _sPath) : m_sPath(_sPath)
{}

QString CSettingsFile::lockPath() const
{
    // The name QSettings locks, so that both kinds of writer take turns.
    return QFileInfo(m_sPath).absoluteFilePath() + QStringLiteral(".lock");
}

bool CSettingsFile::exists() const
{
    return !m_sPath.isEmpty() && kindOf(m_sPath) == EKind::Regular;
}

bool CSettingsFile::read(QVariantMap& _vValues) const
{
    _vValues.clear();
    if (!exists())
        return false;
    // Parsed in memory: a read needs no other file, and a file that cannot
    // be read is no file, never one of zeros.
    QByteArray cBytes;
    QString sReason;
    if (!readRegular(m_sPath, cBytes, sReason))
        return false;
    _vValues = CIniText::parse(CIniText::plain(cBytes));
    return true;
}

bool CSettingsFile::update(const std::function<void(QSettings&, const bool&)>& _fChange, QString* _pError)
{
    QString sReason;
    const auto fail = [&](const QString& _sReason) {
        if (_pError)
            *_pError = QStringLiteral("%1 could not be written: %2").arg(m_sPath, _sReason);
        return false;
    };
    if (m_sPath.isEmpty())
        return fail(QStringLiteral("no file name"));

    // The folder is opened once, and everything below happens in what was
    // opened: no link another user swaps later can lead a write elsewhere.
    // The file to replace is the path itself, or the regular file a link of
    // the user's own leads to (the link stays). Nothing of another user's
    // is written, and no folder outside the user's own is made.
    const QString sAbsolute = QDir::isAbsolutePath(m_sPath) ? m_sPath : QDir::current().filePath(m_sPath);
    const int iSlash = sAbsolute.lastIndexOf(QLatin1Char('/'));
    const QString sFolder = iSlash <= 0 ? QStringLiteral("/") : sAbsolute.left(iSlash);
    const QByteArray cName = sAbsolute.mid(iSlash + 1).toUtf8();
    std::string sWhy;
    platform::COwnFolder cFolder;
    if (!cFolder.open(sFolder.toUtf8().constData(), platform::COwnFolder::EMissing::Make, &sWhy) ||
        !cFolder.takesReplacements(&sWhy))
        return fail(QString::fromStdString(sWhy));
    platform::COwnFolder cTarget;
    std::string sTargetName;
    if (!cFolder.writableTarget(cName.constData(), &cTarget, &sTargetName, &sWhy) ||
        (!cTarget.isSame(cFolder) && !cTarget.takesReplacements(&sWhy)))
        return fail(QString::fromStdString(sWhy));

    // The lock lives beside the path, the new file beside its target.
    const QString sLockName = QString::fromUtf8(cName) + QStringLiteral(".lock");
    QLockFile cLock(reach(cFolder, sLockName));
    cLock.setStaleLockTime(StaleLockMs);
    switch (
        lockWithin(cLock, reach(cFolder, sLockName), lockPath(), cFolder, sLockName, LockWaitMs, sReason)) {
    case ELock::Taken:
        break;
    case ELock::Failed:
        return fail(sReason);
    case ELock::NoRoom:
        // A folder the user may not write: no lock, no file to rename over
        // the target. Rewriting the file in place would show other readers
        // an empty or half-written file, so the change is not made.
        return fail(QStringLiteral("the folder %1 cannot be written (%2), and the file is only ever replaced "
                                   "whole")
                        .arg(sFolder, sReason));
    }
    const QString sFile = QString::fromStdString(sTargetName);
    clearLeftovers(cTarget, sFile);

    // Looked at again under the lock: only the user could have changed it.
    platform::COwnFolder cStill;
    std::string sStillName;
    if (!cFolder.writableTarget(cName.constData(), &cStill, &sStillName, &sWhy) || !cStill.isSame(cTarget) ||
        sStillName != sTargetName)
        return fail(sWhy.empty() ? QStringLiteral("it was replaced while it was written")
                                 : QString::fromStdString(sWhy));
    const QString sTarget = reach(cTarget, sFile);
    const EKind eKind = kindOf(sTarget);
    if (eKind == EKind::Other)
        return fail(QStringLiteral("it is not a regular file"));
    QByteArray cRaw;
    if (eKind == EKind::Regular && !readRegular(sTarget, cRaw, sReason))
        return fail(sReason);
    // An odd file (a byte-order mark, UTF-16, NULs a crash left) is handed
    // on as its text; the write below replaces it with a plain one.
    const QByteArray cOld = CIniText::plain(cRaw);
    QByteArray cNew;
    if (!changeCopy(cTarget, sFile, eKind == EKind::Regular ? &cOld : nullptr, _fChange, cNew, sReason))
        return fail(sReason);
    // QSettings wrote nothing: there was nothing to change.
    if (cNew.isEmpty() && eKind == EKind::Missing)
        return true;
    if (eKind == EKind::Regular && cNew == cRaw)
        return true;

    // Written whole beside the target, checked to the disk, then renamed
    // over it.
    platform::CWholeFile cWhole(cTarget, sTargetName.c_str(), uniqueName(sFile, "new").toUtf8().constData());
    if (!cWhole.begin(&sWhy) ||
        !cWhole.write(cNew.constData(), static_cast<std::size_t>(cNew.size()), &sWhy) ||
        !cWhole.commit(&sWhy))
        return fail(QString::fromStdString(sWhy));
    return true;
}

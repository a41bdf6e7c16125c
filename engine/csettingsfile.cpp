// SPDX-License-Identifier: GPL-3.0-or-later
#include "csettingsfile.h"

#include "file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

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

// QSettings on a private copy of _pBytes (none: no file yet). _fChange, when
// given, may change it; _pResult then receives the file QSettings wrote
// (empty when it wrote none), _pValues every key and value.
bool withCopy(const QByteArray* _pBytes, const std::function<void(QSettings&, const bool&)>& _fChange,
              QByteArray* _pResult, QVariantMap* _pValues, QString& _sReason)
{
    QTemporaryDir cDir;
    if (!cDir.isValid()) {
        _sReason = QStringLiteral("no temporary folder: %1").arg(cDir.errorString());
        return false;
    }
    const QString sCopy = cDir.filePath(QStringLiteral("Quelmar.ini"));
    if (_pBytes) {
        QFile cFile(sCopy);
        if (!cFile.open(QIODevice::WriteOnly) || cFile.write(*_pBytes) != _pBytes->size() || !cFile.flush()) {
            _sReason = QStringLiteral("temporary copy: %1").arg(cFile.errorString());
            return false;
        }
    }
    {
        QSettings cSettings(sCopy, QSettings::IniFormat);
        if (_fChange) {
            _fChange(cSettings, _pBytes == nullptr);
            cSettings.sync();
            if (cSettings.status() != QSettings::NoError) {
                _sReason = QStringLiteral("temporary copy could not be written");
                return false;
            }
        }
        if (_pValues) {
            // A garbage line can yield an empty key, which QSettings will
            // not look up.
            for (const QString& sKey : cSettings.allKeys())
                if (!sKey.isEmpty())
                    _pValues->insert(sKey, cSettings.value(sKey));
        }
    }
    if (_pResult) {
        _pResult->clear();
        QFile cFile(sCopy);
        if (cFile.exists()) {
            if (!cFile.open(QIODevice::ReadOnly)) {
                _sReason = QStringLiteral("temporary copy: %1").arg(cFile.errorString());
                return false;
            }
            *_pResult = cFile.readAll();
        }
    }
    return true;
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

ELock lockWithin(QLockFile& _cLock, const QString& _sLockPath, const int& _iMs, QString& _sReason)
{
    const QDeadlineTimer cDeadline(_iMs);
    for (;;) {
        // QLockFile reads a lock it finds: through a link, or from a FIFO,
        // that read could block. Such a lock is never ours to take.
        const QFileInfo cInfo(_sLockPath);
        if (cInfo.isSymLink() || (cInfo.exists() && !cInfo.isFile())) {
            _sReason = QStringLiteral("%1 is not a regular file").arg(_sLockPath);
            return ELock::Failed;
        }
        if (_cLock.tryLock(0))
            return ELock::Taken;
        if (_cLock.error() == QLockFile::PermissionError) {
            _sReason = QStringLiteral("cannot create %1").arg(_sLockPath);
            return ELock::NoRoom;
        }
        if (_cLock.error() != QLockFile::LockFailedError) {
            _sReason = QStringLiteral("cannot create %1").arg(_sLockPath);
            return ELock::Failed;
        }
        if (cDeadline.hasExpired()) {
            _sReason = QStringLiteral("%1 stayed locked").arg(_sLockPath);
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
    QByteArray cBytes;
    QString sReason;
    if (!readRegular(m_sPath, cBytes, sReason)) {
        // Gone, or replaced by something else, since it was looked at.
        if (!exists())
            return false;
        return true;
    }
    QVariantMap vValues;
    if (withCopy(&cBytes, nullptr, nullptr, &vValues, sReason))
        _vValues = vValues;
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

    // The file to replace: the path itself, or the regular file a link
    // leads to (the link stays).
    QString sTarget = m_sPath;
    const QFileInfo cInfo(m_sPath);
    if (cInfo.isSymLink()) {
        if (!cInfo.exists() || !cInfo.isFile())
            return fail(QStringLiteral("it is a link to something that is not a regular file"));
        sTarget = cInfo.canonicalFilePath();
    } else if (kindOf(m_sPath) == EKind::Other) {
        return fail(QStringLiteral("it is not a regular file"));
    }

    // The settings folder may not exist yet (the user's configuration
    // folder before the first write).
    const QString sFolder = QFileInfo(sTarget).absolutePath();
    if (!QFileInfo(sFolder).isDir() && !QDir().mkpath(sFolder))
        return fail(QStringLiteral("cannot create the folder %1").arg(sFolder));

    QLockFile cLock(lockPath());
    cLock.setStaleLockTime(StaleLockMs);
    switch (lockWithin(cLock, lockPath(), LockWaitMs, sReason)) {
    case ELock::Taken:
        break;
    case ELock::Failed:
        return fail(sReason);
    case ELock::NoRoom:
        // A file the user may write in a folder he may not (an installed
        // copy with its settings beside it): no writer can lock there, so
        // the file is written in place, unlocked.
        if (!(kindOf(sTarget) == EKind::Regular && QFileInfo(sTarget).isWritable()))
            return fail(sReason);
        break;
    }

    const EKind eKind = kindOf(sTarget);
    if (eKind == EKind::Other)
        return fail(QStringLiteral("it is not a regular file"));
    QByteArray cOld;
    if (eKind == EKind::Regular && !readRegular(sTarget, cOld, sReason))
        return fail(sReason);
    QByteArray cNew;
    if (!withCopy(eKind == EKind::Regular ? &cOld : nullptr, _fChange, &cNew, nullptr, sReason))
        return fail(sReason);
    // QSettings wrote nothing: there was nothing to change.
    if (cNew.isEmpty() && eKind == EKind::Missing)
        return true;
    if (eKind == EKind::Regular && cNew == cOld)
        return true;

    // Written whole beside the target, then renamed over it.
    if (kindOf(sTarget) == EKind::Other)
        return fail(QStringLiteral("it is not a regular file"));
    QSaveFile cFile(sTarget);
    // No temporary file fits in a folder the user may not write: then the
    // file itself is rewritten.
    cFile.setDirectWriteFallback(true);
    if (!cFile.open(QIODevice::WriteOnly))
        return fail(cFile.errorString());
    if (cFile.write(cNew) != cNew.size()) {
        const QString sError = cFile.errorString();
        cFile.cancelWriting();
        return fail(sError);
    }
    if (!cFile.commit())
        return fail(cFile.errorString());
    return true;
}

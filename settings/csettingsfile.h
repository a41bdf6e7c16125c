// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "coptiontable.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class QSettings;

// The settings file "Quelmar.ini": QSettings' INI format, byte for byte what
// QSettings writes and reads (other copies of the program share the file),
// reached in a way that never blocks, never replaces what is not a file and
// needs nothing of the machine but the settings folder itself.
//
// - Only a regular file, or a link to one, is a settings file. Anything else
//   at the path (a FIFO, a device, a folder, a link to one of those, a link
//   to nothing) reads as no file and is never written or replaced.
// - A read takes no lock and creates no file anywhere: the text is parsed
//   in memory as QSettings parses it (CIniText). A file that cannot be read
//   reads as no file.
// - A write takes the same lock file QSettings takes ("Quelmar.ini.lock"),
//   but gives up after LockWaitMs instead of waiting for ever: the write is
//   lost, as any failed write is, and the program goes on. A lock path that
//   is not a regular file cannot be locked; a lock left by a process that is
//   gone, or older than StaleLockMs, is removed, whoever made it, when the
//   folder lets us.
// - Under the lock QSettings makes the change on a working copy beside the
//   target; what it wrote is read back and must hold every key it holds.
//   The result goes back whole: a new file beside the target, every write
//   checked and synced to the disk, renamed over it. What a writer that was
//   killed left there ("Quelmar.ini.work-...", "Quelmar.ini.new-...") is
//   cleared by the next one.
// - Nothing of another user's is written: the folder is opened once
//   (platform::COwnFolder, never through another user's link) and the lock,
//   the copies and the rename are made in what was opened; a link is
//   written through (and stays a link) only when it, its file and that
//   file's folder are the user's own, and a missing folder is only made
//   inside one of his own. In a folder the user may not write, or one that
//   is append-only, there is neither lock nor rename: the write is not
//   made, and its reason, in the system's words, says so.
// - A file with a byte-order mark, NULs at either end or in UTF-16 is read
//   as its text (CIniText::plain) and rewritten plain by the next write.
class CSettingsFile
{
public:
    // The keys of the run-state flags, as every copy of the program names
    // them (the settings' keys are the options table's).
    static constexpr const char* Flag1F = "1F";
    static constexpr const char* Flag2F = "2F";
    static constexpr const char* Flag3F = "3F";
    // Beside a true flag: the process that set it (its id and start time,
    // platform/process.h). Readers that do not know them ignore them.
    static QString writerIdKey(const char* _pFlag) { return QLatin1String(_pFlag) + QLatin1String(".pid"); }
    static QString writerStartKey(const char* _pFlag)
    {
        return QLatin1String(_pFlag) + QLatin1String(".start");
    }

    static constexpr int LockWaitMs = 2000;
    static constexpr int StaleLockMs = 5000;
    // A larger file is not read.
    static constexpr qint64 MaxBytes = 1 << 20;

    explicit CSettingsFile(const QString& _sPath);

    // The count a stored "Particle" value builds: read as a 64-bit integer
    // (text beyond that range as its nearest end, anything else as 0), then
    // held to 0 to COptionTable::MaxParticles.
    static qint64 storedCount(const QVariant& _cValue);

    // The settings as stored: the table's defaults when there is no settings file; a
    // missing or unreadable value reads as 0, a mode or scale beyond the int
    // range as its nearest end. "OnBattery" is a name of its row (any case)
    // or its index; missing or anything else, the row's default.
    COptionTable::CValues settings() const;
    // Stores the settings; "OnBattery" only when it is not the default or
    // the file has it already. False (with the reason in *_pError, when
    // given) when the file could not be written.
    bool storeSettings(const COptionTable::CValues& _cValues, QString* _pError = nullptr);
    // A run-state flag as QVariant::toBool reads it; false without a file or
    // key, and false when no process recorded beside it still runs.
    bool flag(const char* _pFlag) const;
    // Writes a flag and who holds it: true adds this process to the
    // flag's holders, false takes it off and leaves the flag true while
    // another that still runs holds it. A new file begins with _cNewFile's
    // settings. False (with the reason in *_pError, when given) when
    // the file could not be written.
    bool setFlag(const char* _pFlag, const bool& _bValue, const COptionTable::CValues& _cNewFile,
                 QString* _pError = nullptr);

    QString path() const { return m_sPath; }
    QString lockPath() const;

    // True when a regular file, or a link to one, is at the path.
    bool exists() const;

    // False when there is no settings file (see exists()). Otherwise true,
    // with every key and its value as QSettings reads them; empty when the
    // file cannot be read.
    bool read(QVariantMap& _vValues) const;

    // Under the lock: hands QSettings on a copy of the file to _fChange
    // (with true when there is no file yet), then puts the result in place.
    // False, with a one-line reason in *_pError when given, when the change
    // was lost.
    bool update(const std::function<void(QSettings&, const bool&)>& _fChange, QString* _pError = nullptr);

private:
    QString m_sPath;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "coptiontable.h"

#include <QString>

// Where a window keeps the user's settings and its run-state flag: one
// settings file (CSettingsFile), read or updated anew by every operation, so
// that each read sees what other processes wrote and each write reaches the
// file before the operation returns, or is lost. With an empty path there is
// no file: nothing is read or written, and no flag is ever true.
class CSettingsStore
{
public:
    explicit CSettingsStore(const QString& _sPath) : m_sPath(_sPath) {}

    QString path() const { return m_sPath; }

    // The stored settings into _cValues; false, with _cValues untouched,
    // without a path.
    bool load(COptionTable::CValues& _cValues) const;
    // Stores the settings; false (with the reason in *_pError, when given)
    // when the file could not be written. True without a path.
    bool save(const COptionTable::CValues& _cValues, QString* _pError = nullptr) const;

    bool flag(const char* _pFlag) const;
    // Records this process as a holder of the flag, or withdraws it; a new
    // file begins with _cNewFile. The program goes on when the write fails,
    // but another process may wait for the flag (a preview for the saver's
    // "1F"): the first failure in a process says why on stderr.
    void setFlag(const char* _pFlag, const bool& _bValue, const COptionTable::CValues& _cNewFile) const;

private:
    QString m_sPath;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs programs as a user without privileges, with a home folder of its own
// (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR in a temporary folder), so that a
// test can meet a folder that user cannot write and never touches a real
// user's settings. As root (as in CI) that user is "nobody" and programs run
// through setpriv; otherwise it is the test's own user.
class CTestUser
{
public:
    CTestUser();
    bool isValid() const { return m_bValid; }
    QString error() const { return m_sError; }

    QString home() const { return m_cHome.path(); }
    QString configHome() const { return m_cHome.path() + QStringLiteral("/.config"); }

    // Makes _sPath (a folder or file the test made) the user's own, or, with
    // _bOwn false, readable but not writable for the user.
    bool share(const QString& _sPath, const bool& _bOwn) const;

    // A copy of _sPath (a file of the test's) in the user's home, where he
    // can read it; _sPath itself when it cannot be made.
    QString readableCopy(const QString& _sPath) const;

    // _cBase with the user's folders set, and the sanitizers' suppression
    // files it names replaced by copies the user can read.
    QProcessEnvironment environment(const QProcessEnvironment& _cBase) const;
    // Starts _sProgram as the user, in _pProcess, with _cEnvironment.
    void start(QProcess* _pProcess, const QString& _sProgram, const QStringList& _vArguments,
               const QProcessEnvironment& _cEnvironment) const;

private:
    QTemporaryDir m_cHome;
    bool m_bRoot = false;
    unsigned m_iUid = 0;
    unsigned m_iGid = 0;
    bool m_bValid = false;
    QString m_sError;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "testuser.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool changeOwner(const QString& _sPath, const unsigned& _iUid, const unsigned& _iGid)
{
    return ::chown(QFile::encodeName(_sPath).constData(), _iUid, _iGid) == 0;
}

bool changeMode(const QString& _sPath, const unsigned& _iMode)
{
    return ::chmod(QFile::encodeName(_sPath).constData(), _iMode) == 0;
}

} // namespace

CTestUser::CTestUser()
{
    m_bRoot = ::geteuid() == 0;
    if (m_bRoot) {
        // getpwnam() returns storage the C library owns and may overwrite, so the two ids are
        // copied out at once and the pointer is not kept.
        const passwd* pUser = ::getpwnam("nobody");
        if (!pUser) {
            m_sError = QStringLiteral("no user \"nobody\" to run as");
            return;
        }
        m_iUid = pUser->pw_uid;
        m_iGid = pUser->pw_gid;
    } else {
        m_iUid = ::geteuid();
        m_iGid = ::getegid();
    }
    const QString sHome = m_cHome.path();
    // The folders have to exist before share() can give them an owner and a mode. The first step
    // that fails ends the chain, so m_bValid is set only after all of them worked.
    if (!m_cHome.isValid() || !QDir().mkpath(configHome()) ||
        !QDir().mkpath(sHome + QStringLiteral("/run")) || !changeMode(sHome + QStringLiteral("/run"), 0700) ||
        !share(sHome, true) || !share(configHome(), true) || !share(sHome + QStringLiteral("/run"), true)) {
        m_sError = QStringLiteral("cannot make a home folder for the test user");
        return;
    }
    m_bValid = true;
}

bool CTestUser::share(const QString& _sPath, const bool& _bOwn) const
{
    const bool bDir = QFileInfo(_sPath).isDir();
    // Only root can give a path away; otherwise it already belongs to the user running the test. A
    // plain file keeps its mode.
    if (_bOwn)
        return (!m_bRoot || changeOwner(_sPath, m_iUid, m_iGid)) && (!bDir || changeMode(_sPath, 0755));
    // Readable (and for a folder, enterable) by everyone, writable by no one
    // but root.
    const bool bEnter = bDir || QFileInfo(_sPath).isExecutable();
    if (m_bRoot)
        return changeOwner(_sPath, 0, 0) && changeMode(_sPath, bEnter ? 0755 : 0644);
    // Without root the test user owns the path itself, so the owner's write bit has to go as well:
    // 0555 here where root's branch has 0755.
    return changeMode(_sPath, bEnter ? 0555 : 0444);
}

QProcessEnvironment CTestUser::environment(const QProcessEnvironment& _cBase) const
{
    QProcessEnvironment cEnvironment = _cBase;
    // insert() replaces, so these values win over whatever _cBase holds, HOME included.
    cEnvironment.insert(QStringLiteral("HOME"), home());
    cEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    cEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/run"));
    cEnvironment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    return cEnvironment;
}

void CTestUser::start(QProcess* _pProcess, const QString& _sProgram, const QStringList& _vArguments,
                      const QProcessEnvironment& _cEnvironment) const
{
    _pProcess->setProcessEnvironment(environment(_cEnvironment));
    _pProcess->setWorkingDirectory(home());
    if (!m_bRoot) {
        _pProcess->start(_sProgram, _vArguments);
        return;
    }
    // setpriv execs the program: the process is the program's own.
    QStringList vArguments = {QStringLiteral("--reuid=%1").arg(m_iUid),
                              QStringLiteral("--regid=%1").arg(m_iGid), QStringLiteral("--clear-groups"),
                              QStringLiteral("--"), _sProgram};
    // With both ids 65534 this runs "setpriv --reuid=65534 --regid=65534 --clear-groups -- program
    // arguments". The "--" keeps setpriv from taking the program's own options. A program that
    // cannot be run shows as a failing exit status of setpriv, not as a QProcess start error.
    _pProcess->start(QStringLiteral("setpriv"), vArguments + _vArguments);
}

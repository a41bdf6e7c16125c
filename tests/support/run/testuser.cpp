// SPDX-License-Identifier: GPL-3.0-or-later
#include "testuser.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prepares a temporary home and an account to run programs as, then launches them there. The
// constructor settles the ids and folders and sets m_bValid last, so a failed step leaves it false
// with a reason in m_sError. share() sets owner and mode for both the constructor and
// readableCopy(). start() passes the caller's variables through environment(), which may copy
// files into the home on the way.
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
        const passwd* pUser = ::getpwnam("nobody");
        if (!pUser) {
            m_sError = QStringLiteral("no user \"nobody\" to run as");
            return;
        }
        // getpwnam() returns storage that a later lookup may overwrite, so the ids are copied out
        // at once.
        m_iUid = pUser->pw_uid;
        m_iGid = pUser->pw_gid;
    } else {
        m_iUid = ::geteuid();
        m_iGid = ::getegid();
    }
    const QString sHome = m_cHome.path();
    // The runtime folder must be the user's alone, or Qt complains.
    if (!m_cHome.isValid() || !QDir().mkpath(configHome()) ||
        !QDir().mkpath(sHome + QStringLiteral("/run")) || !share(sHome, true) || !share(configHome(), true) ||
        !share(sHome + QStringLiteral("/run"), true) || !changeMode(sHome + QStringLiteral("/run"), 0700)) {
        m_sError = QStringLiteral("cannot make a home folder for the test user");
        return;
    }
    m_bValid = true;
}

bool CTestUser::share(const QString& _sPath, const bool& _bOwn) const
{
    const bool bDir = QFileInfo(_sPath).isDir();
    // Without root the path already belongs to the user, so chown is left out. A plain file keeps
    // its mode.
    if (_bOwn)
        return (!m_bRoot || changeOwner(_sPath, m_iUid, m_iGid)) && (!bDir || changeMode(_sPath, 0755));
    // Readable (and for a folder, enterable) by everyone, writable by no one
    // but root.
    const bool bEnter = bDir || QFileInfo(_sPath).isExecutable();
    // With root as the owner, the write bit in 0755 or 0644 is out of the user's reach.
    if (m_bRoot)
        return changeOwner(_sPath, 0, 0) && changeMode(_sPath, bEnter ? 0755 : 0644);
    // Here the user is the owner himself, so the owner's write bit goes too: a script gets 0555
    // instead of 0755.
    return changeMode(_sPath, bEnter ? 0555 : 0444);
}

QString CTestUser::readableCopy(const QString& _sPath) const
{
    const QString sDir = home() + QStringLiteral("/shared");
    const QString sCopy = sDir + QLatin1Char('/') + QFileInfo(_sPath).fileName();
    if (QFileInfo::exists(sCopy))
        return sCopy;
    // The copy is made before share() takes the folder's write permission away, which would stop a
    // user without root from adding a file.
    if (!QDir().mkpath(sDir) || !QFile::copy(_sPath, sCopy) || !share(sDir, false) || !share(sCopy, false))
        return _sPath;
    return sCopy;
}

QProcessEnvironment CTestUser::environment(const QProcessEnvironment& _cBase) const
{
    QProcessEnvironment cEnvironment = _cBase;
    // The sanitizers' suppression files lie in the checkout, which may be
    // in a folder the user cannot enter (root's home): he reads copies.
    for (const QString& sName : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"),
                                 QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("TSAN_OPTIONS")}) {
        if (!cEnvironment.contains(sName))
            continue;
        QStringList vOptions = cEnvironment.value(sName).split(QLatin1Char(':'));
        // The prefix "suppressions=" has 13 characters, so mid(13) is the path. Other options,
        // such as "print_suppressions=0", go back unchanged and in their order.
        for (QString& sOption : vOptions)
            if (sOption.startsWith(QLatin1String("suppressions=")))
                sOption = QStringLiteral("suppressions=") + readableCopy(sOption.mid(13));
        cEnvironment.insert(sName, vOptions.join(QLatin1Char(':')));
    }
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
    // The "--" ends setpriv's own options, so a dash in front of one of the program's arguments is
    // left for the program.
    _pProcess->start(QStringLiteral("setpriv"), vArguments + _vArguments);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "programrun.h"

#include "files.h"
#include "settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Sets up a program in temporary folders, starts processes there as a chosen user and reports what
// changed on disk. Both constructors settle the user first and then call place(), which installs
// the copy, shares it with that user and takes a first state for changes(). Failures on the way
// are kept in m_sError, which isValid() and error() read. The start methods all end in startAs(),
// which keeps each process in m_vProcesses until the destructor ends it.
const QString kSettingsName = QStringLiteral("Quelmar.ini");

// Every path below _sDir, relative, sorted.
QStringList tree(const QString& _sDir)
{
    QStringList vEntries;
    QDirIterator it(_sDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // Relative paths keep the temporary folder's name out of the lists and of the text changes()
    // makes.
    while (it.hasNext())
        vEntries.append(QDir(_sDir).relativeFilePath(it.next()));
    vEntries.sort();
    return vEntries;
}

} // namespace

// Only a run for the unprivileged user makes a CTestUser; otherwise m_pUser stays null, and
// share() then has nothing to do and returns true.
CProgramRun::CProgramRun(const EUser& _eUser, const ELayout& _eLayout) : m_eUser(_eUser), m_eLayout(_eLayout)
{
    if (m_eUser == EUser::Unprivileged) {
        m_pOwnUser = std::make_unique<CTestUser>();
        m_pUser = m_pOwnUser.get();
    }
    place();
}

// The user is kept by address and not owned, so _cUser must outlive the run.
CProgramRun::CProgramRun(const CTestUser& _cUser, const QProcessEnvironment& _cDisplay)
    : m_eUser(EUser::Unprivileged), m_eLayout(ELayout::Portable), m_pUser(&_cUser), m_cSession(_cDisplay)
{
    place();
}

void CProgramRun::place()
{
    // Nothing can be shared with a user that could not be set up, so the run stops here with his
    // error.
    if (m_pUser && !m_pUser->isValid())
        return fail(m_pUser->error());
    // Qt wants the runtime folder the user's alone (QTemporaryDir makes 0700).
    if (!m_cOwnHome.isValid() || !QDir().mkpath(homeOf(EUser::Own) + QStringLiteral("/.config")) ||
        !QDir().mkdir(homeOf(EUser::Own) + QStringLiteral("/run")) ||
        !QFile::setPermissions(homeOf(EUser::Own) + QStringLiteral("/run"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("no home folder"));
    if (m_eLayout == ELayout::Portable) {
        m_pCopy = std::make_unique<CProgramCopy>();
        // The user gets the folder as his own, as the program's settings file lies in it.
        if (!m_pCopy->isValid() || !share(m_pCopy->dir(), true))
            return fail(QStringLiteral("no copy of the program"));
        m_sProgram = m_pCopy->path();
    } else {
        const QString sBin = m_cRoot.path() + QStringLiteral("/usr/bin");
        if (!m_cRoot.isValid() || !QDir().mkpath(sBin) ||
            !QFile::copy(QStringLiteral(QUELMAR_EXECUTABLE), sBin + QStringLiteral("/quelmar")))
            return fail(QStringLiteral("no installed copy of the program"));
        m_sProgram = sBin + QStringLiteral("/quelmar");
        // Every folder on the way is shared, not just the program: QTemporaryDir makes its folder
        // 0700, and another user could not pass through it to the file.
        for (const QString& sPath :
             {m_cRoot.path(), m_cRoot.path() + QStringLiteral("/usr"), sBin, m_sProgram})
            if (!share(sPath, false))
                return fail(QStringLiteral("cannot install the program"));
    }
    // The starting point for changes(): a test that writes no settings is compared with the
    // folders as installed.
    keepState();
}

CProgramRun::~CProgramRun()
{
    // Processes end first, then the test's connection to the display. The server is a member and
    // is destroyed after this body, when neither uses it any more.
    for (const std::unique_ptr<QProcess>& pProcess : m_vProcesses) {
        if (pProcess->state() != QProcess::NotRunning) {
            pProcess->kill();
            pProcess->waitForFinished(5000);
        }
    }
    m_vProcesses.clear();
    m_pWindows.reset();
    // Without root the installed folders were made read-only: writable
    // again, so that they can be removed.
    if (m_eLayout == ELayout::Installed && m_cRoot.isValid()) {
        // The list is complete before any permission changes. The iterator gives only what lies
        // below the root, so the root itself is put in by hand.
        QDirIterator it(m_cRoot.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList vDirs{m_cRoot.path()};
        while (it.hasNext())
            vDirs.append(it.next());
        for (const QString& sDir : vDirs)
            share(sDir, true);
    }
}

// Keeps the first error, since later ones may only follow from it.
void CProgramRun::fail(const QString& _sError)
{
    if (m_sError.isEmpty())
        m_sError = _sError;
}

QString CProgramRun::error() const
{
    // Only the end of the log is added, up to 3000 characters, to keep a failure message readable.
    return m_cServer.isRunning() ? m_sError + QLatin1Char('\n') + m_cServer.log().right(3000) : m_sError;
}

CXWindows& CProgramRun::windows()
{
    // The connection is made to the display the server has at the first call, so the server must
    // be started before that; later calls return the same object.
    if (!m_pWindows)
        m_pWindows = std::make_unique<CXWindows>(m_cServer.display());
    return *m_pWindows;
}

QString CProgramRun::dir() const
{
    return QFileInfo(m_sProgram).absolutePath();
}

bool CProgramRun::share(const QString& _sPath, const bool& _bOwn) const
{
    return !m_pUser || m_pUser->share(_sPath, _bOwn);
}

QString CProgramRun::homeOf(const EUser& _eUser) const
{
    // Any run has a home for EUser::Own, even one whose programs run as the unprivileged user.
    return _eUser == EUser::Unprivileged && m_pUser ? m_pUser->home() : m_cOwnHome.path();
}

bool CProgramRun::installPackage(const QString& _sDeb)
{
    if (m_eLayout != ELayout::Installed || !isValid())
        return false;
    // The copy's folders were made read-only; dpkg writes into them.
    for (const QString& sPath : {m_cRoot.path(), m_cRoot.path() + QStringLiteral("/usr"), dir()})
        share(sPath, true);
    // Removed first, so that the check at the end can only find a program that came from the
    // package, not the earlier copy.
    QFile::remove(m_sProgram);
    QProcess cDpkg;
    // With -x dpkg only unpacks the files into the given folder; nothing is registered as
    // installed on the machine.
    cDpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-x"), _sDeb, m_cRoot.path()});
    if (!cDpkg.waitForFinished(60000) || cDpkg.exitStatus() != QProcess::NormalExit ||
        cDpkg.exitCode() != 0) {
        fail(QStringLiteral("dpkg -x failed: ") + QString::fromLocal8Bit(cDpkg.readAllStandardError()));
        return false;
    }
    // Takes back the write access given above; unpacking can also change the modes of existing
    // folders.
    for (const QString& sPath : {m_cRoot.path(), m_cRoot.path() + QStringLiteral("/usr"), dir()})
        if (!share(sPath, false)) {
            fail(QStringLiteral("cannot share the package"));
            return false;
        }
    // Makes the unpacked files part of the state compared with, or changes() would report them as
    // the program's doing.
    keepState();
    return QFileInfo(m_sProgram).isExecutable();
}

QString CProgramRun::settingsPathOf(const EUser& _eUser) const
{
    // In the installed layout the user decides the path, <home>/.config/Quelmar Qt/Quelmar.ini; in
    // the portable one both users get the file beside the program.
    return m_eLayout == ELayout::Portable
               ? besidePath()
               : homeOf(_eUser) + QStringLiteral("/.config/Quelmar Qt/") + kSettingsName;
}

QString CProgramRun::besidePath() const
{
    return dir() + QLatin1Char('/') + kSettingsName;
}

bool CProgramRun::writeSettings(const QVariantMap& _vValues, const QString& _sFile)
{
    const QString sFile = _sFile.isEmpty() ? settingsPath() : _sFile;
    const QString sFolder = QFileInfo(sFile).absolutePath();
    // The program's own folder is not shared again: making it the user's would undo the read-only
    // folder of the installed layout. The file itself does become his, wherever it lies.
    const bool bWritten = QDir().mkpath(sFolder) && ::writeSettings(sFile, _vValues) &&
                          (sFolder == dir() || share(sFolder, true)) && share(sFile, true);
    // Taken even when a step failed, as part of the work may be on disk already.
    keepState();
    return bWritten;
}

bool CProgramRun::writeSettingsFile(const QByteArray& _cContent, const QString& _sFile)
{
    const QString sFile = _sFile.isEmpty() ? settingsPath() : _sFile;
    const QString sFolder = QFileInfo(sFile).absolutePath();
    // The same rule for the program's folder as in writeSettings(), but the bytes go in as given,
    // so a test can also write content QSettings would not produce.
    const bool bWritten = QDir().mkpath(sFolder) && (sFolder == dir() || share(sFolder, true)) &&
                          writeFile(sFile, _cContent) && share(sFile, true);
    keepState();
    return bWritten;
}

QString CProgramRun::setting(const QString& _sKey) const
{
    return settingText(settingsPath(), _sKey);
}

// The settings file is kept by its bytes, the folders by names only: a change inside another file
// goes unnoticed, while a new, removed or renamed one shows.
void CProgramRun::keepState()
{
    m_cSettings = readFile(settingsPath());
    m_vFolder = entries(dir());
    m_vConfig = tree(configHome());
}

QString CProgramRun::changes() const
{
    QString sChanges;
    if (readFile(settingsPath()) != m_cSettings)
        sChanges += QStringLiteral("the settings file; ");
    const QStringList vFolder = entries(dir());
    // The message lists all that is in the folder now, not the difference: with a new settings
    // file it reads "beside the program: Quelmar.ini quelmar; ".
    if (vFolder != m_vFolder)
        sChanges +=
            QStringLiteral("beside the program: ") + vFolder.join(QLatin1Char(' ')) + QStringLiteral("; ");
    const QStringList vConfig = tree(configHome());
    if (vConfig != m_vConfig)
        sChanges += QStringLiteral("configuration folder: ") + vConfig.join(QLatin1Char(' '));
    return sChanges;
}

QProcessEnvironment CProgramRun::environmentOf(const EUser& _eUser) const
{
    QProcessEnvironment cEnvironment = m_cSession.isEmpty() ? m_cServer.environment() : m_cSession;
    // The unprivileged user's folders are set as he starts (CTestUser).
    if (_eUser == EUser::Own) {
        // All three are set, since XDG_CONFIG_HOME or XDG_RUNTIME_DIR taken over from the test's
        // environment would win over HOME and lead to the real user's folders.
        cEnvironment.insert(QStringLiteral("HOME"), homeOf(EUser::Own));
        cEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                            homeOf(EUser::Own) + QStringLiteral("/.config"));
        cEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), homeOf(EUser::Own) + QStringLiteral("/run"));
    }
    return cEnvironment;
}

QProcess* CProgramRun::start(const QStringList& _vArguments, const QProcessEnvironment& _cEnvironment)
{
    return startAs(m_eUser, m_sProgram, _vArguments, _cEnvironment);
}

QProcess* CProgramRun::startProgram(const QString& _sProgram, const QStringList& _vArguments,
                                    const QProcessEnvironment& _cEnvironment)
{
    return startAs(m_eUser, _sProgram, _vArguments, _cEnvironment);
}

QProcess* CProgramRun::startAs(const EUser& _eUser, const QString& _sProgram, const QStringList& _vArguments,
                               const QProcessEnvironment& _cEnvironment)
{
    QProcess* pProcess = new CChildProcess;
    // The run owns the process before it is started, so it is cleaned up however the start goes.
    // Callers get a plain pointer that they must not delete and that is valid only as long as the
    // run.
    m_vProcesses.emplace_back(pProcess);
    // An environment passed in replaces the run's own and is not merged with it, so a caller who
    // wants to change one variable starts from environmentOf().
    const QProcessEnvironment cEnvironment = _cEnvironment.isEmpty() ? environmentOf(_eUser) : _cEnvironment;
    if (_eUser == EUser::Unprivileged && m_pUser) {
        m_pUser->start(pProcess, _sProgram, _vArguments, cEnvironment);
    } else {
        pProcess->setProcessEnvironment(cEnvironment);
        pProcess->setWorkingDirectory(dir());
        pProcess->start(_sProgram, _vArguments);
    }
    return pProcess;
}

int CProgramRun::run(const QString& _sProgram, const QStringList& _vArguments, const int& _iMs)
{
    QProcess* pProcess = startProgram(_sProgram, _vArguments);
    // Also false when the program could not be started, so that case ends as -1 like a time-out;
    // kill() then has nothing to do.
    if (!pProcess->waitForFinished(_iMs)) {
        pProcess->kill();
        pProcess->waitForFinished(2000);
        return -1;
    }
    // A crash gives -1 as well, so that its exitCode() is not taken for a status the program
    // chose.
    return pProcess->exitStatus() == QProcess::NormalExit ? pProcess->exitCode() : -1;
}

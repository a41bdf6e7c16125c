// SPDX-License-Identifier: GPL-3.0-or-later
#include "waylandsession.h"

#include "wait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace {

// The test user's environment with no display of any kind and no choice of
// Qt's platform, as a Wayland session's programs find it.
QProcessEnvironment bareEnvironment(const CTestUser& _cUser)
{
    QProcessEnvironment cEnvironment = _cUser.environment(QProcessEnvironment::systemEnvironment());
    for (const char* pName : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM",
                              "QT_WAYLAND_SHELL_INTEGRATION", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        cEnvironment.remove(QString::fromLatin1(pName));
    // LC_ALL outranks LANG and the other LC_ variables, so the programs' messages do not vary with
    // the machine's locale.
    cEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return cEnvironment;
}

// Asks with SIGTERM, and after three seconds forces with SIGKILL. SIGCONT goes first because a
// stopped process acts on SIGTERM only once it runs again.
void stop(QProcess* _pProcess)
{
    // Also guards the signals below: processId() is 0 for a process that is not running, and
    // kill(0, ...) would reach the test's own process group.
    if (_pProcess->state() == QProcess::NotRunning)
        return;
    // A compositor a test left stopped ends too.
    ::kill(static_cast<pid_t>(_pProcess->processId()), SIGCONT);
    ::kill(static_cast<pid_t>(_pProcess->processId()), SIGTERM);
    if (!_pProcess->waitForFinished(3000)) {
        _pProcess->kill();
        _pProcess->waitForFinished(3000);
    }
}

} // namespace

CWaylandSession::~CWaylandSession()
{
    // Clients first, then the compositors, the nested one first.
    for (auto it = m_vChildren.rbegin(); it != m_vChildren.rend(); ++it)
        stop(*it);
    for (auto it = m_vCompositors.rbegin(); it != m_vCompositors.rend(); ++it)
        stop(*it);
    // m_pPointer needs no delete of its own: start() made it, so it is in m_vChildren.
    qDeleteAll(m_vChildren);
    qDeleteAll(m_vCompositors);
}

// The outputs stand in a row, aligned at the top, each starting where the one before it ends: 0,
// then 640, then 640 + 480 = 1120. The values are fixed here and not asked of sway; an unknown
// name gives a null rectangle.
QRect CWaylandSession::outputRect(const QString& _sOutput)
{
    if (_sOutput == QLatin1String("HEADLESS-1"))
        return QRect(0, 0, 640, 480);
    if (_sOutput == QLatin1String("HEADLESS-2"))
        return QRect(640, 0, 480, 360);
    if (_sOutput == QLatin1String("HEADLESS-3"))
        return QRect(1120, 0, 320, 240);
    return QRect();
}

// The same three bytes in a different order for each output, so a pixel tells which output it came
// from. The alpha of 0xFF matches the pixels of the RGB32 images grab() returns. Any name but the
// first two gets the third colour.
QRgb CWaylandSession::background(const QString& _sOutput)
{
    if (_sOutput == QLatin1String("HEADLESS-1"))
        return 0xFF123456u;
    if (_sOutput == QLatin1String("HEADLESS-2"))
        return 0xFF563412u;
    return 0xFF125634u;
}

// Works once per session, because QFile::copy() refuses to overwrite: a second call finds the
// copies in place and fails. So one object can start sway or weston, not both, and
// startNestedSway() uses what startSway() prepared.
bool CWaylandSession::prepare()
{
    if (!m_cUser.isValid()) {
        m_sError = m_cUser.error();
        return false;
    }
    m_sRuntime = m_cUser.home() + QStringLiteral("/run");
    // The user's own and no one else's, as compositors want it.
    QFile::setPermissions(m_sRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where the user can read them, whatever folder the checkout is in (CI's
    // may be in root's home).
    m_sPointer = m_cUser.home() + QStringLiteral("/quelmar-vpointer");
    // QFile::copy() takes the permission bits along and share() looks at the execute bit, so an
    // executable helper stays executable for the user while the configuration becomes merely
    // readable.
    if (!QFile::copy(QStringLiteral(QUELMAR_VPOINTER), m_sPointer) || !m_cUser.share(m_sPointer, false) ||
        !QFile::copy(QStringLiteral(QUELMAR_SWAY_CONFIG), swayConfig()) ||
        !m_cUser.share(swayConfig(), false)) {
        m_sError = QStringLiteral("cannot copy the test's files for the user");
        return false;
    }
    return true;
}

QString CWaylandSession::swayConfig() const
{
    return m_cUser.home() + QStringLiteral("/sway.conf");
}

bool CWaylandSession::startSway()
{
    if (!prepare())
        return false;
    const QString sConfig = swayConfig();
    QProcessEnvironment cEnvironment = bareEnvironment(m_cUser);
    cEnvironment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    // pixman draws in software, so the compositor needs no GPU.
    cEnvironment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    cEnvironment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("2"));
    // Keeps wlroots from failing when libinput finds no input device.
    cEnvironment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    return startCompositor(QStringLiteral("sway"), {QStringLiteral("-c"), sConfig}, cEnvironment,
                           QStringLiteral("sway.log"));
}

// Needs a session already started with startSway(): the WAYLAND_DISPLAY in m_cClient is how the
// nested sway finds the compositor it opens its windows on. If the start fails, m_cClient still
// describes the outer sway.
bool CWaylandSession::startNestedSway()
{
    const QString sConfig = swayConfig();
    // Saved before waitSocket() replaces m_cClient; closeNestedOutput() needs it to talk to the
    // outer sway.
    m_cOuter = m_cClient;
    QProcessEnvironment cEnvironment = m_cClient;
    // This names the outer sway's IPC socket; waitSocket() looks up the nested one's by process
    // id.
    cEnvironment.remove(QStringLiteral("SWAYSOCK"));
    cEnvironment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("wayland"));
    cEnvironment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    cEnvironment.insert(QStringLiteral("WLR_WL_OUTPUTS"), QStringLiteral("2"));
    cEnvironment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    return startCompositor(QStringLiteral("sway"), {QStringLiteral("-c"), sConfig}, cEnvironment,
                           QStringLiteral("sway-nested.log"));
}

// The socket name given here has to begin with "wayland-", or waitSocket() would not find it. An
// idle time of 0 keeps weston from blanking the screen during a long test.
bool CWaylandSession::startWeston(const QSize& _cSize)
{
    if (!prepare())
        return false;
    // --debug: weston-screenshooter may take screenshots.
    return startCompositor(QStringLiteral("weston"),
                           {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                            QStringLiteral("--width=%1").arg(_cSize.width()),
                            QStringLiteral("--height=%1").arg(_cSize.height()), QStringLiteral("--debug"),
                            QStringLiteral("--idle-time=0"), QStringLiteral("--socket=wayland-weston")},
                           bareEnvironment(m_cUser), QStringLiteral("weston.log"));
}

bool CWaylandSession::startCompositor(const QString& _sProgram, const QStringList& _vArguments,
                                      const QProcessEnvironment& _cEnvironment, const QString& _sLog)
{
    CChildProcess* const pCompositor = new CChildProcess;
    // Listed before it starts, since waitSocket() takes the last entry as the one to wait for and
    // the destructor must end it even when the start fails.
    m_vCompositors.append(pCompositor);
    // From here on log() reads the newest compositor's file, also for a nested sway.
    m_sLog = m_cUser.home() + QLatin1Char('/') + _sLog;
    pCompositor->setStandardOutputFile(m_sLog);
    pCompositor->setStandardErrorFile(m_sLog);
    QProcessEnvironment cEnvironment = _cEnvironment;
    cEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_sRuntime);
    m_cUser.start(pCompositor, _sProgram, _vArguments, cEnvironment);
    return waitSocket(_sProgram);
}

bool CWaylandSession::waitSocket(const QString& _sProgram)
{
    QProcess* const pCompositor = m_vCompositors.back();
    // A nested sway shares the runtime folder with the outer one. If wayland-1 is listed here,
    // only another name, such as wayland-2, counts as the new socket. QDir lists sockets only with
    // the System filter.
    const QStringList vBefore = QDir(m_sRuntime).entryList({QStringLiteral("wayland-*")}, QDir::System);
    // sway puts its user id and process id in the name: process 4321 gives
    // sway-ipc.65534.4321.sock for user 65534. This relies on setpriv replacing itself with sway,
    // so that processId() is sway's own.
    const QRegularExpression cIpc(
        QStringLiteral("^sway-ipc\\.\\d+\\.%1\\.sock$").arg(pCompositor->processId()));
    QString sSocket;
    QString sIpc;
    const bool bReady = waitUntil(
        [&] {
            // A compositor that died ends the wait at once instead of using up the 20 seconds, so
            // a true result is not yet success and the state is checked again after the wait.
            if (pCompositor->state() == QProcess::NotRunning)
                return true;
            const QDir cRuntime(m_sRuntime);
            // The compositor names its socket; the newest one without a lock is its.
            if (sSocket.isEmpty()) {
                for (const QString& sName : cRuntime.entryList({QStringLiteral("wayland-*")}, QDir::System))
                    if (!sName.endsWith(QLatin1String(".lock")) && !vBefore.contains(sName))
                        sSocket = sName;
            }
            if (_sProgram == QLatin1String("sway")) {
                for (const QString& sName : cRuntime.entryList(QDir::System))
                    if (cIpc.match(sName).hasMatch())
                        sIpc = cRuntime.filePath(sName);
                // The Wayland socket alone is not enough for sway, because swaymsg() needs the IPC
                // socket in m_cClient.
                if (sIpc.isEmpty())
                    return false;
                // The socket file can exist before sway answers on it, so a harmless swaymsg query
                // has to succeed first. A failed query just leads to another round.
                QProcessEnvironment cEnvironment = bareEnvironment(m_cUser);
                cEnvironment.insert(QStringLiteral("SWAYSOCK"), sIpc);
                QProcess cProbe;
                m_cUser.start(&cProbe, QStringLiteral("swaymsg"),
                              {QStringLiteral("-t"), QStringLiteral("get_version")}, cEnvironment);
                return !sSocket.isEmpty() && cProbe.waitForFinished(5000) && cProbe.exitCode() == 0;
            }
            return !sSocket.isEmpty();
        },
        20000);
    if (!bReady || pCompositor->state() == QProcess::NotRunning || sSocket.isEmpty()) {
        m_sError = QStringLiteral("%1 did not start:\n%2").arg(_sProgram, log().right(3000));
        return false;
    }
    // Built afresh, so the WLR_ settings made for the compositor do not reach its clients, and
    // only on success, so a failed start leaves the former environment in place.
    m_cClient = bareEnvironment(m_cUser);
    m_cClient.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_sRuntime);
    m_cClient.insert(QStringLiteral("WAYLAND_DISPLAY"), sSocket);
    m_cClient.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    if (!sIpc.isEmpty())
        m_cClient.insert(QStringLiteral("SWAYSOCK"), sIpc);
    return true;
}

// The session owns the returned process and deletes it, so callers must not. An empty
// _cEnvironment stands for the session's current one; a program started before startNestedSway()
// stays with the outer sway.
QProcess* CWaylandSession::start(const QString& _sProgram, const QStringList& _vArguments,
                                 const QProcessEnvironment& _cEnvironment)
{
    CChildProcess* const pProcess = new CChildProcess;
    m_vChildren.append(pProcess);
    m_cUser.start(pProcess, _sProgram, _vArguments, _cEnvironment.isEmpty() ? m_cClient : _cEnvironment);
    // The result is not passed on: a caller that cares has to check the process's state. As root,
    // "started" means that setpriv runs, not yet the program.
    pProcess->waitForStarted(5000);
    return pProcess;
}

int CWaylandSession::run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput,
                         const int& _iTimeoutMs)
{
    CChildProcess cProcess;
    m_cUser.start(&cProcess, _sProgram, _vArguments, m_cClient);
    // Also false when the program never started, so that case returns -1 like a timeout. _pOutput
    // is left untouched then.
    if (!cProcess.waitForFinished(_iTimeoutMs)) {
        cProcess.kill();
        cProcess.waitForFinished(3000);
        return -1;
    }
    if (_pOutput)
        *_pOutput = cProcess.readAllStandardOutput();
    // After a crash the exit code means nothing, hence -1, though the output read so far has been
    // handed over.
    return cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
}

int CWaylandSession::swaymsg(const QStringList& _vArguments, QByteArray* _pOutput)
{
    return run(QStringLiteral("swaymsg"), _vArguments, _pOutput);
}

// With a nested sway the last one is the nested; the outer keeps running. False when there is no
// running compositor to signal.
bool CWaylandSession::setCompositorStopped(const bool& _bStopped)
{
    return !m_vCompositors.isEmpty() && m_vCompositors.last()->state() == QProcess::Running &&
           ::kill(static_cast<pid_t>(m_vCompositors.last()->processId()), _bStopped ? SIGSTOP : SIGCONT) == 0;
}

// The window belongs to the outer sway, so m_cClient is swapped for m_cOuter while swaymsg() runs,
// then put back. For "WL-2" the criterion matches the title "wlroots - WL-2". The result is
// swaymsg's status. Call it only after startNestedSway(), which fills m_cOuter.
int CWaylandSession::closeNestedOutput(const QString& _sOutput)
{
    const QProcessEnvironment cNested = m_cClient;
    m_cClient = m_cOuter;
    const int iResult = swaymsg({QStringLiteral("[title=\"wlroots - %1\"] kill").arg(_sOutput)});
    m_cClient = cNested;
    return iResult;
}

// One line goes in and one answer comes back, however many steps the line holds: "move 10 5
// button" gives a single "done". After an unknown step the helper answers "error" and still takes
// the next line, but the steps before it have been sent.
bool CWaylandSession::pointer(const QString& _sSteps)
{
    if (!m_pPointer) {
        // Without arguments the helper reads its steps from standard input. It stays connected to
        // the compositor that was current at this first call.
        m_pPointer = start(m_sPointer, {});
        m_pPointer->setReadChannel(QProcess::StandardOutput);
    }
    m_pPointer->write(_sSteps.toLocal8Bit() + '\n');
    // The state is checked too, so a helper that exited ends the wait; readLine() then gives its
    // last answer or nothing.
    if (!waitUntil([&] { return m_pPointer->canReadLine() || m_pPointer->state() == QProcess::NotRunning; }))
        return false;
    return m_pPointer->readLine() == "done\n";
}

QImage CWaylandSession::grab(const QString& _sOutput, const bool& _bCursor)
{
    // The counter gives each shot its own name: shot1.png, shot2.png and so on. The folder is the
    // user's home because grim runs as that user and must be able to write there.
    const QString sFile = m_cUser.home() + QStringLiteral("/shot%1.png").arg(++m_iShot);
    QStringList vArguments;
    if (!_sOutput.isEmpty())
        vArguments << QStringLiteral("-o") << _sOutput;
    if (_bCursor)
        vArguments << QStringLiteral("-c");
    if (run(QStringLiteral("grim"), vArguments << sFile) != 0)
        return QImage();
    QImage cImage(sFile);
    QFile::remove(sFile);
    // One fixed format whatever the PNG holds, so pixels compare directly with background(). A
    // file that did not load stays a null image.
    return cImage.convertToFormat(QImage::Format_RGB32);
}

QImage CWaylandSession::grabWeston()
{
    // weston-screenshooter names its file after the time, in the folder it
    // runs in: the user's home, which holds nothing else of the kind.
    QDir cHome(m_cUser.home());
    // Older shots go first, so that first() below can only be the one just taken. This shot's file
    // stays until the next call.
    for (const QString& sName : cHome.entryList({QStringLiteral("wayland-screenshot-*.png")}))
        cHome.remove(sName);
    if (run(QStringLiteral("weston-screenshooter"), {}) != 0)
        return QImage();
    const QStringList vShots = cHome.entryList({QStringLiteral("wayland-screenshot-*.png")});
    if (vShots.isEmpty())
        return QImage();
    return QImage(cHome.filePath(vShots.first())).convertToFormat(QImage::Format_RGB32);
}

// Empty when the file cannot be opened, as before any compositor was started.
QString CWaylandSession::log() const
{
    QFile cFile(m_sLog);
    return cFile.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(cFile.readAll()) : QString();
}

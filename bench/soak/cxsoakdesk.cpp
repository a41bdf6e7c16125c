// SPDX-License-Identifier: GPL-3.0-or-later
#include "cxsoakdesk.h"

#include "cframecounter.h"
#include "wait.h"

#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {

// Runs the saver on an Xorg of its own and counts frames by watching its windows. start() goes in
// a fixed order: settings, server and second monitor, frame counter, saver, and last the watch on
// its two windows. After that frames() asks the server for the visible windows each time and
// renews the watch, so the counter follows monitors that come and go. The sizes here fix the whole
// layout, including the room kept for the third monitor.
const QSize kFirst(640, 480);
const QSize kSecond(800, 600);
// The monitor that comes and goes: DUMMY2, right of the other two.
const int kThirdOutput = 2;
// 640 + 800 puts it at x = 1440. It is computed from the two constants above, which must stay
// before it to be initialised first.
const QPoint kThirdAt(kFirst.width() + kSecond.width(), 0);

} // namespace

CXSoakDesk::CXSoakDesk() = default;

// Defined here, like the constructor, because unique_ptr needs the complete CFrameCounter, which
// the header only declares. The counter is destroyed before m_cRun, being declared after it.
CXSoakDesk::~CXSoakDesk() = default;

bool CXSoakDesk::start(const int& _iParticles)
{
    if (!m_cRun.isValid()) {
        m_sError = QStringLiteral("no copy of the program: ") + m_cRun.error();
        return false;
    }
    if (!writeParticles(m_cRun, _iParticles))
        return false;
    // 2080x600: the third monitor's place is included from the start, though it is still off.
    const QSize cVirtual(kThirdAt.x() + kFirst.width(), std::max(kFirst.height(), kSecond.height()));
    CXServer& cServer = m_cRun.server();
    if (!cServer.startXorgRandr(kFirst, cVirtual) ||
        !cServer.randrMonitor(1, kSecond, QPoint(kFirst.width(), 0))) {
        m_sError = QStringLiteral("Xorg with the dummy driver did not start (root needed)\n") +
                   cServer.log().right(3000);
        return false;
    }
    // Needs the display of a running server, so it cannot be made any earlier.
    m_pCounter = std::make_unique<CFrameCounter>(cServer.display());
    if (!m_pCounter->isValid()) {
        m_sError = QStringLiteral("no Damage extension on the X server: frames cannot be counted");
        return false;
    }
    m_pSaver = m_cRun.start({QStringLiteral("/s")});
    QStringList vWindows;
    if (!waitUntil(
            [&] {
                vWindows = cServer.visibleWindows(m_pSaver->processId());
                // Exactly two: one window for each monitor, as the third is not there yet.
                return vWindows.size() == 2;
            },
            30000)) {
        m_sError = QStringLiteral("the saver did not cover both monitors\n") +
                   QString::fromLocal8Bit(m_pSaver->readAllStandardError());
        return false;
    }
    m_pCounter->watch(vWindows);
    return true;
}

QString CXSoakDesk::describe() const
{
    // arg() replaces every occurrence of a marker, so %2x%3 gives the first monitor's size for the
    // third one too.
    return QStringLiteral(
               "Xorg %1 (dummy driver), monitors %2x%3 and %4x%5, a third of %2x%3 that comes and goes")
        .arg(m_cRun.server().display())
        .arg(kFirst.width())
        .arg(kFirst.height())
        .arg(kSecond.width())
        .arg(kSecond.height());
}

void CXSoakDesk::poll()
{
    m_pCounter->poll();
}

CSoakDesk::CFrames CXSoakDesk::frames(const double& _dSeconds)
{
    const QStringList vWindows = m_cRun.server().visibleWindows(m_pSaver->processId());
    // Windows made or gone within the interval are left out of its rate.
    const QMap<std::uint32_t, int> vFrames = m_pCounter->take();
    int iFrames = 0;
    int iCounted = 0;
    for (auto it = vFrames.cbegin(); it != vFrames.cend(); ++it) {
        // The counter's keys are numbers and the window list holds decimal strings, hence the
        // conversion.
        if (vWindows.contains(QString::number(it.key()))) {
            iFrames += it.value();
            ++iCounted;
        }
    }
    // A window that is new in this interval is watched from now on and can count in the next one.
    m_pCounter->watch(vWindows);
    CFrames cFrames;
    cFrames.m_iWindows = vWindows.size();
    // A mean over windows: 600 and 580 frames in 10 s give 1180 / (2 * 10) = 59. With no window to
    // count the rate stays -1, which the report leaves out of its medians.
    if (iCounted > 0 && _dSeconds > 0)
        cFrames.m_dFps = iFrames / (iCounted * _dSeconds);
    return cFrames;
}

bool CXSoakDesk::addMonitor()
{
    return m_cRun.server().randrMonitor(kThirdOutput, kFirst, kThirdAt);
}

bool CXSoakDesk::removeMonitor()
{
    // The same output as in addMonitor(), with an invalid QSize in place of a real one.
    return m_cRun.server().randrMonitor(kThirdOutput, QSize());
}

void CXSoakDesk::stall(const int& _iMs)
{
    // The server, and with it every window, stops; nothing of ours may talk
    // to it until it goes on.
    const pid_t iServer = static_cast<pid_t>(m_cRun.server().serverPid());
    ::kill(iServer, SIGSTOP);
    // Sleeping in the caller's thread is what keeps poll() and frames() from running while the
    // server is stopped.
    QThread::msleep(static_cast<unsigned long>(_iMs));
    ::kill(iServer, SIGCONT);
}

QProcess* CXSoakDesk::startPreview()
{
    // The window must exist before the program starts, which gets its id as a decimal argument.
    // Only one id is kept, so endPreview() belongs between two previews.
    m_iHost = m_cRun.windows().createWindow(QRect(40, 40, 320, 240), 0x000000);
    return m_cRun.start({QStringLiteral("/p"), QString::number(m_iHost)});
}

void CXSoakDesk::endPreview()
{
    if (m_iHost != 0)
        m_cRun.windows().destroyWindow(m_iHost);
    // Makes a second call harmless: without it the same id would be destroyed again. The preview's
    // process is not touched here.
    m_iHost = 0;
}

QProcess* CXSoakDesk::startDialog()
{
    return m_cRun.start({});
}

void CXSoakDesk::key()
{
    m_cRun.server().xdotool({QStringLiteral("key"), QStringLiteral("space")});
}

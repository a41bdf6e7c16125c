// SPDX-License-Identifier: GPL-3.0-or-later
#include "cswaysoakdesk.h"

#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

// Runs the saver under a nested sway and measures it by the commits in its debug output. start()
// must succeed before anything else is called, since it sets the compositor's pid, the program and
// the saver process that the other methods use unchecked. poll() adds commits per surface to
// m_vCommits, and frames() turns them into rates and empties the map, so each call covers the time
// since the one before. Monitors are added and removed by output name, with m_sAdded carrying the
// name from one to the other.
bool CSwaySoakDesk::start(const int& _iParticles)
{
    if (!m_cSession.startSway() || !m_cSession.startNestedSway()) {
        m_sError = m_cSession.error();
        return false;
    }
    // The nested sway's own pid is in the name of its IPC socket
    // ("sway-ipc.UID.PID.sock").
    const QRegularExpressionMatch cPid =
        QRegularExpression(QStringLiteral("sway-ipc\\.\\d+\\.(\\d+)\\.sock$"))
            .match(m_cSession.environment().value(QStringLiteral("SWAYSOCK")));
    m_iCompositor = cPid.hasMatch() ? cPid.captured(1).toLongLong() : 0;
    m_pProgram = std::make_unique<CProgramRun>(m_cSession.user(), m_cSession.environment());
    // A pid of 0 must not get past here: kill() with 0 signals the caller's own process group, so
    // stall() would stop the soak itself.
    if (m_iCompositor == 0 || !m_pProgram->isValid() || !writeParticles(*m_pProgram, _iParticles)) {
        m_sError += QStringLiteral("no nested sway or no copy of the program");
        return false;
    }
    // A copy, so that only the saver gets WAYLAND_DEBUG and the session's environment stays as it
    // was.
    QProcessEnvironment cEnvironment = m_cSession.environment();
    cEnvironment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    m_pSaver = m_cSession.start(m_pProgram->path(), {QStringLiteral("/s")}, cEnvironment);
    if (!waitUntil(
            [&] {
                poll();
                // Counts distinct surfaces that have committed at least once, not commits.
                return m_vCommits.size() >= 2;
            },
            30000)) {
        m_sError = QStringLiteral("the saver did not draw on both outputs");
        return false;
    }
    // Drops the commits of the start-up, so that the first real interval begins at zero; the
    // result is unused and the 1 has no effect. The surfaces seen so far stay in m_vDrawing.
    frames(1);
    return true;
}

QString CSwaySoakDesk::describe() const
{
    return QStringLiteral("a sway nested in a headless sway, its outputs WL-1 and WL-2 windows of the outer "
                          "one, a third that comes and goes");
}

void CSwaySoakDesk::poll()
{
    // "[1234.567]  -> wl_surface@21.commit()"
    static const QByteArray cMark("-> wl_surface@");
    const QByteArray cText = m_cPartLine + m_pSaver->readAllStandardError();
    // Without a newline iEnd is 0: the loop finds nothing to do and the whole text waits for the
    // next call. A commit split between two reads is thus counted once, when its line is complete.
    const int iEnd = cText.lastIndexOf('\n') + 1;
    m_cPartLine = cText.mid(iEnd);
    for (int i = cText.indexOf(cMark); i >= 0 && i < iEnd; i = cText.indexOf(cMark, i + 1)) {
        const int iId = i + cMark.size();
        const int iDot = cText.indexOf('.', iId);
        if (iDot > iId && cText.mid(iDot, 9) == ".commit()")
            ++m_vCommits[cText.mid(iId, iDot - iId)];
    }
}

CSoakDesk::CFrames CSwaySoakDesk::frames(const double& _dSeconds)
{
    poll();
    // A surface that drew in the last interval and not in this one counts
    // with none: a saver that stopped drawing shows as 0 frames a second.
    QVector<double> vRates;
    QSet<QByteArray> vDrawing;
    for (auto it = m_vCommits.cbegin(); it != m_vCommits.cend(); ++it)
        if (it.value() > 0)
            vDrawing.insert(it.key());
    // 600 and 590 commits in 10 s give 60 and 59, and a median of 59.5. A surface gone with its
    // monitor adds one 0, which the median of three hardly feels; after a second silent interval
    // it drops out.
    for (const QByteArray& cSurface : vDrawing + m_vDrawing)
        vRates.append(m_vCommits.value(cSurface) / _dSeconds);
    m_vDrawing = vDrawing;
    m_vCommits.clear();
    CFrames cFrames;
    cFrames.m_iWindows = vDrawing.size();
    if (!vRates.isEmpty()) {
        std::sort(vRates.begin(), vRates.end());
        const int n = vRates.size();
        cFrames.m_dFps = n % 2 ? vRates[n / 2] : (vRates[n / 2 - 1] + vRates[n / 2]) / 2;
    } else {
        // 0 and not the default -1, because CSoakReport passes over negative rates and would miss
        // a saver that draws nothing.
        cFrames.m_dFps = 0;
    }
    return cFrames;
}

QStringList CSwaySoakDesk::outputs()
{
    QByteArray cJson;
    m_cSession.swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}, &cJson);
    QStringList vNames;
    for (const QJsonValue& cOutput : QJsonDocument::fromJson(cJson).array())
        vNames.append(cOutput.toObject().value(QLatin1String("name")).toString());
    return vNames;
}

bool CSwaySoakDesk::addMonitor()
{
    // Taken before the output is created, as the new one is recognised only by a name not in this
    // list.
    const QStringList vBefore = outputs();
    if (m_cSession.swaymsg({QStringLiteral("create_output")}) != 0)
        return false;
    return waitUntil(
        [&] {
            for (const QString& sName : outputs())
                if (!vBefore.contains(sName))
                    m_sAdded = sName;
            // A name left from an earlier call would end the wait at once, so removeMonitor() must
            // come between two additions.
            return !m_sAdded.isEmpty();
        },
        5000);
}

bool CSwaySoakDesk::removeMonitor()
{
    if (m_sAdded.isEmpty())
        return false;
    const bool bClosed = m_cSession.closeNestedOutput(m_sAdded) == 0;
    // Cleared even when closing failed, so a second call returns false instead of trying the same
    // output again.
    m_sAdded.clear();
    return bClosed;
}

void CSwaySoakDesk::stall(const int& _iMs)
{
    ::kill(static_cast<pid_t>(m_iCompositor), SIGSTOP);
    // Blocks the calling thread, so the saver's output is not read meanwhile. _iMs must not be
    // negative: the cast would make it a huge wait.
    QThread::msleep(static_cast<unsigned long>(_iMs));
    ::kill(static_cast<pid_t>(m_iCompositor), SIGCONT);
}

QProcess* CSwaySoakDesk::startDialog()
{
    return m_cSession.start(m_pProgram->path(), {});
}

void CSwaySoakDesk::key()
{
    m_cSession.run(QStringLiteral("wtype"),
                   {QStringLiteral("-s"), QStringLiteral("600"), QStringLiteral("x")});
}

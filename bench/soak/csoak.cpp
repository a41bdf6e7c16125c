// SPDX-License-Identifier: GPL-3.0-or-later
#include "csoak.h"

#include "cframecounter.h"
#include "csettingsfile.h"
#include "programrun.h"
#include "wait.h"

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

// A minute's schedule, in seconds from its start; a sample every 10 s
// between the steps.
enum class EStep
{
    AddMonitor,
    StartPreview,
    StartDialog,
    RemoveMonitor,
    EndDialog,
    Stall,
    Sample
};

struct CPlanned
{
    int m_iOffset;
    EStep m_eStep;
};

const CPlanned kMinute[] = {{5, EStep::AddMonitor},     {10, EStep::Sample},      {15, EStep::StartPreview},
                            {20, EStep::Sample},        {25, EStep::StartDialog}, {30, EStep::Sample},
                            {35, EStep::RemoveMonitor}, {40, EStep::Sample},      {42, EStep::EndDialog},
                            {45, EStep::Stall},         {50, EStep::Sample},      {60, EStep::Sample}};

// The monitor that comes and goes: DUMMY2, right of the other two.
const int kThirdOutput = 2;

const int kStartMs = 30000;

void say(const QString& _sLine)
{
    std::printf("%s\n", qPrintable(_sLine));
    std::fflush(stdout);
}

} // namespace

CSoak::CSoak(const COptions& _cOptions) : m_cOptions(_cOptions)
{}

void CSoak::problem(const QString& _sWhat)
{
    const QString sAt = QStringLiteral("%1 s: ").arg(m_cClock.isValid() ? m_cClock.elapsed() / 1000 : 0);
    m_vProblems.append(sAt + _sWhat);
    say(QStringLiteral("problem at ") + sAt + _sWhat);
}

bool CSoak::setUp(CProgramRun& _cRun)
{
    if (!_cRun.isValid()) {
        say(QStringLiteral("no copy of the program: ") + _cRun.error());
        return false;
    }
    if (m_cOptions.m_iParticles > 0) {
        COptionTable::CValues cValues = COptionTable::Defaults;
        cValues.m_iParticle = m_cOptions.m_iParticles;
        QString sError;
        if (!CSettingsFile(_cRun.settingsPath()).storeSettings(cValues, &sError)) {
            say(sError);
            return false;
        }
    }
    const QSize& cFirst = m_cOptions.m_cFirst;
    const QSize& cSecond = m_cOptions.m_cSecond;
    const QSize cVirtual(2 * cFirst.width() + cSecond.width(), std::max(cFirst.height(), cSecond.height()));
    CXServer& cServer = _cRun.server();
    if (!cServer.startXorgRandr(cFirst, cVirtual) ||
        !cServer.randrMonitor(1, cSecond, QPoint(cFirst.width(), 0))) {
        say(QStringLiteral("Xorg with the dummy driver did not start (root needed)\n") +
            cServer.log().right(3000));
        return false;
    }
    m_pSaver = _cRun.start({QStringLiteral("/s")});
    if (!waitUntil([&] { return cServer.visibleWindows(m_pSaver->processId()).size() == 2; }, kStartMs)) {
        say(QStringLiteral("the saver did not cover both monitors\n") +
            QString::fromLocal8Bit(m_pSaver->readAllStandardError()));
        return false;
    }
    return true;
}

void CSoak::waitFor(const int& _iSecond, CFrameCounter& _cCounter)
{
    while (m_cClock.elapsed() < _iSecond * 1000LL) {
        _cCounter.poll();
        // The programs' states, and their output read before a pipe fills.
        QCoreApplication::processEvents();
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(100, _iSecond * 1000LL - m_cClock.elapsed())));
    }
}

void CSoak::sample(CProgramRun& _cRun, CFrameCounter& _cCounter)
{
    CSoakReport::CSample cSample;
    cSample.m_iSecond = static_cast<int>((m_cClock.elapsed() + 500) / 1000);
    cSample.m_cFigures = CProcessFigures::of(m_pSaver->processId());
    const QStringList vWindows = _cRun.server().visibleWindows(m_pSaver->processId());
    const qint64 iNow = m_cClock.elapsed();
    const double dSeconds = (iNow - m_iLastSampleMs) / 1000.0;
    m_iLastSampleMs = iNow;
    // Windows made or gone within the interval are left out of its rate.
    const QMap<std::uint32_t, int> vFrames = _cCounter.take();
    int iFrames = 0;
    int iCounted = 0;
    for (auto it = vFrames.cbegin(); it != vFrames.cend(); ++it) {
        if (vWindows.contains(QString::number(it.key()))) {
            iFrames += it.value();
            ++iCounted;
        }
    }
    _cCounter.watch(vWindows);
    cSample.m_iWindows = vWindows.size();
    cSample.m_dFps = iCounted > 0 && dSeconds > 0 ? iFrames / (iCounted * dSeconds) : -1;
    m_cReport.add(cSample);
    say(CSoakReport::line(cSample));
}

void CSoak::step(CProgramRun& _cRun, const int& _iOffset)
{
    CXServer& cServer = _cRun.server();
    const QSize& cFirst = m_cOptions.m_cFirst;
    EStep eStep = EStep::Sample;
    for (const CPlanned& cPlanned : kMinute)
        if (cPlanned.m_iOffset == _iOffset)
            eStep = cPlanned.m_eStep;
    switch (eStep) {
    case EStep::AddMonitor:
        if (!cServer.randrMonitor(kThirdOutput, cFirst,
                                  QPoint(cFirst.width() + m_cOptions.m_cSecond.width(), 0)))
            problem(QStringLiteral("xrandr could not add the third monitor"));
        break;
    case EStep::RemoveMonitor:
        if (!cServer.randrMonitor(kThirdOutput, QSize()))
            problem(QStringLiteral("xrandr could not remove the third monitor"));
        break;
    case EStep::StartPreview:
        // The saver's own copy: its flag "1F" makes the preview close itself
        // within a second or two, as beside a running saver it should.
        m_iHost = _cRun.windows().createWindow(QRect(40, 40, 320, 240), 0x000000);
        m_pPreview = _cRun.start({QStringLiteral("/p"), QString::number(m_iHost)});
        if (!m_pPreview->waitForStarted(10000))
            problem(QStringLiteral("the preview did not start"));
        break;
    case EStep::StartDialog:
        if (m_pPreview) {
            const QString sProblem = exitProblem(m_pPreview, 0, 5000);
            if (!sProblem.isEmpty())
                problem(QStringLiteral("the preview did not close itself: ") + sProblem);
            _cRun.windows().destroyWindow(m_iHost);
            m_pPreview = nullptr;
        }
        m_pDialog = _cRun.start({});
        if (!m_pDialog->waitForStarted(10000))
            problem(QStringLiteral("the dialog did not start"));
        break;
    case EStep::EndDialog:
        if (m_pDialog) {
            if (m_pDialog->state() != QProcess::Running) {
                problem(QStringLiteral("the dialog ended by itself (%1 %2): ")
                            .arg(m_pDialog->exitStatus() == QProcess::NormalExit ? QStringLiteral("status")
                                                                                 : QStringLiteral("crash"))
                            .arg(m_pDialog->exitCode()) +
                        QString::fromLocal8Bit(m_pDialog->readAllStandardError()));
            } else {
                ::kill(static_cast<pid_t>(m_pDialog->processId()), SIGTERM);
                const QString sProblem = exitProblem(m_pDialog, 0, 10000);
                if (!sProblem.isEmpty())
                    problem(QStringLiteral("the dialog did not end on SIGTERM: ") + sProblem);
            }
            m_pDialog = nullptr;
        }
        break;
    case EStep::Stall: {
        // The server, and with it every window, stops; nothing of ours may
        // talk to it until it goes on.
        const pid_t iServer = static_cast<pid_t>(cServer.serverPid());
        ::kill(iServer, SIGSTOP);
        QThread::msleep(static_cast<unsigned long>(m_cOptions.m_iStallMs));
        ::kill(iServer, SIGCONT);
        break;
    }
    case EStep::Sample:
        break;
    }
}

int CSoak::run()
{
    CProgramRun cRun;
    if (!setUp(cRun))
        return 2;
    CFrameCounter cCounter(cRun.server().display());
    if (!cCounter.isValid()) {
        say(QStringLiteral("no Damage extension on the X server: frames cannot be counted"));
        return 2;
    }
    say(QStringLiteral("soak of %1 minutes: \"quelmar /s\" (pid %2) on %3, monitors %4x%5 and %6x%7, a third "
                       "added at 5 s and removed at 35 s of every minute, a preview at 15 s, the dialog from "
                       "25 to 42 s, the X server stopped for %8 ms at 45 s")
            .arg(m_cOptions.m_iMinutes)
            .arg(m_pSaver->processId())
            .arg(cRun.server().display())
            .arg(m_cOptions.m_cFirst.width())
            .arg(m_cOptions.m_cFirst.height())
            .arg(m_cOptions.m_cSecond.width())
            .arg(m_cOptions.m_cSecond.height())
            .arg(m_cOptions.m_iStallMs));
    m_cClock.start();
    cCounter.watch(cRun.server().visibleWindows(m_pSaver->processId()));
    for (int iMinute = 0; iMinute < m_cOptions.m_iMinutes && m_pSaver->state() == QProcess::Running;
         ++iMinute) {
        for (const CPlanned& cPlanned : kMinute) {
            waitFor(iMinute * 60 + cPlanned.m_iOffset, cCounter);
            if (m_pSaver->state() != QProcess::Running)
                break;
            if (cPlanned.m_eStep == EStep::Sample)
                sample(cRun, cCounter);
            else
                step(cRun, cPlanned.m_iOffset);
        }
    }
    if (m_pSaver->state() != QProcess::Running)
        problem(QStringLiteral("the saver ended: ") +
                QString::fromLocal8Bit(m_pSaver->readAllStandardError()));
    say(QString());
    if (m_cReport.minutes() > 0)
        say(m_cReport.minute(0));
    if (m_cReport.minutes() > 1)
        say(m_cReport.minute(m_cReport.minutes() - 1));
    const QStringList vGrown = m_cReport.growth();
    for (const QString& sGrown : vGrown)
        say(QStringLiteral("FAILED: ") + sGrown);
    for (const QString& sProblem : m_vProblems)
        say(QStringLiteral("FAILED: ") + sProblem);
    if (!vGrown.isEmpty() || !m_vProblems.isEmpty())
        return 1;
    // The saver still ends on a key, with status 0.
    cRun.server().xdotool({QStringLiteral("key"), QStringLiteral("space")});
    const QString sEnd = exitProblem(m_pSaver, 0, 10000);
    if (!sEnd.isEmpty()) {
        say(QStringLiteral("FAILED: the saver did not end on a key: ") + sEnd);
        return 1;
    }
    say(QStringLiteral("no growth beyond the tolerance; the saver ended on a key"));
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "csoak.h"

#include "childprocess.h"
#include "csoakdesk.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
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

// One step of the schedule; the offset counts from the start of whichever minute is running.
struct CPlanned
{
    int m_iOffset;
    EStep m_eStep;
};

// Offsets must ascend, because waitFor() does not wait for a second already past. The dialog has
// to follow the preview, since startDialog() also collects the preview's exit. The entry at 60
// falls on the next minute's start, which makes six samples a minute.
const CPlanned kMinute[] = {{5, EStep::AddMonitor},     {10, EStep::Sample},      {15, EStep::StartPreview},
                            {20, EStep::Sample},        {25, EStep::StartDialog}, {30, EStep::Sample},
                            {35, EStep::RemoveMonitor}, {40, EStep::Sample},      {42, EStep::EndDialog},
                            {45, EStep::Stall},         {50, EStep::Sample},      {60, EStep::Sample}};

// Flushed line by line, so that progress shows at once even when stdout is a file or a pipe.
void say(const QString& _sLine)
{
    std::printf("%s\n", qPrintable(_sLine));
    std::fflush(stdout);
}

// Keeps the last 2000 characters, where the final error stands. Reading drains the buffer, so a
// second call returns only what came since.
QString output(QProcess* _pProcess)
{
    return QString::fromLocal8Bit(_pProcess->readAllStandardError()).right(2000);
}

} // namespace

CSoak::CSoak(CSoakDesk& _cDesk, const COptions& _cOptions) : m_cDesk(_cDesk), m_cOptions(_cOptions)
{}

// Reports at once and also keeps the text, because any entry in m_vProblems makes run() return 1.
// Before the clock starts the time reads 0 s.
void CSoak::problem(const QString& _sWhat)
{
    const QString sAt = QStringLiteral("%1 s: ").arg(m_cClock.isValid() ? m_cClock.elapsed() / 1000 : 0);
    m_vProblems.append(sAt + _sWhat);
    say(QStringLiteral("problem at ") + sAt + _sWhat);
}

// The second counts from the start of the soak, not from the previous step, so a slow step does
// not shift the later ones: offset 5 in the third minute is second 125.
void CSoak::waitFor(const int& _iSecond)
{
    while (m_cClock.elapsed() < _iSecond * 1000LL) {
        // The programs' states, and their output read before a pipe fills.
        QCoreApplication::processEvents();
        m_cDesk.poll();
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(100, _iSecond * 1000LL - m_cClock.elapsed())));
    }
}

void CSoak::sample()
{
    CSoakReport::CSample cSample;
    // Rounds to the nearest second: 10020 ms gives 10, and so does 9600 ms.
    cSample.m_iSecond = static_cast<int>((m_cClock.elapsed() + 500) / 1000);
    cSample.m_cFigures = CProcessFigures::of(m_pSaver->processId());
    const qint64 iNow = m_cClock.elapsed();
    // Divides by the time really passed, as steps can delay a sample: from 40020 ms to 50100 ms is
    // 10.08 s, not 10.
    const CSoakDesk::CFrames cFrames = m_cDesk.frames((iNow - m_iLastSampleMs) / 1000.0);
    m_iLastSampleMs = iNow;
    cSample.m_iWindows = cFrames.m_iWindows;
    cSample.m_dFps = cFrames.m_dFps;
    m_cReport.add(cSample);
    say(CSoakReport::line(cSample));
}

void CSoak::addMonitor()
{
    if (!m_cDesk.addMonitor())
        problem(QStringLiteral("the third monitor could not be added"));
}

void CSoak::removeMonitor()
{
    if (!m_cDesk.removeMonitor())
        problem(QStringLiteral("the third monitor could not be removed"));
}

void CSoak::startPreview()
{
    // The saver's own copy: its flag "1F" makes the preview close itself
    // within a second or two, as beside a running saver it should.
    m_pPreview = m_cDesk.startPreview();
    if (m_pPreview && !m_pPreview->waitForStarted(10000))
        problem(QStringLiteral("the preview did not start"));
}

void CSoak::startDialog()
{
    // The preview has had about ten seconds by now and gets up to five more. The pointer is
    // cleared after endPreview(), so the next round cannot check the same process twice.
    if (m_pPreview) {
        const QString sProblem = exitProblem(m_pPreview, 0, 5000);
        if (!sProblem.isEmpty())
            problem(QStringLiteral("the preview did not close itself: ") + sProblem);
        m_cDesk.endPreview();
        m_pPreview = nullptr;
    }
    m_pDialog = m_cDesk.startDialog();
    if (!m_pDialog->waitForStarted(10000))
        problem(QStringLiteral("the dialog did not start"));
}

void CSoak::endDialog()
{
    if (!m_pDialog)
        return;
    // Must come before the signal: processId() is 0 for a process that has ended, and kill() with
    // pid 0 would signal this program's own process group.
    if (m_pDialog->state() != QProcess::Running) {
        problem(QStringLiteral("the dialog ended by itself (%1 %2): ")
                    .arg(m_pDialog->exitStatus() == QProcess::NormalExit ? QStringLiteral("status")
                                                                         : QStringLiteral("crash"))
                    .arg(m_pDialog->exitCode()) +
                output(m_pDialog));
    } else {
        ::kill(static_cast<pid_t>(m_pDialog->processId()), SIGTERM);
        const QString sProblem = exitProblem(m_pDialog, 0, 10000);
        if (!sProblem.isEmpty())
            problem(QStringLiteral("the dialog did not end on SIGTERM: ") + sProblem);
    }
    m_pDialog = nullptr;
}

// Returns 2 when the desk cannot be set up, 1 when the report shows growth or any problem was
// noted, and 0 otherwise.
int CSoak::run()
{
    if (!m_cDesk.start(m_cOptions.m_iParticles)) {
        say(m_cDesk.error());
        return 2;
    }
    m_pSaver = m_cDesk.saver();
    say(QStringLiteral("soak of %1 minutes: \"quelmar /s\" (pid %2) on %3; every minute the third monitor "
                       "added at 5 s and removed at 35 s, a preview at 15 s, the dialog from 25 to 42 s, "
                       "the server stopped for %4 ms at 45 s")
            .arg(m_cOptions.m_iMinutes)
            .arg(m_pSaver->processId())
            .arg(m_cDesk.describe())
            .arg(m_cOptions.m_iStallMs));
    // Started only once the saver is up, so set-up time does not count towards the schedule.
    m_cClock.start();
    for (int iMinute = 0; iMinute < m_cOptions.m_iMinutes && m_pSaver->state() == QProcess::Running;
         ++iMinute) {
        for (const CPlanned& cPlanned : kMinute) {
            waitFor(iMinute * 60 + cPlanned.m_iOffset);
            // Leaves only the inner loop; the outer condition tests the same state and ends the
            // soak.
            if (m_pSaver->state() != QProcess::Running)
                break;
            switch (cPlanned.m_eStep) {
            case EStep::AddMonitor:
                addMonitor();
                break;
            case EStep::RemoveMonitor:
                removeMonitor();
                break;
            case EStep::StartPreview:
                startPreview();
                break;
            case EStep::StartDialog:
                startDialog();
                break;
            case EStep::EndDialog:
                endDialog();
                break;
            case EStep::Stall:
                m_cDesk.stall(m_cOptions.m_iStallMs);
                break;
            case EStep::Sample:
                sample();
                break;
            }
        }
    }
    if (m_pSaver->state() != QProcess::Running)
        problem(QStringLiteral("the saver ended: ") + output(m_pSaver));
    say(QString());
    if (m_cReport.minutes() > 0)
        say(m_cReport.minute(0));
    // Middle minute 0 would repeat the first line, and so would the last minute of a one-minute
    // report; both are left out.
    if (m_cReport.middleMinute() > 0)
        say(m_cReport.minute(m_cReport.middleMinute()));
    if (m_cReport.minutes() > 1)
        say(m_cReport.minute(m_cReport.minutes() - 1));
    // The saver still ends on a key, with status 0.
    if (m_pSaver->state() == QProcess::Running) {
        // Only a saver still running gets the key; an earlier end has already been noted above.
        // This failure carries no time and is printed only in the list below.
        m_cDesk.key();
        const QString sEnd = exitProblem(m_pSaver, 0, 10000);
        if (!sEnd.isEmpty())
            m_vProblems.append(QStringLiteral("the saver did not end on a key: ") + sEnd);
    }
    // Problems already printed when they happened appear again here, so the end of the log holds
    // the whole verdict.
    const QStringList vFailed = m_cReport.growth() + m_vProblems;
    for (const QString& sFailed : vFailed)
        say(QStringLiteral("FAILED: ") + sFailed);
    if (!vFailed.isEmpty())
        return 1;
    say(QStringLiteral("no growth beyond the tolerance; the saver ended on a key with status 0"));
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "childprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Helpers around QProcess and /proc for tests that start programs and judge how they behave. The
// death signal is set in the child itself because prctl() acts on the process that calls it, and
// the setting lasts through an ordinary exec. The two CPU functions build on each other:
// cpuShare() samples cpuSeconds() before and after a wait, and either reports failure as -1.
void CChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

QProcessEnvironment environmentWithoutDisplay()
{
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.remove(QStringLiteral("DISPLAY"));
    cEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Overrides a platform the test itself may run with, such as offscreen, which would let the
    // program start without a display.
    cEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return cEnvironment;
}

QString exitProblem(QProcess* _pProcess, const int& _iCode, const int& _iMs)
{
    // Comes first because a process that failed to start is NotRunning too and would fall through
    // to the exit status below.
    if (_pProcess->error() == QProcess::FailedToStart)
        return QStringLiteral("did not start: ") + _pProcess->errorString();
    // waitForFinished() is false for a process that has ended already.
    if (_pProcess->state() != QProcess::NotRunning && !_pProcess->waitForFinished(_iMs))
        return QStringLiteral("still running after %1 ms").arg(_iMs);
    const int iCode = _pProcess->exitStatus() == QProcess::NormalExit ? _pProcess->exitCode() : -1;
    // A crash is given as -1 above, so the exit status is tested again here: otherwise a crash
    // would pass when _iCode is -1.
    if (iCode == _iCode && _pProcess->exitStatus() == QProcess::NormalExit)
        return QString();
    return QStringLiteral("ended with status %1: %2")
        .arg(iCode)
        .arg(QString::fromLocal8Bit(_pProcess->readAllStandardError()));
}

double cpuSeconds(const qint64& _iPid)
{
    QFile cStat(QStringLiteral("/proc/%1/stat").arg(_iPid));
    if (!cStat.open(QIODevice::ReadOnly))
        return -1.0;
    // The name stands in parentheses and may hold a ')' itself, hence the last one. Skipping it
    // and the space after it makes the state index 0.
    const QByteArray cLine = cStat.readAll();
    // Fields after the command name, which may hold spaces: state is the 3rd.
    const QList<QByteArray> vFields = cLine.mid(cLine.lastIndexOf(')') + 2).split(' ');
    if (vFields.size() < 13)
        return -1.0;
    // With field 3 at index 0, utime (field 14) is index 11 and stime (field 15) index 12; both
    // count clock ticks.
    const long long iTicks = vFields[11].toLongLong() + vFields[12].toLongLong(); // utime, stime
    return static_cast<double>(iTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuShare(const qint64& _iPid, const int& _iMs)
{
    const double dBefore = cpuSeconds(_iPid);
    QElapsedTimer cClock;
    cClock.start();
    QTest::qWait(_iMs);
    const double dAfter = cpuSeconds(_iPid);
    const qint64 iElapsed = cClock.elapsed();
    if (dBefore < 0.0 || dAfter < 0.0 || iElapsed <= 0)
        return -1.0;
    // The time really elapsed is used, as the wait may run over. For example, 0.05 s of CPU time
    // in 500 ms gives 0.1; several busy threads can exceed 1.
    return (dAfter - dBefore) * 1000.0 / static_cast<double>(iElapsed);
}

qint64 deadPid()
{
    QProcess cProcess;
    cProcess.start(QStringLiteral("true"), QStringList());
    cProcess.waitForFinished(10000);
    return cProcess.processId() ? cProcess.processId() : 999999;
}

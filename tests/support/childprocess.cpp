// SPDX-License-Identifier: GPL-3.0-or-later
#include "childprocess.h"

#include <csignal>
#include <sys/prctl.h>

// Starts and judges child processes: a child gets SIGTERM when the parent thread that created it
// ends, a setting that lasts through an ordinary exec, and its outcome becomes a text, empty when
// it ended as expected.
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
    // Naming xcb keeps Qt from choosing a platform that needs no display.
    cEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return cEnvironment;
}

QString exitProblem(QProcess* _pProcess, const int& _iCode, const int& _iMs)
{
    if (_pProcess->error() == QProcess::FailedToStart)
        return QStringLiteral("did not start: ") + _pProcess->errorString();
    // waitForFinished() is false for a process that has ended already.
    if (_pProcess->state() != QProcess::NotRunning && !_pProcess->waitForFinished(_iMs))
        return QStringLiteral("still running after %1 ms").arg(_iMs);
    // exitCode() is valid only after a normal exit, so a crash reads as -1; the exitStatus() test
    // below keeps an expected -1 from matching it.
    const int iCode = _pProcess->exitStatus() == QProcess::NormalExit ? _pProcess->exitCode() : -1;
    if (iCode == _iCode && _pProcess->exitStatus() == QProcess::NormalExit)
        return QString();
    return QStringLiteral("ended with status %1: %2")
        .arg(iCode)
        .arg(QString::fromLocal8Bit(_pProcess->readAllStandardError()));
}

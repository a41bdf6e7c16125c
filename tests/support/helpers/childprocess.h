// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Processes a test starts: one that cannot outlive the test, an environment
// without a display, and how one ended.

// A process that ends with the test that started it: if the test dies
// without running its destructors (a crash, a kill on time-out), the kernel
// sends the process SIGTERM instead of leaving it running.
class CChildProcess : public QProcess
{
protected:
    void setupChildProcess() override;
};

// The test's environment with no display at all and Qt asked for xcb: a
// program that needs a display finds none.
QProcessEnvironment environmentWithoutDisplay();

// Waits up to _iMs for _pProcess to end. Empty when it ended by itself with
// status _iCode; else what happened instead, with its error output, for a
// failure message.
QString exitProblem(QProcess* _pProcess, const int& _iCode = 0, const int& _iMs = 20000);

// The CPU time (user plus system) a process has taken so far, in seconds,
// from its own /proc entry; negative when it is gone.
double cpuSeconds(const qint64& _iPid);

// The share of one core _iPid takes over the next _iMs (0.01 is 1 %);
// negative when it ends meanwhile. Waits with the event loop running.
double cpuShare(const qint64& _iPid, const int& _iMs);

// The id of a process that has ended: one no flag or lock may count as
// running.
qint64 deadPid();

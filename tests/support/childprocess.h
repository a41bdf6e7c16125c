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

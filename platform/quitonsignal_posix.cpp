// SPDX-License-Identifier: GPL-3.0-or-later
// A signal handler may do next to nothing, so it only writes the signal's
// number into a pipe; the event loop reads the pipe and quits with status 0.

#include "quitonsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int g_vPipe[2] = {-1, -1};

extern "C" void onSignal(int _iSignal)
{
    const int iErrno = errno;
    const unsigned char c = static_cast<unsigned char>(_iSignal);
    // Full pipe: a quit is already on its way.
    [[maybe_unused]] const ssize_t n = ::write(g_vPipe[1], &c, 1);
    errno = iErrno;
}

} // namespace

void quitOnSignals()
{
    if (g_vPipe[0] >= 0 || ::pipe2(g_vPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* pNotifier = new QSocketNotifier(g_vPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(pNotifier, &QSocketNotifier::activated, pNotifier, [] {
        unsigned char vBuffer[16];
        while (::read(g_vPipe[0], vBuffer, sizeof vBuffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction cAction = {};
    cAction.sa_handler = onSignal;
    sigemptyset(&cAction.sa_mask);
    cAction.sa_flags = SA_RESTART;
    for (const int iSignal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(iSignal, &cAction, nullptr);
}

} // namespace platform

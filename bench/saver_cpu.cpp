// SPDX-License-Identifier: GPL-3.0-or-later
// The whole saver's cost as a user's machine pays it: "quelmar /s" on a real
// X server (Xorg with the dummy driver, one monitor, 1920x1080 unless
// --size WxH), and the CPU time the process takes over ten seconds of
// animation, painting included, as a share of one core, with the X server's
// share beside it. Optional: --particles N --mode M --scale S, written to the
// settings file of the program's private copy (defaults otherwise),
// --seconds S, --program PATH to measure another build of the program, and
// --dpms-off to measure with the monitor powered off (xset dpms force off).
// --screens N puts N monitors of that size side by side (Xinerama), and
// --monitors HOW runs "/s --monitors HOW" on them.

#include "childprocess.h"
#include "csettingsfile.h"
#include "xserver.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication cApplication(argc, argv);
    const QStringList vArguments = QCoreApplication::arguments();
    const auto option = [&](const QString& _sName) {
        const int i = vArguments.indexOf(_sName);
        return i > 0 && i + 1 < vArguments.size() ? vArguments[i + 1] : QString();
    };
    const int iSeconds =
        option(QStringLiteral("--seconds")).isEmpty() ? 10 : option(QStringLiteral("--seconds")).toInt();

    if (vArguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: saver-cpu [--size WxH] [--seconds S] [--program PATH]\n"
                    "                 [--particles N [--mode M] [--scale S]] [--dpms-off]\n"
                    "                 [--screens N] [--monitors each|same|span|main]\n");
        return 0;
    }
    QSize cSize(1920, 1080);
    if (!option(QStringLiteral("--size")).isEmpty()) {
        const QStringList vSize = option(QStringLiteral("--size")).split(QLatin1Char('x'));
        cSize = vSize.size() == 2 ? QSize(vSize[0].toInt(), vSize[1].toInt()) : QSize();
        if (cSize.isEmpty()) {
            std::fprintf(stderr, "saver-cpu: --size takes WIDTHxHEIGHT\n");
            return 2;
        }
    }

    const int iScreens =
        option(QStringLiteral("--screens")).isEmpty() ? 1 : option(QStringLiteral("--screens")).toInt();
    if (iScreens < 1 || iScreens > 4) {
        std::fprintf(stderr, "saver-cpu: --screens takes 1 to 4\n");
        return 2;
    }
    QStringList vLine{QStringLiteral("/s")};
    if (!option(QStringLiteral("--monitors")).isEmpty())
        vLine << QStringLiteral("--monitors") << option(QStringLiteral("--monitors"));

    CXServer cServer;
    if (!cServer.startXorgDummy(iScreens, cSize)) {
        std::fprintf(stderr, "saver-cpu: cannot start Xorg with the dummy driver (root needed)\n%s\n",
                     qPrintable(cServer.log()));
        return 2;
    }
    CProgramCopy cProgram(option(QStringLiteral("--program")));
    if (!cProgram.isValid()) {
        std::fprintf(stderr, "saver-cpu: cannot copy the program\n");
        return 2;
    }
    if (!option(QStringLiteral("--particles")).isEmpty()) {
        const auto value = [&](const char* _pName, const int& _iDefault) {
            const QString sValue = option(QLatin1String(_pName));
            return sValue.isEmpty() ? _iDefault : sValue.toInt();
        };
        const COptionTable::CValues cValues{value("--particles", COptionTable::Defaults.m_iParticle),
                                            value("--mode", COptionTable::Defaults.m_iMode),
                                            value("--scale", COptionTable::Defaults.m_iScale)};
        QString sError;
        if (!CSettingsFile(cProgram.settingsPath()).storeSettings(cValues, &sError)) {
            std::fprintf(stderr, "saver-cpu: %s\n", qPrintable(sError));
            return 2;
        }
    }
    QProcess* pSaver = cServer.start(cProgram.path(), vLine, cProgram.dir());
    if (!pSaver->waitForStarted(10000)) {
        std::fprintf(stderr, "saver-cpu: the saver did not start\n");
        return 2;
    }
    // Past start-up (settings, population, first frames).
    QThread::sleep(3);
    if (vArguments.contains(QStringLiteral("--dpms-off"))) {
        if (cServer.run(QStringLiteral("xset"),
                        {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")}) != 0) {
            std::fprintf(stderr, "saver-cpu: xset dpms force off failed\n");
            return 2;
        }
        // The saver looks once a second.
        QThread::sleep(2);
        // xset answers 0 also where the server has no DPMS: ask it.
        QByteArray cState;
        cServer.run(QStringLiteral("xset"), {QStringLiteral("q")}, &cState);
        if (!cState.contains("Monitor is Off")) {
            std::fprintf(stderr, "saver-cpu: the server did not power the monitor off (no DPMS?)\n");
            return 2;
        }
    }
    const double dBefore = cpuSeconds(pSaver->processId());
    const double dServerBefore = cpuSeconds(cServer.serverPid());
    QThread::msleep(static_cast<unsigned long>(iSeconds) * 1000);
    const double dAfter = cpuSeconds(pSaver->processId());
    const double dServerAfter = cpuSeconds(cServer.serverPid());
    if (dBefore < 0 || dAfter < 0 || pSaver->state() != QProcess::Running) {
        std::fprintf(stderr, "saver-cpu: the saver ended early\n%s\n",
                     pSaver->readAllStandardError().constData());
        return 1;
    }
    const double dSeconds = dAfter - dBefore;
    std::printf("CPU time over %d s: %.2f s, %.1f %% of one core\n", iSeconds, dSeconds,
                100.0 * dSeconds / iSeconds);
    if (dServerBefore >= 0 && dServerAfter >= 0) {
        const double dServer = dServerAfter - dServerBefore;
        std::printf("X server over %d s: %.2f s, %.1f %% of one core\n", iSeconds, dServer,
                    100.0 * dServer / iSeconds);
    }
    // The size the frames had: a mode the server refused leaves another.
    for (const QString& sWindow : cServer.visibleWindows(pSaver->processId())) {
        const QRect cWindow = cServer.geometry(sWindow);
        std::printf("window %dx%d\n", cWindow.width(), cWindow.height());
    }
    cServer.xdotool({QStringLiteral("key"), QStringLiteral("space")});
    pSaver->waitForFinished(10000);
    return 0;
}

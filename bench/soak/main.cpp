// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-soak: the full-screen saver for MINUTES on a private Xorg while
// monitors come and go, previews and the dialog start and end beside it and
// the X server stalls; fails when its memory, files or threads grow or its
// frame rate falls from the first minute to the last (CSoak, CSoakReport).
// Needs root (Xorg with the dummy driver), no display of the machine's.

#include "csoak.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication cApplication(argc, argv);
    const QStringList vArguments = QCoreApplication::arguments();
    const auto option = [&](const char* _pName, const int& _iDefault) {
        const int i = vArguments.indexOf(QLatin1String(_pName));
        return i > 0 && i + 1 < vArguments.size() ? vArguments[i + 1].toInt() : _iDefault;
    };
    if (vArguments.contains(QStringLiteral("--help"))) {
        std::printf(
            "usage: quelmar-soak [--minutes M] [--particles N] [--stall-ms MS]\n"
            "Runs \"quelmar /s\" on two monitors (640x480, 800x600) of a private Xorg for M minutes\n"
            "(default 60); every minute a third monitor comes and goes, a preview and the dialog start\n"
            "and end, and the X server stops for MS ms (default 3000). Every 10 s: the saver's resident\n"
            "memory, open files, threads and frames a second per window. Fails when, at every point\n"
            "of the minute, the last minute holds more than the first (memory: more than 4 MiB or 5 %%,\n"
            "whichever is larger), or when its median frame rate is below 90 %% of the first's.\n");
        return 0;
    }
    CSoak::COptions cOptions;
    cOptions.m_iMinutes = option("--minutes", cOptions.m_iMinutes);
    cOptions.m_iParticles = option("--particles", cOptions.m_iParticles);
    cOptions.m_iStallMs = option("--stall-ms", cOptions.m_iStallMs);
    if (cOptions.m_iMinutes < 1 || cOptions.m_iStallMs < 0) {
        std::fprintf(stderr, "quelmar-soak: --minutes takes a whole number from 1, --stall-ms one from 0\n");
        return 2;
    }
    return CSoak(cOptions).run();
}

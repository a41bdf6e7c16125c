// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-soak: the full-screen saver for MINUTES on a private Xorg (or, with
// --sway, a private nested sway) while monitors come and go, previews and
// the dialog start and end beside it and the server stalls; fails when its
// memory, files or threads grow or its frame rate falls from the first
// minute to the last (CSoak, CSoakReport). Needs root, no display of the
// machine's.

#include "csoak.h"
#include "cxsoakdesk.h"
#ifdef QUELMAR_SOAK_SWAY
#include "cswaysoakdesk.h"
#endif

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication cApplication(argc, argv);
    const QStringList vArguments = QCoreApplication::arguments();
    const auto option = [&](const char* _pName, const int& _iDefault) {
        const int i = vArguments.indexOf(QLatin1String(_pName));
        return i > 0 && i + 1 < vArguments.size() ? vArguments[i + 1].toInt() : _iDefault;
    };
    if (vArguments.contains(QStringLiteral("--help"))) {
        std::printf("usage: quelmar-soak [--minutes M] [--particles N] [--stall-ms MS] [--sway]\n"
                    "Runs \"quelmar /s\" on two monitors of a private Xorg with the dummy driver (640x480,\n"
                    "800x600) for M minutes (default 60); every minute a third monitor comes and goes, a\n"
                    "preview and the dialog start and end, and the server stops for MS ms (default 3000).\n"
                    "--sway: on a sway nested in a headless sway instead (no preview there), the nested\n"
                    "sway stopped. Every 10 s: the saver's resident memory, open files, threads and frames\n"
                    "a second per window. Fails when, at every point of the minute, the last minute holds\n"
                    "more files or threads than the first, or more than 4 MiB or 5 %% (whichever is larger)\n"
                    "of memory beyond the middle minute, when its median frame rate is below 90 %% of the\n"
                    "first's, or when a program did not start or end as it should.\n");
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
    std::unique_ptr<CSoakDesk> pDesk;
    if (vArguments.contains(QStringLiteral("--sway"))) {
#ifdef QUELMAR_SOAK_SWAY
        pDesk = std::make_unique<CSwaySoakDesk>();
#else
        std::fprintf(stderr, "quelmar-soak: built without the Wayland test support: no --sway\n");
        return 2;
#endif
    } else {
        pDesk = std::make_unique<CXSoakDesk>();
    }
    return CSoak(*pDesk, cOptions).run();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackmode.h"

#include "quelmarversion.h"

#include <cstdio>

int printCommandLine(const CCommandLine& _cLine, const CCommandLine::EAction& _eAction)
{
    switch (_eAction) {
    case CCommandLine::EAction::Help:
        std::fputs(qPrintable(CCommandLine::helpText()), stdout);
        return 0;
    case CCommandLine::EAction::Version:
        std::puts("quelmar " QUELMAR_VERSION);
        if (sizeof QUELMAR_BUILD_NOTE > 1)
            std::puts(QUELMAR_BUILD_NOTE);
        return 0;
    default:
        std::fprintf(stderr, "quelmar: %s\n", qPrintable(_cLine.error()));
        return 2;
    }
}

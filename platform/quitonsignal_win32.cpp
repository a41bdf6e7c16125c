// SPDX-License-Identifier: GPL-3.0-or-later
#include "quitonsignal.h"

namespace platform {

void quitOnSignals()
{}

} // namespace platform

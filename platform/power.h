// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the machine saves power: runs on battery, or in a power-saving
// mode. Linux asks over the system bus (UPower's OnBattery, and the
// power-saver profile of power-profiles-daemon under either of its names);
// Windows asks GetSystemPowerStatus and hears the power broadcasts for the
// power source and the battery saver. A machine without these services, or
// without a system bus, runs on mains power.

#include "platform.h"

#include <functional>

class QObject;

namespace platform {

// True while the machine runs on battery or in a power-saving mode, as last
// heard; false until the first answer comes.
bool isSavingPower();

// Follows the power source from now on (started once for the process, and
// never waiting for the bus: the first answer comes later) and calls
// _fChanged, on the GUI thread and while _pReceiver lives, whenever
// isSavingPower() changes. _iWindow is a window of ours the system may
// address its power messages to (Windows); it must live as long as
// _pReceiver.
void watchPowerSource(QObject* _pReceiver, const NativeHandle& _iWindow,
                      const std::function<void()>& _fChanged);

} // namespace platform

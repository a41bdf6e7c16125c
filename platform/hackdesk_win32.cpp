// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackdesk.h"

// Windows has no hack hosts (hostsHacks()).
namespace platform {

bool hackMonitors(std::vector<Monitor>& _vMonitors)
{
    _vMonitors.clear();
    return false;
}

bool rootOrigin(const NativeHandle&, int&, int&)
{
    return false;
}

bool blankTime(std::uint32_t&)
{
    return false;
}

} // namespace platform

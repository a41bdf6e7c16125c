#include "platform.h"

namespace platform {

void announceScreenSaver(const bool& _bRunning)
{
    (void)_bRunning;
}

} // namespace platform

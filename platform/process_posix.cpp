// SPDX-License-Identifier: GPL-3.0-or-later
// A process is known by its id and, on Linux, by its start time: field 22 of
// /proc/PID/stat, in clock ticks after boot. Elsewhere only the id is checked.

#include "process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// The state letter (field 3) and the start time (field 22) of the process
// from /proc; false when there is no such entry or it cannot be read.
bool readStat(const std::uint64_t& _iId, char& _cState, std::uint64_t& _iStart)
{
    char aPath[64];
    std::snprintf(aPath, sizeof aPath, "/proc/%llu/stat", static_cast<unsigned long long>(_iId));
    const int iFile = ::open(aPath, O_RDONLY | O_CLOEXEC);
    if (iFile < 0)
        return false;
    char aBuffer[1024];
    std::size_t iSize = 0;
    for (;;) {
        const ssize_t n = ::read(iFile, aBuffer + iSize, sizeof aBuffer - 1 - iSize);
        if (n > 0) {
            iSize += static_cast<std::size_t>(n);
            if (iSize < sizeof aBuffer - 1)
                continue;
        } else if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    ::close(iFile);
    aBuffer[iSize] = '\0';
    // The command name (field 2) is in parentheses and may hold spaces or
    // parentheses itself: the fields that follow begin after the last ')'.
    const char* p = std::strrchr(aBuffer, ')');
    if (!p)
        return false;
    ++p;
    // Fields 3 to 22, separated by single spaces.
    for (int iField = 3; iField <= 22; ++iField) {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            return false;
        if (iField == 3) {
            _cState = *p;
        } else if (iField == 22) {
            char* pEnd = nullptr;
            errno = 0;
            const unsigned long long iStart = std::strtoull(p, &pEnd, 10);
            if (errno != 0 || pEnd == p)
                return false;
            _iStart = iStart;
            return true;
        }
        while (*p != ' ' && *p != '\0')
            ++p;
    }
    return false;
}

} // namespace

ProcessIdentity currentProcess()
{
    ProcessIdentity cProcess;
    cProcess.id = static_cast<std::uint64_t>(::getpid());
    char cState = 0;
    std::uint64_t iStart = 0;
    if (readStat(cProcess.id, cState, iStart))
        cProcess.start = iStart;
    return cProcess;
}

ProcessState processState(const ProcessIdentity& _cProcess)
{
    if (_cProcess.id == 0 || _cProcess.id > static_cast<std::uint64_t>(INT_MAX))
        return ProcessState::Unknown;
    const pid_t iPid = static_cast<pid_t>(_cProcess.id);
    // Signal 0 only asks whether the process exists; EPERM means it does.
    if (::kill(iPid, 0) != 0 && errno == ESRCH)
        return ProcessState::Gone;
    char cState = 0;
    std::uint64_t iStart = 0;
    if (!readStat(_cProcess.id, cState, iStart)) {
        // It ended between the two looks, or there is no /proc.
        if (::kill(iPid, 0) != 0 && errno == ESRCH)
            return ProcessState::Gone;
        return ProcessState::Running;
    }
    // A zombie has ended; only its parent has not collected its status yet.
    if (cState == 'Z' || cState == 'X')
        return ProcessState::Gone;
    if (_cProcess.start != 0 && iStart != _cProcess.start)
        return ProcessState::Gone;
    return ProcessState::Running;
}

} // namespace platform

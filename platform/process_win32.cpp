// SPDX-License-Identifier: GPL-3.0-or-later
// A process is known by its id and its creation time (GetProcessTimes, a
// FILETIME as one 64-bit number), which a later process with the same id
// does not share.

#include "process.h"

#include "win32.h"

namespace platform {

namespace {

bool creationTime(HANDLE _hProcess, std::uint64_t& _iStart)
{
    FILETIME cCreation, cExit, cKernel, cUser;
    if (!GetProcessTimes(_hProcess, &cCreation, &cExit, &cKernel, &cUser))
        return false;
    _iStart = (static_cast<std::uint64_t>(cCreation.dwHighDateTime) << 32) | cCreation.dwLowDateTime;
    return true;
}

} // namespace

ProcessIdentity currentProcess()
{
    ProcessIdentity cProcess;
    cProcess.id = GetCurrentProcessId();
    std::uint64_t iStart = 0;
    if (creationTime(GetCurrentProcess(), iStart))
        cProcess.start = iStart;
    return cProcess;
}

ProcessState processState(const ProcessIdentity& _cProcess)
{
    if (_cProcess.id == 0 || _cProcess.id > 0xFFFFFFFFull)
        return ProcessState::Unknown;
    HANDLE hProcess =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(_cProcess.id));
    if (!hProcess) {
        // No process has that id; any other failure (access denied) says
        // that one exists.
        return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::Gone : ProcessState::Unknown;
    }
    ProcessState eState = ProcessState::Running;
    // A process that has ended lives on as long as someone holds a handle.
    if (WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0) {
        eState = ProcessState::Gone;
    } else {
        std::uint64_t iStart = 0;
        if (_cProcess.start != 0 && creationTime(hProcess, iStart) && iStart != _cProcess.start)
            eState = ProcessState::Gone;
    }
    CloseHandle(hProcess);
    return eState;
}

} // namespace platform

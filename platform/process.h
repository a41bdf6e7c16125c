// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which processes still run: a process that marks something in a shared file
// records who it is, so that a reader can tell a mark left behind by a process
// that was killed. Free of Qt, like the rest of the native layer.

#include <cstdint>

namespace platform {

// A process as the system names it: its id, and the moment it began, which
// tells it apart from a later process that was given the same id. The start
// is in the system's own unit (clock ticks since boot on Linux, a FILETIME on
// Windows); 0 means unknown.
struct ProcessIdentity
{
    std::uint64_t id = 0;
    std::uint64_t start = 0;
};

enum class ProcessState
{
    Running, // the process runs (and, when its start is known, began then)
    Gone,    // no such process: it has ended, or its id belongs to another one now
    Unknown, // the system would not tell
};

// This process.
ProcessIdentity currentProcess();

// Whether _cProcess still runs. A start of 0 is not compared.
ProcessState processState(const ProcessIdentity& _cProcess);

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int openRegularFile(const char* _pPath)
{
    // Looked at first, so that no device is ever opened (an open can have
    // effects of its own); O_NONBLOCK in case a FIFO has taken the file's
    // place since, and the descriptor checked once more.
    struct stat cStat;
    if (::stat(_pPath, &cStat) != 0 || !S_ISREG(cStat.st_mode))
        return -1;
    const int iFile = ::open(_pPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (iFile < 0)
        return -1;
    if (::fstat(iFile, &cStat) != 0 || !S_ISREG(cStat.st_mode)) {
        ::close(iFile);
        return -1;
    }
    // Reads of a regular file never wait anyway; back to plain blocking I/O.
    const int iFlags = ::fcntl(iFile, F_GETFL);
    if (iFlags >= 0)
        ::fcntl(iFile, F_SETFL, iFlags & ~O_NONBLOCK);
    return iFile;
}

SameFile sameFile(const char* _pA, const char* _pB)
{
    struct stat cA, cB;
    if (::stat(_pA, &cA) != 0 || ::stat(_pB, &cB) != 0)
        return SameFile::Unknown;
    return cA.st_dev == cB.st_dev && cA.st_ino == cB.st_ino ? SameFile::Yes : SameFile::No;
}

bool isInstallFolder(const char* _pDir)
{
    return ::access(_pDir, W_OK) != 0;
}

} // namespace platform

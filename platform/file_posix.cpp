// SPDX-License-Identifier: GPL-3.0-or-later
#include "file.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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

namespace {

// Whether _sDir (a canonical path) is where programs are installed: below
// the system's own trees, or a prefix's bin, sbin or games folder or a
// folder under its libexec (also ~/.local/bin, or a package unpacked
// elsewhere). Root can write all of these, so ownership alone cannot tell.
bool isProgramPlace(const std::string& _sDir)
{
    for (const char* pTree :
         {"/usr", "/opt", "/bin", "/sbin", "/lib", "/lib64", "/snap", "/nix/store", "/app"}) {
        const std::size_t n = std::strlen(pTree);
        if (_sDir.compare(0, n, pTree) == 0 && (_sDir.size() == n || _sDir[n] == '/'))
            return true;
    }
    const std::size_t iSlash = _sDir.rfind('/');
    const std::string sName = iSlash == std::string::npos ? _sDir : _sDir.substr(iSlash + 1);
    if (sName == "bin" || sName == "sbin" || sName == "games")
        return true;
    return (_sDir + '/').find("/libexec/") != std::string::npos;
}

} // namespace

bool isInstallFolder(const char* _pDir)
{
    // A folder this user cannot write, or one that is not his own (root
    // running a copy in a user's Downloads must not write that user's
    // settings), is never a portable copy's.
    struct stat cStat;
    if (::access(_pDir, W_OK) != 0 || ::stat(_pDir, &cStat) != 0 || cStat.st_uid != ::geteuid())
        return true;
    char aCanonical[PATH_MAX];
    if (!::realpath(_pDir, aCanonical))
        return true;
    return isProgramPlace(aCanonical);
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // settings), is never a portable copy's; nor is one every user may
    // write, where anyone could plant a link in the settings file's place.
    struct stat cStat;
    if (::access(_pDir, W_OK) != 0 || ::stat(_pDir, &cStat) != 0 || cStat.st_uid != ::geteuid() ||
        (cStat.st_mode & S_IWOTH) != 0)
        return true;
    char aCanonical[PATH_MAX];
    if (!::realpath(_pDir, aCanonical))
        return true;
    return isProgramPlace(aCanonical);
}

namespace {

std::string folderOf(const std::string& _sPath)
{
    const std::size_t iSlash = _sPath.rfind('/');
    if (iSlash == std::string::npos)
        return ".";
    return iSlash == 0 ? "/" : _sPath.substr(0, iSlash);
}

void say(std::string* _pReason, const std::string& _sText)
{
    if (_pReason)
        *_pReason = _sText;
}

// A folder, links followed, that belongs to this user; a link to it must be
// his too (a link another user made could lead anywhere root may write).
bool isOwnDirectory(const char* _pDir)
{
    struct stat cLink, cDir;
    if (::lstat(_pDir, &cLink) != 0 || ::stat(_pDir, &cDir) != 0)
        return false;
    return S_ISDIR(cDir.st_mode) && cDir.st_uid == ::geteuid() && cLink.st_uid == ::geteuid();
}

// A folder of this user's own (a link to it his too) that no other user may
// write: where a file named by its path, as the render tool's, is replaced.
bool isOwnFolder(const char* _pDir, std::string* _pReason)
{
    struct stat cDir;
    if (::stat(_pDir, &cDir) != 0 || !S_ISDIR(cDir.st_mode)) {
        say(_pReason, std::string("there is no folder ") + _pDir);
        return false;
    }
    if (!isOwnDirectory(_pDir)) {
        say(_pReason, std::string("the folder ") + _pDir + " belongs to another user");
        return false;
    }
    if (cDir.st_mode & S_IWOTH) {
        say(_pReason, std::string("the folder ") + _pDir + " may be written by every user");
        return false;
    }
    return true;
}

} // namespace

bool writableTarget(const char* _pPath, std::string* _pTarget, std::string* _pReason)
{
    struct stat cLink;
    if (::lstat(_pPath, &cLink) != 0) {
        if (errno != ENOENT) {
            say(_pReason, std::strerror(errno));
            return false;
        }
        *_pTarget = _pPath;
        return true;
    }
    if (S_ISREG(cLink.st_mode)) {
        if (cLink.st_uid != ::geteuid()) {
            say(_pReason, "it belongs to another user, and is read but never replaced");
            return false;
        }
        *_pTarget = _pPath;
        return true;
    }
    if (!S_ISLNK(cLink.st_mode)) {
        say(_pReason, "it is not a regular file");
        return false;
    }
    if (cLink.st_uid != ::geteuid()) {
        say(_pReason, "it is a link of another user's, and is never written through");
        return false;
    }
    char aReal[PATH_MAX];
    struct stat cFile;
    if (!::realpath(_pPath, aReal) || ::lstat(aReal, &cFile) != 0 || !S_ISREG(cFile.st_mode)) {
        say(_pReason, "it is a link to something that is not a regular file");
        return false;
    }
    if (cFile.st_uid != ::geteuid()) {
        say(_pReason, "it is a link to a file of another user's, and is never written through");
        return false;
    }
    if (!isOwnFolder(folderOf(aReal).c_str(), _pReason))
        return false;
    *_pTarget = aReal;
    return true;
}

CWholeFile::CWholeFile(const char* _pTarget, const char* _pTemp)
    : m_sTarget(_pTarget), m_sTemp(_pTemp), m_iFolder(AT_FDCWD), m_iHandle(-1)
{}

CWholeFile::CWholeFile(const COwnFolder& _cFolder, const char* _pTarget, const char* _pTemp)
    : m_sTarget(_pTarget), m_sTemp(_pTemp), m_iFolder(_cFolder.handle()), m_iHandle(-1)
{}

CWholeFile::~CWholeFile()
{
    if (m_bOpen) {
        ::close(static_cast<int>(m_iHandle));
        ::unlinkat(static_cast<int>(m_iFolder), m_sTemp.c_str(), 0);
    }
}

bool CWholeFile::fail(const std::string& _sWhat, std::string* _pReason)
{
    say(_pReason, _sWhat + ": " + std::strerror(errno));
    if (m_bOpen) {
        ::close(static_cast<int>(m_iHandle));
        ::unlinkat(static_cast<int>(m_iFolder), m_sTemp.c_str(), 0);
        m_bOpen = false;
    }
    return false;
}

bool CWholeFile::begin(std::string* _pReason)
{
    const int iFile = ::openat(static_cast<int>(m_iFolder), m_sTemp.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (iFile < 0)
        return fail("cannot create " + m_sTemp, _pReason);
    m_iHandle = iFile;
    m_bOpen = true;
    // The replaced file's mode, so that a file the user keeps private stays
    // so; never its setuid or setgid bit (a settings file is no program).
    struct stat cOld;
    if (::fstatat(static_cast<int>(m_iFolder), m_sTarget.c_str(), &cOld, 0) == 0 && S_ISREG(cOld.st_mode) &&
        ::fchmod(iFile, cOld.st_mode & 0777) != 0)
        return fail("cannot set the mode", _pReason);
    return true;
}

bool CWholeFile::write(const char* _pData, const std::size_t& _iSize, std::string* _pReason)
{
    std::size_t iDone = 0;
    while (iDone < _iSize) {
        const ssize_t iWritten = ::write(static_cast<int>(m_iHandle), _pData + iDone, _iSize - iDone);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0) {
            if (iWritten == 0)
                errno = ENOSPC;
            return fail("write", _pReason);
        }
        iDone += static_cast<std::size_t>(iWritten);
    }
    return true;
}

bool CWholeFile::commit(std::string* _pReason)
{
    // Full disks and quotas may only tell here.
    if (::fsync(static_cast<int>(m_iHandle)) != 0)
        return fail("fsync", _pReason);
    m_bOpen = false;
    if (::close(static_cast<int>(m_iHandle)) != 0) {
        say(_pReason, std::string("close: ") + std::strerror(errno));
        ::unlinkat(static_cast<int>(m_iFolder), m_sTemp.c_str(), 0);
        return false;
    }
    const int iFolder = static_cast<int>(m_iFolder);
    if (::renameat(iFolder, m_sTemp.c_str(), iFolder, m_sTarget.c_str()) != 0) {
        say(_pReason, std::string("rename: ") + std::strerror(errno));
        ::unlinkat(iFolder, m_sTemp.c_str(), 0);
        return false;
    }
    // The new name on the disk too; a folder that cannot be synced loses
    // nothing that was there before.
    if (iFolder != AT_FDCWD) {
        ::fsync(iFolder);
        return true;
    }
    const int iByPath = ::open(folderOf(m_sTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iByPath >= 0) {
        ::fsync(iByPath);
        ::close(iByPath);
    }
    return true;
}

std::string configHome()
{
    // Walked as a write would walk them: a folder that only looks like the
    // user's through a link of another's, or a path through "..", is not his.
    std::string sWhy;
    const char* pConfig = std::getenv("XDG_CONFIG_HOME");
    COwnFolder cConfig;
    if (pConfig && cConfig.open(pConfig, COwnFolder::EMissing::Nearest, &sWhy))
        return pConfig;
    // "/" is no one's home: daemons started by init scripts run with it.
    const char* pHome = std::getenv("HOME");
    COwnFolder cHome;
    if (pHome && std::strcmp(pHome, "/") != 0 && cHome.open(pHome, COwnFolder::EMissing::Fail, &sWhy))
        return std::string(pHome) + "/.config";
    std::vector<char> vBuffer(16384);
    struct passwd cEntry;
    struct passwd* pEntry = nullptr;
    if (::getpwuid_r(::geteuid(), &cEntry, vBuffer.data(), vBuffer.size(), &pEntry) == 0 && pEntry &&
        pEntry->pw_dir && pEntry->pw_dir[0] == '/')
        return std::string(std::strcmp(pEntry->pw_dir, "/") == 0 ? "" : pEntry->pw_dir) + "/.config";
    return std::string();
}

} // namespace platform

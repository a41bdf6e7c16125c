// SPDX-License-Identifier: GPL-3.0-or-later
#include "ownfolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {

// As the kernel's own limit of links in one path.
constexpr int MaxLinks = 40;

// Opens a folder one name at a time and keeps the descriptor, so that later checks and file
// operations start from the folder itself and not from its path. open() lets walk() move a
// descriptor down the path, has isOwn() judge where it ended, and only then stores it in the
// object. The other methods work relative to that descriptor and need an open folder, except
// isSame(), which checks for one. writableTarget() uses the same helpers to follow links from a
// file's name to the file itself. Refusals pass through say(), which lets a caller do without the
// reason.
void say(std::string* _pReason, const std::string& _sText)
{
    if (_pReason)
        *_pReason = _sText;
}

// A descriptor, closed when it goes or is replaced.
struct CDescriptor
{
    // -1 while nothing is held.
    int m_iFd = -1;
    ~CDescriptor() { reset(-1); }
    // Takes ownership of _iFd and closes the one held before, so it must not be given the
    // descriptor it already holds.
    void reset(const int& _iFd)
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
        m_iFd = _iFd;
    }
    // Hands the descriptor to the caller, who must close it; the destructor then finds -1 and
    // leaves it open.
    int release()
    {
        const int iFd = m_iFd;
        m_iFd = -1;
        return iFd;
    }
};

// The user's own, or root's: nobody else can change what it is.
bool isTrusted(const uid_t& _iOwner)
{
    return _iOwner == ::geteuid() || _iOwner == 0;
}

bool readLink(const int& _iAt, const std::string& _sName, std::string& _sTarget)
{
    std::vector<char> vBuffer(4096);
    const ssize_t iSize = ::readlinkat(_iAt, _sName.c_str(), vBuffer.data(), vBuffer.size());
    // readlinkat cuts a long target short without an error, so a full buffer counts as failure:
    // 4095 bytes is the longest target accepted. The result has no closing zero, hence the
    // assignment by length.
    if (iSize <= 0 || static_cast<std::size_t>(iSize) >= vBuffer.size())
        return false;
    _sTarget.assign(vBuffer.data(), static_cast<std::size_t>(iSize));
    return true;
}

// Walks _sPath one name at a time from the folder _cAt holds (from "/" when
// the path is absolute), _cAt holding each folder on the way in turn. A
// link is followed only when it and the folder it leads to are the user's
// own or root's; its target is walked the same way.
bool walk(CDescriptor& _cAt, const std::string& _sPath, const COwnFolder::EMissing& _eMissing, int& _iLinks,
          std::string* _pReason)
{
    // A relative path, which only a link's target can be here, starts from the folder already
    // held, the one the link lies in.
    if (!_sPath.empty() && _sPath[0] == '/') {
        _cAt.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (_cAt.m_iFd < 0) {
            say(_pReason, std::string("/: ") + std::strerror(errno));
            return false;
        }
    }
    std::size_t iBegin = 0;
    while (iBegin < _sPath.size()) {
        std::size_t iEnd = _sPath.find('/', iBegin);
        if (iEnd == std::string::npos)
            iEnd = _sPath.size();
        const std::string sName = _sPath.substr(iBegin, iEnd - iBegin);
        const std::string sShown = _sPath.substr(0, iEnd);
        iBegin = iEnd + 1;
        // Leading, doubled and trailing slashes give empty names: "/a//b" splits into "", "a", "",
        // "b".
        if (sName.empty() || sName == ".")
            continue;
        if (sName == "..") {
            // The parent of what is open, whatever path led there.
            const int iParent = ::openat(_cAt.m_iFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (iParent < 0) {
                say(_pReason, sShown + ": " + std::strerror(errno));
                return false;
            }
            _cAt.reset(iParent);
            continue;
        }
        // Another turn comes only after a folder was made; every other outcome leaves this loop or
        // the function.
        for (int iTries = 0;; ++iTries) {
            const int iNext =
                ::openat(_cAt.m_iFd, sName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (iNext >= 0) {
                _cAt.reset(iNext);
                break;
            }
            // Kept at once, since the calls below may overwrite errno.
            const int iError = errno;
            struct stat cStat;
            // _cAt still holds the last folder that opened, which is the nearest one.
            if (iError == ENOENT && _eMissing == COwnFolder::EMissing::Nearest)
                return true;
            // A folder made here can be gone again before it is opened, so making it is tried up
            // to three times; after that the missing folder is reported like any other.
            if (iError == ENOENT && _eMissing == COwnFolder::EMissing::Make && iTries < 3) {
                // Stricter than for links: a folder of root's will not do here unless the process
                // runs as root.
                if (::fstat(_cAt.m_iFd, &cStat) != 0 || cStat.st_uid != ::geteuid()) {
                    // For "/home/u/a/b" with "b" missing, iEnd is 11 and iParent 10, so the
                    // message names "/home/u/a"; for "/a" iParent is 1 and it names "/".
                    const std::size_t iParent = iEnd - sName.size();
                    say(_pReason, "nothing is made in " +
                                      (iParent > 1 ? _sPath.substr(0, iParent - 1) : "/") +
                                      ", which is not this user's");
                    return false;
                }
                // EEXIST is no failure: someone else made the name in the meantime, and the next
                // turn judges what it is. The umask narrows the 0777.
                if (::mkdirat(_cAt.m_iFd, sName.c_str(), 0777) != 0 && errno != EEXIST) {
                    say(_pReason, "cannot create the folder " + sShown + ": " + std::strerror(errno));
                    return false;
                }
                // Opened on the next turn, and looked at as any other.
                continue;
            }
            // O_NOFOLLOW together with O_DIRECTORY may report a link as either error, and a plain
            // file gives ENOTDIR too, so the entry itself is asked whether it is a link.
            if ((iError == ELOOP || iError == ENOTDIR) &&
                ::fstatat(_cAt.m_iFd, sName.c_str(), &cStat, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(cStat.st_mode)) {
                if (!isTrusted(cStat.st_uid)) {
                    say(_pReason, "the link " + sShown + " belongs to another user, and is never followed");
                    return false;
                }
                std::string sTarget;
                // The count is shared with the nested walks, so links that lead round in a circle
                // end at the 41st with ELOOP.
                if (++_iLinks > MaxLinks || !readLink(_cAt.m_iFd, sName, sTarget)) {
                    say(_pReason, sShown + ": " + std::strerror(ELOOP));
                    return false;
                }
                // _cAt still holds the link's own folder, from where a relative target must be
                // read. Fail is passed whatever the caller chose, so no folder is made inside a
                // link's target.
                if (!walk(_cAt, sTarget, COwnFolder::EMissing::Fail, _iLinks, _pReason))
                    return false;
                // Looked at after the walk, on the open descriptor, so the answer concerns the
                // very folder the walk goes on from.
                if (::fstat(_cAt.m_iFd, &cStat) != 0 || !isTrusted(cStat.st_uid)) {
                    say(_pReason, "the link " + sShown + " leads to a folder of another user's");
                    return false;
                }
                break;
            }
            say(_pReason,
                iError == ENOENT ? "there is no folder " + sShown : sShown + ": " + std::strerror(iError));
            return false;
        }
    }
    return true;
}

// Whether the open folder is the user's own and no other user may write it.
bool isOwn(const int& _iFd, const std::string& _sShown, std::string* _pReason)
{
    // The descriptor is asked, not the path; _sShown serves the messages alone. Unlike a folder a
    // link leads to on the way, the final folder may not be root's unless the process runs as
    // root.
    struct stat cStat;
    if (::fstat(_iFd, &cStat) != 0 || !S_ISDIR(cStat.st_mode)) {
        say(_pReason, "there is no folder " + _sShown);
        return false;
    }
    if (cStat.st_uid != ::geteuid()) {
        say(_pReason, "the folder " + _sShown + " belongs to another user");
        return false;
    }
    if (cStat.st_mode & S_IWOTH) {
        say(_pReason, "the folder " + _sShown + " may be written by every user");
        return false;
    }
    return true;
}

// Good only within this process, and only while the descriptor stays open.
std::string procPath(const int& _iFd)
{
    return "/proc/self/fd/" + std::to_string(_iFd);
}

} // namespace

COwnFolder::~COwnFolder()
{
    if (m_iHandle >= 0)
        ::close(static_cast<int>(m_iHandle));
}

// Lets go of the folder held before anything is checked, so after a failure the object is closed,
// while path() already gives the new path.
bool COwnFolder::open(const char* _pDir, const EMissing& _eMissing, std::string* _pReason)
{
    if (m_iHandle >= 0)
        ::close(static_cast<int>(m_iHandle));
    m_iHandle = -1;
    m_sPath = _pDir ? _pDir : "";
    if (m_sPath.empty() || m_sPath[0] != '/') {
        say(_pReason, "the folder " + m_sPath + " is not an absolute path");
        return false;
    }
    // A path that goes up again says one thing and may lead to another.
    if (("/" + m_sPath + "/").find("/../") != std::string::npos) {
        // The slashes put round the path let one search find ".." at its end as well: "/a/.."
        // becomes "//a/../". A name such as "..b" passes.
        say(_pReason, "the folder " + m_sPath + " is named through \"..\"");
        return false;
    }
    CDescriptor cAt;
    int iLinks = 0;
    if (!walk(cAt, m_sPath, _eMissing, iLinks, _pReason) || !isOwn(cAt.m_iFd, m_sPath, _pReason))
        return false;
    // Qt reaches what is in the folder through the descriptor's own name.
    struct stat cOpen, cProc;
    // Device and inode together identify a folder. Where /proc is not mounted the stat fails, and
    // the folder is refused here rather than at the first use of reach().
    if (::fstat(cAt.m_iFd, &cOpen) != 0 || ::stat(procPath(cAt.m_iFd).c_str(), &cProc) != 0 ||
        cOpen.st_dev != cProc.st_dev || cOpen.st_ino != cProc.st_ino) {
        say(_pReason, "the folder " + m_sPath + " cannot be reached through /proc/self/fd");
        return false;
    }
    // Every return before this one leaves the descriptor to cAt, which closes it.
    m_iHandle = cAt.release();
    return true;
}

// Compares device and inode, so two different paths to one folder count as the same. A closed
// object equals nothing, not even another closed one.
bool COwnFolder::isSame(const COwnFolder& _cOther) const
{
    struct stat cA, cB;
    return isOpen() && _cOther.isOpen() && ::fstat(static_cast<int>(m_iHandle), &cA) == 0 &&
           ::fstat(static_cast<int>(_cOther.m_iHandle), &cB) == 0 && cA.st_dev == cB.st_dev &&
           cA.st_ino == cB.st_ino;
}

// With descriptor 7 and "a.txt" this gives "/proc/self/fd/7/a.txt"; a null or empty name gives the
// folder itself. The text must not be used after this object is closed or reopened.
std::string COwnFolder::reach(const char* _pName) const
{
    const std::string sFolder = procPath(static_cast<int>(m_iHandle));
    return _pName && *_pName ? sFolder + "/" + _pName : sFolder;
}

// Each turn looks at one name without following it: a regular file ends the search, a link moves
// cAt and sName on to its target. _pFolder and _pTarget are set on success alone and must not be
// null.
bool COwnFolder::writableTarget(const char* _pName, COwnFolder* _pFolder, std::string* _pTarget,
                                std::string* _pReason) const
{
    CDescriptor cAt;
    // A duplicate, because walk() closes what it is given as it moves on, and this folder's own
    // descriptor must stay open.
    cAt.reset(::fcntl(static_cast<int>(m_iHandle), F_DUPFD_CLOEXEC, 0));
    if (cAt.m_iFd < 0) {
        say(_pReason, std::strerror(errno));
        return false;
    }
    std::string sName = _pName;
    std::string sFolder = m_sPath;
    int iLinks = 0;
    for (;;) {
        struct stat cStat;
        if (::fstatat(cAt.m_iFd, sName.c_str(), &cStat, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                say(_pReason, std::strerror(errno));
                return false;
            }
            // A missing file is fine under the name asked for, but not behind a link: a write
            // never creates the target of a dangling link.
            if (iLinks > 0) {
                say(_pReason, "it is a link to something that is not a regular file");
                return false;
            }
            break;
        }
        if (S_ISREG(cStat.st_mode)) {
            if (cStat.st_uid != ::geteuid()) {
                say(_pReason, iLinks > 0
                                  ? "it is a link to a file of another user's, and is never written through"
                                  : "it belongs to another user, and is read but never replaced");
                return false;
            }
            break;
        }
        if (!S_ISLNK(cStat.st_mode)) {
            say(_pReason, iLinks > 0 ? "it is a link to something that is not a regular file"
                                     : "it is not a regular file");
            return false;
        }
        if (cStat.st_uid != ::geteuid()) {
            say(_pReason, "it is a link of another user's, and is never written through");
            return false;
        }
        std::string sTarget;
        if (++iLinks > MaxLinks || !readLink(cAt.m_iFd, sName, sTarget)) {
            say(_pReason, std::strerror(ELOOP));
            return false;
        }
        // "../data/x.txt" splits at 7 into the folder "../data" and the name "x.txt". Without a
        // slash the target lies in the same folder, and cAt stays where it is.
        const std::size_t iSlash = sTarget.rfind('/');
        sName = iSlash == std::string::npos ? sTarget : sTarget.substr(iSlash + 1);
        // A target ending in a slash, "." or ".." can only mean a folder.
        if (sName.empty() || sName == "." || sName == "..") {
            say(_pReason, "it is a link to something that is not a regular file");
            return false;
        }
        if (iSlash != std::string::npos) {
            const std::string sPart = iSlash == 0 ? "/" : sTarget.substr(0, iSlash);
            // Joined as text for messages and path() only; the walk itself goes by the descriptor.
            sFolder = sPart[0] == '/' ? sPart : sFolder + "/" + sPart;
            // Links among the folders are counted afresh for each target, apart from iLinks, which
            // counts the links in the file's own place.
            int iWalked = 0;
            if (!walk(cAt, sPart, EMissing::Fail, iWalked, _pReason))
                return false;
        }
    }
    // The file's folder, when a link led elsewhere, must be as the user's
    // own as the folder of the link.
    if (iLinks > 0 && !isOwn(cAt.m_iFd, sFolder, _pReason))
        return false;
    // Reached only when all checks have passed, so a refusal leaves the caller's folder as it was.
    if (_pFolder->m_iHandle >= 0)
        ::close(static_cast<int>(_pFolder->m_iHandle));
    _pFolder->m_iHandle = cAt.release();
    _pFolder->m_sPath = sFolder;
    *_pTarget = sName;
    return true;
}

bool COwnFolder::takesReplacements(std::string* _pReason) const
{
#ifdef __linux__
    int iFlags = 0;
    // A file system that cannot report these flags makes the call fail, which counts as no
    // objection.
    if (::ioctl(static_cast<int>(m_iHandle), FS_IOC_GETFLAGS, &iFlags) == 0 &&
        (iFlags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
        // What a rename or a removal there would say.
        say(_pReason, "the folder " + m_sPath +
                          ((iFlags & FS_IMMUTABLE_FL) != 0 ? " is immutable" : " is append-only") +
                          ", and the file is only ever replaced whole: " + std::strerror(EPERM));
        return false;
    }
#else
    (void)_pReason;
#endif
    return true;
}

// A link is judged as itself and so refused, not followed. False also when the name does not exist
// or the removal fails.
bool COwnFolder::removeOwnFile(const char* _pName) const
{
    struct stat cStat;
    return ::fstatat(static_cast<int>(m_iHandle), _pName, &cStat, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(cStat.st_mode) && cStat.st_uid == ::geteuid() &&
           ::unlinkat(static_cast<int>(m_iHandle), _pName, 0) == 0;
}

std::string COwnFolder::whyNoNewFile(const char* _pName) const
{
    // O_EXCL makes an existing name fail with its own reason, so the removal below is not reached
    // for a file that was there before.
    const int iFile = ::openat(static_cast<int>(m_iHandle), _pName,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (iFile < 0)
        return std::strerror(errno);
    ::close(iFile);
    ::unlinkat(static_cast<int>(m_iHandle), _pName, 0);
    // Empty means the file could be made this time.
    return std::string();
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ownfolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Files as the system knows them, beyond what Qt tells: an open that can
// never wait (a FIFO's open waits for a writer), whether two names lead to
// one file, and the writes of a file that is ours: never through another
// user's link, never into another user's folder, checked to the disk.
// Paths are UTF-8 (QString::toUtf8()); on POSIX they are used as they are,
// the file names of every current Linux being UTF-8. Free of Qt, like the
// rest of the native layer.

namespace platform {

// Opens _pPath for reading when it is a regular file (links followed), and
// never waits on the way: a FIFO, a device or a folder at the path gives -1,
// as does any failure. The result is a C run-time file descriptor (close()
// or _close()), for QFile::open(int, ...).
int openRegularFile(const char* _pPath);

enum class SameFile
{
    Yes,
    No,
    Unknown, // one of them cannot be looked at (it does not exist, say)
};

// Whether the two paths lead to one existing file: the same device and
// inode on POSIX, the same volume and file index on Windows. Links, hard
// links and other spellings of a path all lead to their file.
SameFile sameFile(const char* _pA, const char* _pB);

// Whether a copy of the program whose executable lies in _pDir is an
// installed copy, which keeps each user's settings in that user's own
// configuration folder instead of beside itself: a folder where the system
// keeps its programs (whoever may write it: root may write /usr/bin), or
// one this user cannot write. On POSIX also one that is not his own or
// that every user may write.
bool isInstallFolder(const char* _pDir);

// The file a write of _pPath replaces, in *_pTarget: the path itself when
// nothing or a regular file is there; a regular file a link leads to when
// the link, that file and its folder are this user's own (POSIX; Windows
// writes through no reparse point). False, with a one-line reason, for
// anything else: a file or link of another user's is read, never replaced.
bool writableTarget(const char* _pPath, std::string* _pTarget, std::string* _pReason);

// A file made whole beside the file it replaces: begin() creates _pTemp new
// (an existing file or link there fails) with the mode of _pTarget (without
// its setuid, setgid and sticky bits), write()
// checks every byte, and commit() flushes it to the disk and only then
// renames it over _pTarget. Each step fails with a one-line reason; until
// commit() succeeds _pTarget is as it was, and a file that is not committed
// is removed.
class CWholeFile
{
public:
    CWholeFile(const char* _pTarget, const char* _pTemp);
    // _pTarget and _pTemp are names in _cFolder, which outlives this.
    CWholeFile(const COwnFolder& _cFolder, const char* _pTarget, const char* _pTemp);
    ~CWholeFile();
    CWholeFile(const CWholeFile&) = delete;
    CWholeFile& operator=(const CWholeFile&) = delete;

    bool begin(std::string* _pReason);
    bool write(const char* _pData, const std::size_t& _iSize, std::string* _pReason);
    bool commit(std::string* _pReason);

private:
    // Closes and removes the file after a failed step.
    bool fail(const std::string& _sWhat, std::string* _pReason);

    std::string m_sTarget;
    std::string m_sTemp;
    std::intptr_t m_iFolder; // the folder's descriptor (POSIX), or none
    std::intptr_t m_iHandle; // a descriptor, or a Windows HANDLE
    bool m_bOpen = false;
};

// This user's configuration folder: $XDG_CONFIG_HOME or $HOME/.config while
// they are his own (or to be made in a folder of his own) as COwnFolder
// walks them, else the home the password database gives him. A path named
// through "..", one through another user's link, and HOME=/ are passed
// over: root with a user's HOME, or with "/" or none, gets root's own.
// Empty on Windows, where Qt's answer holds.
std::string configHome();

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files as the system knows them, beyond what Qt tells: an open that can
// never wait (a FIFO's open waits for a writer), and whether two names lead
// to one file. Paths are UTF-8 (QString::toUtf8()); on POSIX they are used
// as they are, the file names of every current Linux being UTF-8. Free of
// Qt, like the rest of the native layer.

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
// one this user cannot write. On POSIX also one that is not his own.
bool isInstallFolder(const char* _pDir);

} // namespace platform

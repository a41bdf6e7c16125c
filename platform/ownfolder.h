// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A folder of this user's own, decided on by what was opened rather than by
// a path looked at before: on POSIX the folder is opened once, walked from
// "/" one name at a time without following any link but the user's own (or
// root's, which only root can change), and everything after (the lock, the
// working copies, the new file and its rename) is made relative to that
// descriptor, so no link another user swaps later can redirect a write.
// On Windows, which writes through no reparse point, it is the folder's path.
class COwnFolder
{
public:
    // What open() does with a folder on the way that does not exist.
    enum class EMissing
    {
        Fail,
        Make,    // made, each only inside a folder of this user's own
        Nearest, // the nearest folder above it that exists is opened
    };

    COwnFolder() = default;
    ~COwnFolder();
    COwnFolder(const COwnFolder&) = delete;
    COwnFolder& operator=(const COwnFolder&) = delete;

    // Opens _pDir (an absolute path; ".." is never part of one) when it is
    // the user's own folder that no other user may write. False, with a
    // one-line reason, otherwise.
    bool open(const char* _pDir, const EMissing& _eMissing, std::string* _pReason);
    bool isOpen() const { return m_iHandle >= 0; }
    // The path it was opened by, for messages.
    const std::string& path() const { return m_sPath; }
    // Whether both are one folder.
    bool isSame(const COwnFolder& _cOther) const;

    // A path that leads to _pName in this folder, whatever has become of the
    // path it was opened by, for Qt and the C run-time: through
    // /proc/self/fd on Linux.
    std::string reach(const char* _pName) const;

    // The file a write of _pName replaces: _pName itself, in this folder,
    // when nothing or a regular file of the user's own is there; the regular
    // file a link of the user's own leads to when that file and its folder
    // are his own too (POSIX; Windows writes through no reparse point).
    // *_pFolder is opened on the file's folder, *_pName gets its name.
    // False, with a one-line reason, for anything else: a file or link of
    // another user's is read, never replaced.
    bool writableTarget(const char* _pName, COwnFolder* _pFolder, std::string* _pTarget,
                        std::string* _pReason) const;

    // Whether the folder lets a file be replaced: false, with the system's
    // reason, when it is append-only or immutable (chattr +a, +i), where a
    // writer could make files but never rename or remove them.
    bool takesReplacements(std::string* _pReason) const;

    // Removes _pName when it is a regular file (not a link) of this user's.
    bool removeOwnFile(const char* _pName) const;

    // Why a new file _pName cannot be made here, in the system's words: a
    // file is tried for real (and removed should it be made after all).
    std::string whyNoNewFile(const char* _pName) const;

    // The descriptor (POSIX), for the *at calls of the native layer.
    std::intptr_t handle() const { return m_iHandle; }

private:
    std::intptr_t m_iHandle = -1;
    std::string m_sPath;
};

} // namespace platform

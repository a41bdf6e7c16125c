// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no FIFOs in the file system, but device names and folders can
// still stand at a path: only a plain disk file is opened.

#include "file.h"

#include "win32.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <string>
#include <vector>

namespace platform {

namespace {

// Both a failed conversion and an empty path give an empty string, so callers need one test for
// either.
std::wstring widen(const char* _pPath)
{
    // A length of -1 makes the count include the closing null: "a.txt" gives 6. The second call
    // fills all 6 characters, and the resize then drops the null, leaving 5.
    const int iLength = MultiByteToWideChar(CP_UTF8, 0, _pPath, -1, nullptr, 0);
    if (iLength <= 0)
        return std::wstring();
    std::wstring sWide(static_cast<std::size_t>(iLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, _pPath, -1, &sWide[0], iLength);
    sWide.resize(static_cast<std::size_t>(iLength - 1));
    return sWide;
}

// Without FILE_FLAG_OPEN_REPARSE_POINT a link is followed to its target. Full sharing lets the
// look succeed beside other programs' handles and does not hinder them while it lasts.
HANDLE openForQuery(const std::wstring& _sPath, const DWORD& _iAccess)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, to be told apart.
    return CreateFileW(_sPath.c_str(), _iAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

int openRegularFile(const char* _pPath)
{
    const std::wstring sPath = widen(_pPath);
    if (sPath.empty())
        return -1;
    HANDLE hFile = openForQuery(sPath, GENERIC_READ);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION cInfo;
    // The checks are made on the open handle, not on the path, so the file judged is the very one
    // returned, whatever happens to the name meanwhile.
    if (GetFileType(hFile) != FILE_TYPE_DISK || !GetFileInformationByHandle(hFile, &cInfo) ||
        (cInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(hFile);
        return -1;
    }
    // On success the descriptor owns the handle and closing it closes both, so CloseHandle() is
    // called only when the conversion fails. Binary mode keeps line ends as they are on the disk.
    const int iFile = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDONLY | _O_BINARY);
    if (iFile < 0)
        CloseHandle(hFile);
    return iFile;
}

SameFile sameFile(const char* _pA, const char* _pB)
{
    BY_HANDLE_FILE_INFORMATION aInfo[2];
    const char* aPaths[2] = {_pA, _pB};
    for (int i = 0; i < 2; ++i) {
        // Access 0 asks for the file's attributes alone, so two files can be compared even when
        // this user may not read them. A path that cannot be widened fails to open here and ends
        // as Unknown.
        HANDLE hFile = openForQuery(widen(aPaths[i]), 0);
        if (hFile == INVALID_HANDLE_VALUE)
            return SameFile::Unknown;
        const BOOL bOk = GetFileInformationByHandle(hFile, &aInfo[i]);
        CloseHandle(hFile);
        if (!bOk)
            return SameFile::Unknown;
    }
    // A file index is unique only within its volume, so the serial number and both halves of the
    // index must agree.
    return aInfo[0].dwVolumeSerialNumber == aInfo[1].dwVolumeSerialNumber &&
                   aInfo[0].nFileIndexHigh == aInfo[1].nFileIndexHigh &&
                   aInfo[0].nFileIndexLow == aInfo[1].nFileIndexLow
               ? SameFile::Yes
               : SameFile::No;
}

namespace {

// The full path with backslashes and without a trailing one, for comparing.
std::wstring folderPath(const std::wstring& _sPath)
{
    // With no buffer the call returns the size including the null, with one it returns the length
    // without: 8, then 7 for "C:\Temp". A second result that is not smaller than the first means
    // the path grew in between, and the buffer does not hold it.
    const DWORD iLength = GetFullPathNameW(_sPath.c_str(), 0, nullptr, nullptr);
    if (iLength == 0)
        return std::wstring();
    std::wstring sFull(iLength, L'\0');
    const DWORD iWritten = GetFullPathNameW(_sPath.c_str(), iLength, &sFull[0], nullptr);
    if (iWritten == 0 || iWritten >= iLength)
        return std::wstring();
    sFull.resize(iWritten);
    // Screen Saver Settings may start the saver by its short (8.3) name.
    const DWORD iLong = GetLongPathNameW(sFull.c_str(), nullptr, 0);
    // GetLongPathNameW() fails for a path that does not exist; the full path found so far is then
    // kept. Otherwise a name such as C:\PROGRA~1 becomes the long one, which can match a system
    // folder.
    if (iLong > 0) {
        std::wstring sLong(iLong, L'\0');
        const DWORD iLongWritten = GetLongPathNameW(sFull.c_str(), &sLong[0], iLong);
        if (iLongWritten > 0 && iLongWritten < iLong) {
            sLong.resize(iLongWritten);
            sFull = sLong;
        }
    }
    for (wchar_t& c : sFull)
        if (c == L'/')
            c = L'\\';
    // Three characters are the length of a drive root: "C:\Temp\" loses its last backslash, while
    // "C:\" keeps it, since "C:" alone would mean that drive's current folder.
    while (sFull.size() > 3 && sFull.back() == L'\\')
        sFull.pop_back();
    return sFull;
}

// Whether _sPath is _sRoot or lies inside it (case does not matter).
bool isWithin(const std::wstring& _sPath, const std::wstring& _sRoot)
{
    // folderPath() gives an empty string when it fails, and such a root must match nothing. The
    // size test keeps the comparison below inside _sPath.
    if (_sRoot.empty() || _sPath.size() < _sRoot.size())
        return false;
    const int iRoot = static_cast<int>(_sRoot.size());
    // The prefix must end where a folder name ends. For the root "C:\Windows", 10 characters long,
    // "C:\Windows\System32" has a backslash at index 10 and is inside; "C:\WindowsOld" has an O
    // there and is not.
    return CompareStringOrdinal(_sPath.c_str(), iRoot, _sRoot.c_str(), iRoot, TRUE) == CSTR_EQUAL &&
           (_sPath.size() == _sRoot.size() || _sPath[_sRoot.size()] == L'\\');
}

// The folders where Windows keeps itself and its programs. Asked each time:
// a screen saver asks once per process.
std::vector<std::wstring> systemFolders()
{
    // The same folder may be listed more than once, or as an empty string when folderPath() fails.
    // Neither matters, as one match is enough and isWithin() refuses an empty root.
    std::vector<std::wstring> vFolders;
    wchar_t aPath[MAX_PATH];
    // These calls return 0 on failure and the size they need when the buffer is too small, so only
    // a length between the two means that aPath is filled.
    if (const UINT iLength = GetWindowsDirectoryW(aPath, MAX_PATH); iLength > 0 && iLength < MAX_PATH)
        vFolders.push_back(folderPath(aPath));
    if (const UINT iLength = GetSystemDirectoryW(aPath, MAX_PATH); iLength > 0 && iLength < MAX_PATH)
        vFolders.push_back(folderPath(aPath));
    if (const UINT iLength = GetSystemWow64DirectoryW(aPath, MAX_PATH); iLength > 0 && iLength < MAX_PATH)
        vFolders.push_back(folderPath(aPath));
    for (const KNOWNFOLDERID& cId :
         {FOLDERID_Windows, FOLDERID_System, FOLDERID_SystemX86, FOLDERID_ProgramFiles,
          FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64}) {
        PWSTR pPath = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(cId, 0, nullptr, &pPath)))
            vFolders.push_back(folderPath(pPath));
        // The buffer is to be freed whether or not the call succeeded; freeing null does nothing.
        CoTaskMemFree(pPath);
    }
    return vFolders;
}

// Creates and deletes a file of a name no one else uses: the only sure way
// to know whether this user may write here. Attributes and the C run-time's
// access() look at the read-only flag, which Windows ignores for folders,
// and not at the folder's access list.
bool canCreateFileIn(const std::wstring& _sFolder)
{
    static LONG s_iCount = 0;
    // _sFolder must not be empty, as back() is called on it; isInstallFolder() returns before
    // that. A drive root already ends with a backslash and gets no second one.
    const std::wstring sPrefix = _sFolder + (_sFolder.back() == L'\\' ? L"" : L"\\") + L"Quelmar-write-test-";
    for (int iTry = 0; iTry < 8; ++iTry) {
        // The process id keeps processes apart, and the interlocked counter keeps threads and
        // repeated tries apart.
        const std::wstring sName = sPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(GetTickCount64()) + L"-" +
                                   std::to_wstring(InterlockedIncrement(&s_iCount)) + L".tmp";
        // Deleted when closed, also when the process dies first.
        HANDLE hFile = CreateFileW(
            sName.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (hFile != INVALID_HANDLE_VALUE) {
            CloseHandle(hFile);
            return true;
        }
        // Only a name already taken is worth another try. Any other error, such as denied access,
        // means that the folder cannot be written, and so do eight clashes in a row.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

} // namespace

bool isInstallFolder(const char* _pDir)
{
    const std::wstring sDir = folderPath(widen(_pDir));
    // A folder that cannot be resolved counts as an installed one, so settings are not kept beside
    // a program whose place is unknown.
    if (sDir.empty())
        return true;
    // Also where this user could write (an administrator, or Wine, where
    // everyone may write to System32): settings kept there would be shared
    // by every user and left behind by the uninstaller.
    for (const std::wstring& sFolder : systemFolders())
        if (isWithin(sDir, sFolder))
            return true;
    // Asked last, so that the test file is never created inside a system folder.
    return !canCreateFileIn(sDir);
}

namespace {

void say(std::string* _pReason, const std::string& _sText)
{
    if (_pReason)
        *_pReason = _sText;
}

// To be called before any other system call, which could overwrite the error number.
std::string lastError(const char* _pWhat)
{
    return std::string(_pWhat) + ": error " + std::to_string(GetLastError());
}

} // namespace

bool writableTarget(const char* _pPath, std::string* _pTarget, std::string* _pReason)
{
    // The attributes are those of the name itself, not of what a link leads to. A link to a folder
    // can carry both flags, so the reparse point is tested first and gets its own message.
    const DWORD iAttributes = GetFileAttributesW(widen(_pPath).c_str());
    if (iAttributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD iError = GetLastError();
        // A missing file is fine, since the write will create it. A missing folder also passes
        // here and shows up later, when begin() cannot create the temporary file.
        if (iError != ERROR_FILE_NOT_FOUND && iError != ERROR_PATH_NOT_FOUND) {
            say(_pReason, "it cannot be looked at: error " + std::to_string(iError));
            return false;
        }
    } else if ((iAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        say(_pReason, "it is a link (a reparse point), and is never written through");
        return false;
    } else if ((iAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        say(_pReason, "it is not a regular file");
        return false;
    }
    *_pTarget = _pPath;
    return true;
}

namespace {

bool isOwnFolder(const char* _pDir, std::string* _pReason)
{
    const DWORD iAttributes = GetFileAttributesW(widen(_pDir).c_str());
    // A file standing at the path gets the same message as nothing at all.
    if (iAttributes == INVALID_FILE_ATTRIBUTES || (iAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        say(_pReason, std::string("there is no folder ") + _pDir);
        return false;
    }
    if ((iAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        say(_pReason, std::string("the folder ") + _pDir + " is a link (a reparse point)");
        return false;
    }
    return true;
}

bool makeOwnFolder(const char* _pDir, std::string* _pReason)
{
    std::wstring sDir = widen(_pDir);
    for (wchar_t& c : sDir)
        if (c == L'/')
            c = L'\\';
    // Each parent in turn; a drive or share root is never made.
    for (std::size_t iSlash = sDir.find(L'\\', 3);; iSlash = sDir.find(L'\\', iSlash + 1)) {
        // In the last round iSlash is npos and the part is the whole path. "C:/a/b" is searched
        // from index 3, past the root: first "C:\a" is made, then "C:\a\b".
        const std::wstring sPart = sDir.substr(0, iSlash);
        // Failures on parents are passed over, because an existing parent may refuse the call for
        // other reasons than being there. If one is really missing, the last folder fails too and
        // is reported.
        if (!sPart.empty() && !CreateDirectoryW(sPart.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS && iSlash == std::wstring::npos) {
            say(_pReason, lastError((std::string("cannot create the folder ") + _pDir).c_str()));
            return false;
        }
        if (iSlash == std::wstring::npos)
            break;
    }
    // ERROR_ALREADY_EXISTS is also what a plain file at the path gives, so the result is looked at
    // once more.
    return isOwnFolder(_pDir, _pReason);
}

} // namespace

CWholeFile::CWholeFile(const char* _pTarget, const char* _pTemp)
    : m_sTarget(_pTarget), m_sTemp(_pTemp), m_iFolder(-1),
      m_iHandle(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))
{}

// The names are joined to full paths here and copied, so the steps below work by path alone and
// m_iFolder stays at -1.
CWholeFile::CWholeFile(const COwnFolder& _cFolder, const char* _pTarget, const char* _pTemp)
    : CWholeFile((_cFolder.path() + '/' + _pTarget).c_str(), (_cFolder.path() + '/' + _pTemp).c_str())
{}

// m_bOpen is set only between a successful begin() and the end of commit() or fail(), so a
// committed file is not touched. The handle shares nothing, so it must be closed before the file
// can be deleted.
CWholeFile::~CWholeFile()
{
    if (m_bOpen) {
        CloseHandle(reinterpret_cast<HANDLE>(m_iHandle));
        DeleteFileW(widen(m_sTemp.c_str()).c_str());
    }
}

bool CWholeFile::fail(const std::string& _sWhat, std::string* _pReason)
{
    // The reason is taken first, as closing and deleting may change the last error.
    say(_pReason, lastError(_sWhat.c_str()));
    if (m_bOpen) {
        CloseHandle(reinterpret_cast<HANDLE>(m_iHandle));
        DeleteFileW(widen(m_sTemp.c_str()).c_str());
        m_bOpen = false;
    }
    return false;
}

bool CWholeFile::begin(std::string* _pReason)
{
    HANDLE hFile = CreateFileW(widen(m_sTemp.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // m_bOpen is still false here, so fail() only reports: a file that already had the temporary
    // name is not ours to delete.
    if (hFile == INVALID_HANDLE_VALUE)
        return fail("cannot create " + m_sTemp, _pReason);
    m_iHandle = reinterpret_cast<std::intptr_t>(hFile);
    m_bOpen = true;
    return true;
}

bool CWholeFile::write(const char* _pData, const std::size_t& _iSize, std::string* _pReason)
{
    std::size_t iDone = 0;
    while (iDone < _iSize) {
        // WriteFile() counts in 32 bits, while _iSize may be larger, so at most 1 MiB goes out per
        // call: 2.5 MiB takes three calls when each writes all it is given. A call that writes
        // nothing is a failure, or the loop would never end.
        const DWORD iChunk = static_cast<DWORD>(std::min<std::size_t>(_iSize - iDone, 1u << 20));
        DWORD iWritten = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(m_iHandle), _pData + iDone, iChunk, &iWritten, nullptr) ||
            iWritten == 0)
            return fail("write", _pReason);
        iDone += iWritten;
    }
    return true;
}

bool CWholeFile::commit(std::string* _pReason)
{
    // Flushed before the rename, so that the target's name does not come to stand for data that
    // has not reached the disk.
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(m_iHandle)))
        return fail("flush", _pReason);
    // From here on the destructor must not close the handle again, so each later failure deletes
    // the temporary file itself instead of going through fail().
    m_bOpen = false;
    const std::wstring sTemp = widen(m_sTemp.c_str());
    // The rename needs the file closed, since the handle was opened without sharing.
    if (!CloseHandle(reinterpret_cast<HANDLE>(m_iHandle))) {
        say(_pReason, lastError("close"));
        DeleteFileW(sTemp.c_str());
        return false;
    }
    if (!MoveFileExW(sTemp.c_str(), widen(m_sTarget.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        say(_pReason, lastError("rename"));
        DeleteFileW(sTemp.c_str());
        return false;
    }
    return true;
}

// Windows writes through no reparse point: the folder is its path, looked
// at as the path-based checks above look at it.

COwnFolder::~COwnFolder() = default;

bool COwnFolder::open(const char* _pDir, const EMissing& _eMissing, std::string* _pReason)
{
    // Reset first, so that an object used again and failing does not stay open. No system handle
    // is held: 0 merely marks success, and the destructor has nothing to close.
    m_iHandle = -1;
    m_sPath = _pDir ? _pDir : "";
    // Only Make creates what is missing; with any other mode the folder must already be there. A
    // null path has become an empty one and fails in either case.
    const bool bOpen = _eMissing == EMissing::Make ? makeOwnFolder(m_sPath.c_str(), _pReason)
                                                   : isOwnFolder(m_sPath.c_str(), _pReason);
    if (bOpen)
        m_iHandle = 0;
    return bOpen;
}

bool COwnFolder::isSame(const COwnFolder& _cOther) const
{
    // A folder that is not open equals none, not even itself, and an Unknown answer counts as
    // different.
    return isOpen() && _cOther.isOpen() &&
           sameFile(m_sPath.c_str(), _cOther.m_sPath.c_str()) == SameFile::Yes;
}

std::string COwnFolder::reach(const char* _pName) const
{
    return _pName && *_pName ? m_sPath + '/' + _pName : m_sPath;
}

bool COwnFolder::writableTarget(const char* _pName, COwnFolder* _pFolder, std::string* _pTarget,
                                std::string* _pReason) const
{
    std::string sTarget;
    // The qualified name is needed, as this member hides the free function. sTarget can be
    // dropped: no link is followed, so on success it is the path passed in, and the folder and
    // name stay the caller's.
    if (!platform::writableTarget(reach(_pName).c_str(), &sTarget, _pReason))
        return false;
    _pFolder->m_sPath = m_sPath;
    _pFolder->m_iHandle = m_iHandle;
    *_pTarget = _pName;
    return true;
}

bool COwnFolder::takesReplacements(std::string*) const
{
    return true;
}

bool COwnFolder::removeOwnFile(const char* _pName) const
{
    const std::wstring sPath = widen(reach(_pName).c_str());
    const DWORD iAttributes = GetFileAttributesW(sPath.c_str());
    // A missing file, a folder and a link all give false and are left alone; true means that the
    // file has been deleted.
    return iAttributes != INVALID_FILE_ATTRIBUTES &&
           (iAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           DeleteFileW(sPath.c_str());
}

std::string COwnFolder::whyNoNewFile(const char* _pName) const
{
    const std::wstring sPath = widen(reach(_pName).c_str());
    // Actually creating the file is the test. CREATE_NEW fails on an existing one and leaves it as
    // it is, so the deletion below can only follow a creation made here. An empty result means
    // that a new file is possible.
    HANDLE hFile = CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return "error " + std::to_string(GetLastError());
    CloseHandle(hFile);
    DeleteFileW(sPath.c_str());
    return std::string();
}

std::string configHome()
{
    return std::string();
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no FIFOs in the file system, but device names and folders can
// still stand at a path: only a plain disk file is opened.

#include "file.h"

#include "win32.h"

#include <fcntl.h>
#include <io.h>
#include <string>

namespace platform {

namespace {

std::wstring widen(const char* _pPath)
{
    const int iLength = MultiByteToWideChar(CP_UTF8, 0, _pPath, -1, nullptr, 0);
    if (iLength <= 0)
        return std::wstring();
    std::wstring sWide(static_cast<std::size_t>(iLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, _pPath, -1, &sWide[0], iLength);
    sWide.resize(static_cast<std::size_t>(iLength - 1));
    return sWide;
}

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
    if (GetFileType(hFile) != FILE_TYPE_DISK || !GetFileInformationByHandle(hFile, &cInfo) ||
        (cInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(hFile);
        return -1;
    }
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
        HANDLE hFile = openForQuery(widen(aPaths[i]), 0);
        if (hFile == INVALID_HANDLE_VALUE)
            return SameFile::Unknown;
        const BOOL bOk = GetFileInformationByHandle(hFile, &aInfo[i]);
        CloseHandle(hFile);
        if (!bOk)
            return SameFile::Unknown;
    }
    return aInfo[0].dwVolumeSerialNumber == aInfo[1].dwVolumeSerialNumber &&
                   aInfo[0].nFileIndexHigh == aInfo[1].nFileIndexHigh &&
                   aInfo[0].nFileIndexLow == aInfo[1].nFileIndexLow
               ? SameFile::Yes
               : SameFile::No;
}

bool isInstallFolder(const char* _pDir)
{
    return _waccess(widen(_pDir).c_str(), 2) != 0;
}

} // namespace platform

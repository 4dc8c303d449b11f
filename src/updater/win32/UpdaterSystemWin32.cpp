/*
 * Windows side of the updater's system calls: waiting on the old process through its handle,
 * moving the new program over the old one, deleting files, comparing two paths and starting the
 * program through the shell. sameFile first compares normalised full paths without regard to case,
 * and opens both files to compare volume and file index only when those paths differ.
 */
#include "../UpdaterSystem.h"
#include <windows.h>
#include <shellapi.h>

namespace updater
{
void waitForProcessEnd(unsigned long processId)
{
    // Asks only for the right to wait; when the process is gone or cannot be opened the handle is
    // null, and the function returns at once.
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId))
    {
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
}

bool moveOver(const NativeString& from, const NativeString& to)
{
    // COPY_ALLOWED lets the move cross volumes as a copy and a delete; WRITE_THROUGH makes it
    // return only once the move is on disk.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void deleteFile(const NativeString& path)
{
    DeleteFileW(path.c_str());
}

namespace
{
NativeString fullPath(const NativeString& path)
{
    wchar_t buffer[32768];
    const DWORD length = GetFullPathNameW(path.c_str(), 32768, buffer, nullptr);
    return length > 0 && length < 32768 ? NativeString(buffer, length) : path;
}

bool identity(const NativeString& path, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(file, &info) != FALSE;
    CloseHandle(file);
    return known;
}
}

bool sameFile(const NativeString& a, const NativeString& b)
{
    if (CompareStringOrdinal(fullPath(a).c_str(), -1, fullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL)
        return true;
    // Short names, links and different spellings of one file.
    BY_HANDLE_FILE_INFORMATION first {}, second {};
    return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

void sleepMilliseconds(int milliseconds)
{
    Sleep((DWORD) milliseconds);
}

void startProgram(const NativeString& path)
{
    ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
}

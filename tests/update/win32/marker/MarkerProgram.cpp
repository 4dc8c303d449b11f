// Stands in for the main program in the updater's tests. Without arguments it appends its
// own file size to "marker.txt" beside it (so an old and a new copy can be told apart);
// with "--sleep N" it only waits N milliseconds, as a program slow to end.
#include <windows.h>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"--sleep")
    {
        Sleep((DWORD) _wtoi(argv[2]));
        return 0;
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    WIN32_FILE_ATTRIBUTE_DATA info {};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &info))
        return 1;
    std::wstring marker(path);
    marker = marker.substr(0, marker.find_last_of(L'\\') + 1) + L"marker.txt";
    HANDLE file = CreateFileW(marker.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const std::string line = std::to_string(info.nFileSizeLow) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), (DWORD) line.size(), &written, nullptr);
    CloseHandle(file);
    return 0;
}

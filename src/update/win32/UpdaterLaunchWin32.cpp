#include "update/UpdaterLaunch.h"
#include <windows.h>
#include <shellapi.h>

namespace polyglade::detail
{
int currentProcessId()
{
    return (int) GetCurrentProcessId();
}

bool startUpdaterProcess(const juce::File& updater, const juce::StringArray& arguments)
{
    const auto file = updater.getFullPathName();
    const auto parameters = joinQuoted(arguments);
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = nullptr;
    info.lpVerb = L"open";
    info.lpFile = file.toWideCharPointer();
    info.lpParameters = parameters.toWideCharPointer();
    info.lpDirectory = nullptr;
    info.nShow = SW_HIDE;
    return ShellExecuteExW(&info) != FALSE;
}

bool canReplaceExecutable(const juce::File&)
{
    // The updater runs with the user's rights; where it cannot replace the program, the
    // next start reports the update as not taken effect.
    return true;
}
}

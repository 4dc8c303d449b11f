#include "capture/win32/PickhookLibrary.h"

namespace polyglade
{
namespace
{
template <typename Function>
Function bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}

bool PickhookLibrary::load(const juce::File& file)
{
    unload();
    module = LoadLibraryExW(file.getFullPathName().toWideCharPointer(), nullptr, LOAD_IGNORE_CODE_AUTHZ_LEVEL);
    if (module == nullptr)
        return false;
    setHwndFunction = bind<SetHwndFunction>(module, "SetHwnd");
    setCopyImportantFunction = bind<SetClipboardCopyImportantFunction>(module, "SetClipboardCopyImportant");
    isHookAliveFunction = bind<IsHookAliveFunction>(module, "IsHookAlive");
    getMessageProc = bind<HOOKPROC>(module, "GetMessageProc");
    if (setHwndFunction == nullptr || setCopyImportantFunction == nullptr || isHookAliveFunction == nullptr
        || getMessageProc == nullptr)
    {
        unload();
        return false;
    }
    return true;
}

void PickhookLibrary::unload()
{
    removeHook();
    setHwndFunction = nullptr;
    setCopyImportantFunction = nullptr;
    isHookAliveFunction = nullptr;
    getMessageProc = nullptr;
    if (module != nullptr)
        FreeLibrary(module);
    module = nullptr;
}

void PickhookLibrary::setHwnd(HWND notificationWindow, const juce::File& cursorFile)
{
    if (setHwndFunction != nullptr)
        setHwndFunction(notificationWindow, cursorFile.getFullPathName().toWideCharPointer());
}

void PickhookLibrary::setClipboardCopyImportant(bool important)
{
    if (setCopyImportantFunction != nullptr)
        setCopyImportantFunction(important ? 1 : 0);
}

bool PickhookLibrary::isHookAlive()
{
    BYTE alive = 0;
    if (isHookAliveFunction != nullptr)
        isHookAliveFunction(&alive);
    return alive != 0;
}

bool PickhookLibrary::installHook()
{
    if (module == nullptr)
        return false;
    if (hook == nullptr)
        hook = SetWindowsHookExW(WH_CALLWNDPROC, getMessageProc, module, 0);
    return hook != nullptr;
}

void PickhookLibrary::removeHook()
{
    if (hook != nullptr)
        UnhookWindowsHookEx(hook);
    hook = nullptr;
}
}

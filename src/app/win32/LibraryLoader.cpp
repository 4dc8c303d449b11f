/*
 * Windows side of the library loader: it loads a module by path or name, binds its exported
 * functions, frees it, and shows a message box that needs no JUCE window.
 */
#include "app/LibraryLoader.h"
#include <windows.h>

namespace polyglade::detail
{
ModuleHandle platformLoadLibrary(const juce::String& pathOrName)
{
    return (ModuleHandle) LoadLibraryExW(pathOrName.toWideCharPointer(), nullptr, LOAD_IGNORE_CODE_AUTHZ_LEVEL);
}

void* platformBindFunction(ModuleHandle module, const char* name)
{
    return (void*) GetProcAddress((HMODULE) module, name);
}

void platformFreeLibrary(ModuleHandle module)
{
    FreeLibrary((HMODULE) module);
}

void platformShowPlainMessage(const juce::String& message)
{
    // No owner window; MB_SETFOREGROUND brings the box in front.
    MessageBoxW(nullptr, message.toWideCharPointer(), L"Polyglade", MB_SETFOREGROUND);
}
}

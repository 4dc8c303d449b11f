/*
 * Windows side of the startup entry. The per-user Startup folder is found through the shell. A
 * shell link to the target is built through COM and saved there as a .lnk file. createShortcut
 * returns the first failing HRESULT, or S_OK when the link was saved.
 */
#include "settingswindow/StartupShortcut.h"
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace polyglade
{
juce::File startupEntryFile()
{
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_STARTUP, FALSE))
        return {};
    const juce::File folder { juce::String(buffer) };
    if (!folder.isDirectory())
        return {};
    return folder.getChildFile("Polyglade.lnk");
}

long createShortcut(const juce::File& link, const juce::File& target)
{
    wchar_t linkPath[MAX_PATH] = {};
    wchar_t targetPath[MAX_PATH] = {};
    // copyToUTF16 takes its limit in bytes, hence sizeof; paths are cut to the MAX_PATH buffers.
    link.getFullPathName().copyToUTF16((juce::CharPointer_UTF16::CharType*) linkPath, sizeof(linkPath));
    target.getFullPathName().copyToUTF16((juce::CharPointer_UTF16::CharType*) targetPath, sizeof(targetPath));

    IShellLinkW* shellLink = nullptr;
    IPersistFile* file = nullptr;
    // CoCreateInstance needs COM initialised on the calling thread; otherwise its failure code is
    // returned and nothing is written.
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      (void**) &shellLink);
    if (SUCCEEDED(result))
        result = shellLink->SetPath(targetPath);
    if (SUCCEEDED(result))
        result = shellLink->SetDescription(L"Polyglade Google Translate Interface");
    if (SUCCEEDED(result))
        result = shellLink->QueryInterface(IID_IPersistFile, (void**) &file);
    if (SUCCEEDED(result))
        result = file->Save(linkPath, TRUE);

    // Both interfaces are released whether or not a step failed; each pointer stays null if its
    // interface was never obtained.
    if (file != nullptr)
        file->Release();
    if (shellLink != nullptr)
        shellLink->Release();
    return (long) result;
}
}

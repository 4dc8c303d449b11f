/*
 * Checks the start-up shortcut on Windows through the shell's own link object. One test writes a
 * link into a temporary folder and reads back its target and description. The other creates the
 * real entry in the user's Startup folder, checks where it points, removes it, and puts it back if
 * it was there before. Each test keeps COM initialised on its thread through a ComApartment held
 * for its whole body.
 */
#include "settingswindow/StartupShortcut.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

using namespace polyglade;

namespace
{
// Reads a shell link back through the shell's own link object.
bool readLink(const juce::File& link, juce::String& target, juce::String& description)
{
    IShellLinkW* shellLink = nullptr;
    IPersistFile* file = nullptr;
    // The && chain stops at the first failed step, so shellLink or file can still be null here;
    // the releases below check each pointer.
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         (void**) &shellLink))
              && SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, (void**) &file))
              && SUCCEEDED(file->Load(link.getFullPathName().toWideCharPointer(), STGM_READ));
    if (ok)
    {
        wchar_t buffer[MAX_PATH] = {};
        // target is assigned even when GetPath fails; the zeroed buffer then gives an empty
        // string.
        ok = SUCCEEDED(shellLink->GetPath(buffer, MAX_PATH, nullptr, 0));
        target = juce::String(buffer);
        wchar_t text[MAX_PATH] = {};
        // ok keeps the first failure, so the description is read only when the path was.
        ok = ok && SUCCEEDED(shellLink->GetDescription(text, MAX_PATH));
        description = juce::String(text);
    }
    if (file != nullptr)
        file->Release();
    if (shellLink != nullptr)
        shellLink->Release();
    return ok;
}

// Pairs CoInitializeEx with CoUninitialize by scope, so the apartment covers every shell call made
// inside the test.
struct ComApartment
{
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};
}

TEST(StartupShortcut, ShellLinkPointsAtTheTargetWithItsDescription)
{
    ComApartment com;
    test::TemporaryFolder folder;
    const auto link = folder.file("Polyglade.lnk");
    ASSERT_EQ(createShortcut(link, runningExecutable()), 0);
    ASSERT_TRUE(link.existsAsFile());

    juce::String target, description;
    ASSERT_TRUE(readLink(link, target, description));
    EXPECT_TRUE(target.equalsIgnoreCase(runningExecutable().getFullPathName())) << target;
    EXPECT_EQ(description, "Polyglade Google Translate Interface");
}

TEST(StartupShortcut, CreatedInTheStartupFolderAndRemovedAgain)
{
    ComApartment com;
    const auto link = startupEntryFile();
    ASSERT_NE(link, juce::File()) << "the Startup folder exists";
    EXPECT_EQ(link.getFileName(), "Polyglade.lnk");
    // Remembered so the machine's start-up entry is left as the test found it.
    const bool existedBefore = link.existsAsFile();

    setStartupShortcut(true);
    ASSERT_TRUE(link.existsAsFile());
    juce::String target, description;
    ASSERT_TRUE(readLink(link, target, description));
    EXPECT_TRUE(target.equalsIgnoreCase(runningExecutable().getFullPathName())) << target;

    setStartupShortcut(false);
    // exists() rather than existsAsFile(), so nothing at all may remain at that path.
    EXPECT_FALSE(link.exists());
    if (existedBefore)
        setStartupShortcut(true);
}

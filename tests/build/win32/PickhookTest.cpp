/*
 * Loads the hook library in a test fixture and checks it from two sides. Its PE headers are read
 * for export names, the module name and a shared writable section. Its behaviour is checked by
 * calling the exported hook procedure directly with built messages. Hook state lives in the
 * library, so each check reads or arms it through the exports before and after feeding messages.
 */
#include "hooklib/Pickhook.h"
#include <gtest/gtest.h>
#include <string>

// Guards the Windows toolchain: the hook library links as a stand-alone DLL, loads,
// names itself "Pickhook.dll", exports its four functions by their plain names and keeps
// its data in a section that every process mapping it shares.
namespace
{
std::wstring pickhookPath()
{
    std::wstring path;
    // Widens each byte of the build-time path and turns forward slashes into backslashes.
    for (const char* c = POLYGLADE_PICKHOOK_PATH; *c != 0; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

class Pickhook : public testing::Test
{
protected:
    void SetUp() override
    {
        module = LoadLibraryW(pickhookPath().c_str());
        // An ASSERT in SetUp ends the test before its body runs.
        ASSERT_NE(module, nullptr) << "LoadLibraryW failed, error " << GetLastError();
    }

    void TearDown() override
    {
        if (module != nullptr)
            FreeLibrary(module);
    }

    template <typename Function>
    Function bind(const char* name)
    {
        // GetProcAddress gives a generic function pointer, and going through void* converts it to
        // the type asked for. The result is null when the name is not exported.
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    const IMAGE_NT_HEADERS* headers() const
    {
        const auto* base = reinterpret_cast<const BYTE*>(module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        // A loaded module's handle is its base address, and e_lfanew is the offset from there to
        // the NT headers.
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    }

    HMODULE module = nullptr;
};

LRESULT sendThroughHook(HOOKPROC hook, UINT message, LPARAM lParam)
{
    // Fields in CWPSTRUCT order: lParam, wParam, message and window; the hook gets the struct's
    // address with HC_ACTION.
    CWPSTRUCT sent { lParam, 0, message, nullptr };
    return hook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&sent));
}

// A window that counts the copy reports it receives.
int copyReports = 0;

LRESULT CALLBACK countCopyReports(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == polyglade::WM_APP_COPY_SEEN)
        ++copyReports;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createReportWindow()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = countCopyReports;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PickhookTestReports";
    RegisterClassW(&windowClass);
    // HWND_MESSAGE makes a message-only window, which receives messages but is never shown.
    return CreateWindowW(L"PickhookTestReports", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}
}

TEST_F(Pickhook, ExportsItsFourFunctionsByPlainName)
{
    for (const char* name : { "SetHwnd", "SetClipboardCopyImportant", "IsHookAlive", "GetMessageProc" })
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
}

TEST_F(Pickhook, ExportTableNamesTheModulePickhookDll)
{
    const auto& entry = headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(entry.VirtualAddress, 0u);
    const auto* base = reinterpret_cast<const char*>(module);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    EXPECT_STREQ(base + exports->Name, "Pickhook.dll");
    // Exactly four names, so no other function is exported by name.
    EXPECT_EQ(exports->NumberOfNames, 4u);
}

TEST_F(Pickhook, DataSectionIsShared)
{
    const auto* nt = headers();
    const auto* section = IMAGE_FIRST_SECTION(nt);
    bool found = false;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
    {
        // Section names are eight bytes with no required terminator. Comparing seven bytes takes
        // "shared" plus its terminating zero, so a longer name that starts with it does not match.
        if (std::string(reinterpret_cast<const char*>(section->Name), 7) == std::string("shared", 7))
        {
            found = true;
            EXPECT_NE(section->Characteristics & IMAGE_SCN_MEM_SHARED, 0u);
            EXPECT_NE(section->Characteristics & IMAGE_SCN_MEM_WRITE, 0u);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Pickhook, ProbeWithMarkerMarksTheHookAliveOnce)
{
    auto isHookAlive = bind<polyglade::IsHookAliveFunction>("IsHookAlive");
    auto hook = bind<HOOKPROC>("GetMessageProc");
    ASSERT_NE(isHookAlive, nullptr);
    ASSERT_NE(hook, nullptr);

    BYTE alive = 0xFF;
    // A first read drains any state left by earlier calls, since each read resets the flag, as the
    // last two reads show.
    isHookAlive(&alive);

    sendThroughHook(hook, polyglade::WM_APP_HOOK_PROBE, 0x12345);
    isHookAlive(&alive);
    EXPECT_EQ(alive, 0) << "a probe without the marker passes untouched";

    sendThroughHook(hook, polyglade::WM_APP_HOOK_PROBE, polyglade::pickhookMessageMarker);
    isHookAlive(&alive);
    EXPECT_EQ(alive, 1);
    isHookAlive(&alive);
    EXPECT_EQ(alive, 0);
}

TEST_F(Pickhook, ClipboardUpdateIsReportedOnlyOncePerArming)
{
    auto setHwnd = bind<polyglade::SetHwndFunction>("SetHwnd");
    auto setCopyImportant = bind<polyglade::SetClipboardCopyImportantFunction>("SetClipboardCopyImportant");
    auto hook = bind<HOOKPROC>("GetMessageProc");
    ASSERT_TRUE(setHwnd != nullptr && setCopyImportant != nullptr && hook != nullptr);
    HWND reports = createReportWindow();
    ASSERT_NE(reports, nullptr);
    setHwnd(reports, L"C:\\busy.cur");

    struct Case { BYTE armed; int clipboardUpdates; int expectedReports; };
    // Unarmed, one update gives no report. Armed, one update gives one report, and three updates
    // still give only one.
    for (const auto& c : { Case { 0, 1, 0 }, Case { 1, 1, 1 }, Case { 1, 3, 1 } })
    {
        // Reset for each case, because the window procedure counts into this global.
        copyReports = 0;
        setCopyImportant(c.armed);
        for (int i = 0; i < c.clipboardUpdates; ++i)
            sendThroughHook(hook, WM_DRAWCLIPBOARD, 0);
        EXPECT_EQ(copyReports, c.expectedReports) << "armed " << int(c.armed) << ", updates " << c.clipboardUpdates;
    }
    DestroyWindow(reports);
}

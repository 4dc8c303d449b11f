#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <windows.h>
#include <string>

// The tray icon tells the program's own windows from others by their class names, so the
// patched JUCE must register every window under the program's prefixes.
namespace
{
std::wstring classNameOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

BOOL CALLBACK findOwnMessageWindow(HWND window, LPARAM result)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (process == GetCurrentProcessId() && std::wstring(title) == L"POLYGLADEWindow")
    {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}
}

TEST(JuceWindowClass, ComponentWindowsUseTheProgramPrefix)
{
    juce::Component component;
    component.setSize(50, 40);
    component.addToDesktop(0);
    auto window = static_cast<HWND>(component.getWindowHandle());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(classNameOf(window).rfind(L"POLYGLADE_", 0), 0u);
}

TEST(JuceWindowClass, MessageWindowHasItsOwnPrefixAndTitle)
{
    HWND messageWindow = nullptr;
    EnumWindows(findOwnMessageWindow, reinterpret_cast<LPARAM>(&messageWindow));
    ASSERT_NE(messageWindow, nullptr);
    EXPECT_EQ(classNameOf(messageWindow).rfind(L"POLYGLADEcs_", 0), 0u);
}

/*
 * Tests the hook library's window-procedure hook while it runs inside another process. SetUp loads
 * the library, binds its exports and gives it a message-only report window and the busy cursor's
 * path. It then sets the hook for every thread and starts this same binary again as the
 * PickhookPeer.Serve peer, waiting until the peer's two windows exist. Each test sends messages to
 * those windows with SendMessageW, so the hook runs in the peer's thread before the peer's
 * procedure. The results are read from the library's alive mark, from the report window's counter,
 * and from the peer's answers about its class cursor and hit testing.
 */
#include "hooklib/Pickhook.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

// The hook library as the program meets it: installed system-wide by this process, running
// inside another process's window thread, and talking back through its shared section and
// window messages. The other process is this test binary again, started as a peer that
// shows two windows of two classes and answers until it is closed.
namespace
{
// Each class name also serves as its window's title, so startPeer can find each window by both
// with FindWindowW.
constexpr wchar_t peerFirstClass[] = L"PickhookPeerFirst";
constexpr wchar_t peerSecondClass[] = L"PickhookPeerSecond";
// Sent to a peer window: make the thread's current cursor the arrow (wParam 0) or the
// I-beam (1), as a pointer moving over other windows would.
constexpr UINT peerSetCursor = WM_USER + 1;
// Sent to a peer window: answers its class cursor (a class's data is read in its own process).
constexpr UINT peerClassCursor = WM_USER + 2;

// Prefixes Z: and turns each slash into a backslash, widening every char on its own with no
// multibyte decoding; "/a/b.cur" becomes L"Z:\a\b.cur".
std::wstring windowsPath(const char* unixPath)
{
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c != 0; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

std::wstring busyCursorPath()
{
    return windowsPath(POLYGLADE_SOURCE_DIR "/src/resources/images/busy.cur");
}

// Both peer classes share this procedure. Every message it does not handle goes to DefWindowProcW,
// including the WM_NCHITTEST the tests send, so a client point answers HTCLIENT.
LRESULT CALLBACK peerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == peerSetCursor)
    {
        SetCursor(LoadCursorW(nullptr, wParam == 0 ? IDC_ARROW : IDC_IBEAM));
        return 1;
    }
    // The class belongs to the peer, so this call runs in the peer process and returns the cursor
    // handle the class holds at this moment.
    if (message == peerClassCursor)
        return LRESULT(GetClassLongPtrW(window, GCLP_HCURSOR));
    if (message == WM_CLOSE)
    {
        // Ends Serve's GetMessageW loop, which then destroys both windows; closing either window
        // ends the peer.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The class cursor is the given system cursor, which is what the tests compare against. The 50x50
// popup at the origin is never shown.
HWND createPeerWindow(const wchar_t* className, const wchar_t* cursor)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = peerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    windowClass.hCursor = LoadCursorW(nullptr, cursor);
    RegisterClassW(&windowClass);
    return CreateWindowW(className, className, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

// Incremented by reportProc on the test thread; the tests read it as soon as their SendMessageW
// calls return.
int copyReports = 0;
WPARAM lastReportedWindow = 0;

// Counts each copy report and keeps its wParam; every other message goes to DefWindowProcW.
LRESULT CALLBACK reportProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == polyglade::WM_APP_COPY_SEEN)
    {
        ++copyReports;
        lastReportedWindow = wParam;
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class PickhookAcrossProcesses : public testing::Test
{
protected:
    // Each ASSERT here leaves SetUp early and skips the test body, but TearDown still runs, which
    // is why it checks every handle for null. The hook is set before the peer starts, so the
    // peer's thread already has it when the tests send their first message.
    void SetUp() override
    {
        // The macro is a narrow string; + 2 skips its first two characters before the Z: prefix is
        // added.
        module = LoadLibraryW(windowsPath(POLYGLADE_PICKHOOK_PATH + 2).c_str());
        ASSERT_NE(module, nullptr) << "LoadLibraryW failed, error " << GetLastError();
        setHwnd = bind<polyglade::SetHwndFunction>("SetHwnd");
        setCopyImportant = bind<polyglade::SetClipboardCopyImportantFunction>("SetClipboardCopyImportant");
        isHookAlive = bind<polyglade::IsHookAliveFunction>("IsHookAlive");
        ASSERT_TRUE(setHwnd != nullptr && setCopyImportant != nullptr && isHookAlive != nullptr);

        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = reportProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PickhookReports";
        RegisterClassW(&windowClass);
        reports = CreateWindowW(L"PickhookReports", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(reports, nullptr);
        // Hands the library the window that should receive its reports and the busy cursor file;
        // the return value is not checked.
        setHwnd(reports, busyCursorPath().c_str());

        // Thread id 0 together with the module handle makes the hook global, so Windows maps the
        // library into other GUI threads, the peer's included.
        hook = SetWindowsHookExW(WH_CALLWNDPROC, bind<HOOKPROC>("GetMessageProc"), module, 0);
        ASSERT_NE(hook, nullptr);
        startPeer();
    }

    // Runs in this order: the peer is closed and given ten seconds to exit before it is
    // terminated. Only after that are the hook removed and the library freed.
    void TearDown() override
    {
        if (first != nullptr)
            PostMessageW(first, WM_CLOSE, 0, 0);
        if (peer.hProcess != nullptr)
        {
            if (WaitForSingleObject(peer.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(peer.hProcess, 1);
            CloseHandle(peer.hProcess);
            CloseHandle(peer.hThread);
        }
        if (hook != nullptr)
            UnhookWindowsHookEx(hook);
        if (reports != nullptr)
            DestroyWindow(reports);
        if (module != nullptr)
            FreeLibrary(module);
    }

    // The variable is set only around CreateProcessW, so the child inherits it but this process's
    // own Serve stays skipped. The loop polls every 50 ms, up to 300 times (15 s), until both
    // windows are found. The final message makes the arrow the peer thread's current cursor before
    // any test runs.
    void startPeer()
    {
        wchar_t self[MAX_PATH] {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        // CreateProcessW needs a writable command line, which the non-const data() of the string
        // provides.
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=PickhookPeer.Serve";
        SetEnvironmentVariableW(L"POLYGLADE_PICKHOOK_PEER", L"1");
        STARTUPINFOW startup {};
        startup.cb = sizeof(startup);
        const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                            &startup, &peer);
        SetEnvironmentVariableW(L"POLYGLADE_PICKHOOK_PEER", nullptr);
        ASSERT_TRUE(started);
        for (int i = 0; i < 300 && (first == nullptr || second == nullptr); ++i)
        {
            Sleep(50);
            first = FindWindowW(peerFirstClass, peerFirstClass);
            second = FindWindowW(peerSecondClass, peerSecondClass);
        }
        ASSERT_TRUE(first != nullptr && second != nullptr) << "the peer's windows did not appear";
        DWORD peerProcess = 0;
        GetWindowThreadProcessId(first, &peerProcess);
        ASSERT_NE(peerProcess, GetCurrentProcessId());
        SendMessageW(first, peerSetCursor, 0, 0);
    }

    // GetProcAddress yields null for a missing export. SetUp checks the three bound setters after
    // binding them.
    template <typename Function>
    Function bind(const char* name)
    {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    // The tests expect each read to also clear the shared mark, so a first call discards anything
    // left by earlier messages.
    bool aliveMark()
    {
        BYTE alive = 0xFF;
        isHookAlive(&alive);
        return alive != 0;
    }

    // Answers 0 if the class has no cursor.
    static LRESULT classCursor(HWND window) { return SendMessageW(window, peerClassCursor, 0, 0); }

    HMODULE module = nullptr;
    HHOOK hook = nullptr;
    HWND reports = nullptr;
    HWND first = nullptr;
    HWND second = nullptr;
    // Zero until CreateProcessW fills it in, so TearDown can tell whether a peer was started.
    PROCESS_INFORMATION peer {};
    polyglade::SetHwndFunction setHwnd = nullptr;
    polyglade::SetClipboardCopyImportantFunction setCopyImportant = nullptr;
    polyglade::IsHookAliveFunction isHookAlive = nullptr;
};
}

// Not a test of its own: the other process of the tests below.
TEST(PickhookPeer, Serve)
{
    // Only a process started by startPeer has this variable, so in a normal run this test reports
    // as skipped.
    if (std::getenv("POLYGLADE_PICKHOOK_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the peer process of PickhookAcrossProcesses";
    HWND a = createPeerWindow(peerFirstClass, IDC_ARROW);
    HWND b = createPeerWindow(peerSecondClass, IDC_IBEAM);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    MSG message;
    // Messages the test process sends are handled inside GetMessageW. The loop ends on 0 (quit) or
    // -1 (error).
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(PickhookAcrossProcesses, ProbeInAnotherProcessMarksTheSharedAliveMarkOnce)
{
    // Clears any mark left from earlier messages. A probe whose lParam is any value other than the
    // marker must not set the mark.
    aliveMark();
    SendMessageW(first, polyglade::WM_APP_HOOK_PROBE, 0, 0x12345);
    EXPECT_FALSE(aliveMark()) << "a probe without the marker passes untouched";

    SendMessageW(first, polyglade::WM_APP_HOOK_PROBE, 0, polyglade::pickhookMessageMarker);
    EXPECT_TRUE(aliveMark());
    EXPECT_FALSE(aliveMark()) << "reading clears the mark";
}

TEST_F(PickhookAcrossProcesses, ArmedClipboardUpdateInAnotherProcessIsReportedOnce)
{
    copyReports = 0;
    SendMessageW(first, WM_DRAWCLIPBOARD, 0, 0);
    EXPECT_EQ(copyReports, 0) << "not armed";

    // Arms a single report. The first update after arming reaches reportProc; the second, though
    // sent to the other window, does not.
    setCopyImportant(1);
    SendMessageW(first, WM_DRAWCLIPBOARD, 0, 0);
    SendMessageW(second, WM_DRAWCLIPBOARD, 0, 0);
    EXPECT_EQ(copyReports, 1) << "one arming, one report, from whichever thread saw the update first";
}

TEST_F(PickhookAcrossProcesses, BusyCursorIsSetAndRestoredInTheOtherProcess)
{
    const auto arrow = classCursor(first);
    ASSERT_NE(arrow, 0);
    // The point (10,10) lies inside the 50x50 window, so DefWindowProcW answers HTCLIENT.
    EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);

    // wParam 1 asks for the busy cursor and 0 asks for the restore; lParam must carry the
    // library's marker for the hook to act.
    SendMessageW(first, polyglade::WM_APP_BUSY_CURSOR, 1, 0);
    EXPECT_EQ(classCursor(first), arrow) << "without the marker the message is not the library's";
    EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);

    // The hook's answer does not reach the sender (the window procedure still gets the message).
    SendMessageW(first, polyglade::WM_APP_BUSY_CURSOR, 1, polyglade::pickhookMessageMarker);
    const auto busy = classCursor(first);
    EXPECT_NE(busy, arrow) << "the busy cursor is the class cursor while the translation runs";
    EXPECT_NE(busy, 0);
    EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTNOWHERE) << "the busy window ignores the mouse";

    SendMessageW(first, polyglade::WM_APP_BUSY_CURSOR, 0, polyglade::pickhookMessageMarker);
    EXPECT_EQ(classCursor(first), arrow);
    EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT) << "the busy subclass is gone";

    // Restoring with nothing saved changes nothing.
    SendMessageW(first, polyglade::WM_APP_BUSY_CURSOR, 0, polyglade::pickhookMessageMarker);
    EXPECT_EQ(classCursor(first), arrow);
    EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);
}

TEST_F(PickhookAcrossProcesses, SecondBusyWindowOfAProcessGivesTheFirstItsCursorBack)
{
    const auto arrow = classCursor(first);
    const auto beam = classCursor(second);
    ASSERT_NE(arrow, beam);

    SendMessageW(first, polyglade::WM_APP_BUSY_CURSOR, 1, polyglade::pickhookMessageMarker);
    ASSERT_NE(classCursor(first), arrow);
    // The pointer moves on over the second window, which shows its I-beam.
    SendMessageW(first, peerSetCursor, 1, 0);
    SendMessageW(second, polyglade::WM_APP_BUSY_CURSOR, 1, polyglade::pickhookMessageMarker);

    EXPECT_EQ(classCursor(first), arrow);
    EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT)
        << "the first window takes the mouse again, since nobody will restore it any more";
    EXPECT_NE(classCursor(second), beam);

    SendMessageW(second, polyglade::WM_APP_BUSY_CURSOR, 0, polyglade::pickhookMessageMarker);
    EXPECT_EQ(classCursor(second), beam);
}

/*
 * Exercises the Windows capture backend with its real keyboard hook and hook library on a 40x40
 * temporary JUCE window made foreground. The fixture wires the backend, keyboard rules, capture
 * state, capture sequence and its two one-shot timers, and counts restart requests. Tests pump the
 * JUCE message loop with pumpUntil while the hooks, a probing thread or a watchdog thread do their
 * work. The watchdog tests kill one hook at a time. One test sends a real hotkey tap through
 * SendInput and follows the capture to its end. The last saves every clipboard format with
 * Win32Clipboard and puts them back.
 */
#include "capture/CCheckHookThread.h"
#include "capture/CTimerOneShot.h"
#include "capture/CaptureSequence.h"
#include "capture/KeyboardRules.h"
#include "capture/win32/Win32CaptureBackend.h"
#include "capture/win32/Win32Clipboard.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include <juce_gui_basics/juce_gui_basics.h>

// The Windows side of the capture with its real hooks: the watchdog's round over the
// keyboard hook and the hook library, and the clipboard kept whole across a capture.
namespace
{
using namespace polyglade;

// Maps a Unix path to the Z: drive by swapping every slash for a backslash.
juce::File unixFile(const char* path)
{
    juce::String windowsPath = "Z:" + juce::String(path).replaceCharacter('/', '\\');
    return juce::File(windowsPath);
}

// Checks done() before each 10 ms slice of the dispatch loop, so an already true condition returns
// at once without pumping. It returns false once the counter passes the deadline, so a 3000 ms
// wait ends after about 3000 to 3010 ms. Passing a predicate that is always false makes it a plain
// timed pump.
template <typename Predicate>
bool pumpUntil(Predicate done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// Stands in for the central component: no translation, nothing shown.
class FakeCaptureHost : public CaptureHost
{
public:
    // Neither copying nor substitution is chosen. The detection timer is 500 ms, which bounds how
    // long a capture that finds nothing stays pending.
    bool copyTranslatedTextToClipboard() const override { return false; }
    bool substituteSelectedTextWithTranslation() const override { return false; }
    int detectionTimeout() const override { return 500; }
    // Records the text but reports that no translation started.
    bool startTranslation(const juce::String& text, WindowId) override
    {
        translated.add(text);
        return false;
    }
    void showAndRaiseMainWindow() override {}
    void openSettingsFile() override {}
    void closeBubble() override {}
    void hideMainWindow() override {}
    bool bubbleVisible() const override { return false; }

    // Lets a test check that no capture reached a translation.
    juce::StringArray translated;
};

class Win32Capture : public testing::Test
{
protected:
    // The desktop may refuse SetForegroundWindow. The test that needs a foreground window checks
    // for it again itself.
    void SetUp() override
    {
        window.setSize(40, 40);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_NE(window.getPeer(), nullptr);
        SetForegroundWindow(static_cast<HWND>(window.getPeer()->getNativeHandle()));

        CaptureBackend::Callbacks callbacks;
        callbacks.bubbleVisible = [] { return false; };
        callbacks.restartProgram = [this] { ++restarts; };
        ASSERT_TRUE(backend.install(window, rules, sequence, state, callbacks));
        ASSERT_TRUE(backend.keyboardHookInstalled());
        ASSERT_TRUE(backend.hookLibrary().hookInstalled());
    }

    void TearDown() override
    {
        backend.remove();
        window.removeFromDesktop();
    }

    // Runs a watchdog for 1.5 s with both hooks alive and expects no restart. It then kills one
    // hook through killHook, expects exactly one restart within 3 s, and expects the watchdog
    // thread to have ended within 2 s.
    void expectWatchdogRestartAfter(std::function<void()> killHook)
    {
        // Under Xvfb without a window manager the desktop often has no foreground window,
        // and a round that cannot look at the foreground process checks nothing; these
        // rounds take every foreground process for a 32-bit one.
        struct EveryRoundInspected : WatchdogTarget
        {
            // The target forwards probe, alive check and restart to the backend and does not
            // override beginRound.
            Win32CaptureBackend& backend;
            explicit EveryRoundInspected(Win32CaptureBackend& b) : backend(b) {}
            void sendProbe() override { backend.sendProbe(); }
            bool hooksAlive() override { return backend.hooksAlive(); }
            void restartProgram() override { backend.restartProgram(); }
        } target { backend };
        CCheckHookThread watchdog(target, 200);
        watchdog.startThread();
        pumpUntil([] { return false; }, 1500);
        EXPECT_EQ(restarts.load(), 0) << "rounds with both hooks alive restart nothing";
        EXPECT_TRUE(watchdog.isThreadRunning());

        killHook();
        // restarts is atomic because the restart is counted on the watchdog's thread while this
        // thread reads it.
        EXPECT_TRUE(pumpUntil([this] { return restarts.load() > 0; }, 3000)) << "a dead hook restarts the program";
        EXPECT_TRUE(pumpUntil([&watchdog] { return !watchdog.isThreadRunning(); }, 2000)) << "the watchdog ends then";
        EXPECT_EQ(restarts.load(), 1);
    }

    juce::Component window;
    // The library path macro loses its first two characters, as in the other test; the second file
    // is the busy cursor.
    Win32CaptureBackend backend { { unixFile(POLYGLADE_PICKHOOK_PATH + 2),
                                    unixFile(POLYGLADE_SOURCE_DIR "/src/resources/images/busy.cur") } };
    CaptureState state;
    KeyboardRules rules { backend, state };
    FakeCaptureHost host;
    CTimerOneShot detectionTimer { [this] { sequence.detectionTimerFired(); } };
    CTimerOneShotSecond cursorTimer { [this] { sequence.cursorTimerFired(); } };
    // Members are built in declaration order and destroyed in reverse. rules and sequence keep
    // references to objects declared above them, and the timers' lambdas reach sequence only once
    // they fire, after construction.
    CaptureSequence sequence { backend, host, state, rules, detectionTimer, cursorTimer };
    std::atomic<int> restarts { 0 };
};
}

TEST_F(Win32Capture, MainWindowHeadsTheClipboardViewerChain)
{
    // The backend's window must be the newest in the clipboard viewer chain, which is the one
    // GetClipboardViewer returns.
    EXPECT_EQ(GetClipboardViewer(), backend.windowHandle());
}

TEST_F(Win32Capture, ProbeThroughTheMainWindowProvesBothHooksAlive)
{
    state.keyboardAlive = false;
    backend.hooksAlive(); // clears the library's mark
    // sendProbe runs on its own thread while this thread pumps, because the main window's answer
    // to the probe is dispatched here.
    std::thread probe([this] { backend.sendProbe(); });
    ASSERT_TRUE(pumpUntil([this] { return state.keyboardAlive.load(); }, 3000))
        << "the main window answers the probe with the marker key, which the keyboard hook takes";
    probe.join();
    // One probe sets both marks; the first read reports both alive and clears them.
    EXPECT_TRUE(backend.hooksAlive());
    EXPECT_FALSE(backend.hooksAlive()) << "a second read without a probe finds both cleared";
}

TEST_F(Win32Capture, RoundInspectsA32BitForegroundProcess)
{
    HWND own = CreateWindowW(L"STATIC", L"Polyglade watchdog test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200,
                             100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    SetForegroundWindow(own);
    pumpUntil([] { return false; }, 100);
    if (GetForegroundWindow() != own)
    {
        DestroyWindow(own);
        GTEST_SKIP() << "the desktop gave the test no foreground window";
    }
    // Called from a second thread as the watchdog would call it; the round records whether the
    // foreground process was inspected and whether it is 64-bit.
    WatchdogTarget::Round round;
    std::thread watchdogThread([&] { round = backend.beginRound(); });
    watchdogThread.join();
    DestroyWindow(own);
    EXPECT_TRUE(round.inspected);
    EXPECT_FALSE(round.foreground64) << "the test is a 32-bit process, where the hooks run";
}

TEST_F(Win32Capture, WatchdogRestartsWhenTheKeyboardHookDies)
{
    expectWatchdogRestartAfter([this] { backend.loseKeyboardHook(); });
}

TEST_F(Win32Capture, WatchdogRestartsWhenTheWindowProcedureHookDies)
{
    expectWatchdogRestartAfter([this] { backend.hookLibrary().removeHook(); });
}

TEST_F(Win32Capture, HotkeyTapPostsACaptureThatFindsNothingSelectedAndGivesTheClipboardBack)
{
    // Something the user copied before: text and a format of another program.
    Win32Clipboard user(nullptr);
    // Registering the same name gives the same format id again, so the id fetched after the
    // restore matches this one.
    const UINT ownFormat = RegisterClipboardFormatW(L"Polyglade Test Format");
    ASSERT_TRUE(user.setText("what the user copied"));
    ASSERT_TRUE(Win32Clipboard::open(nullptr));
    // sizeof includes the terminating zero, so it is copied and compared too.
    const char privateBytes[] = "\x01\x02\x03 private";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(privateBytes));
    memcpy(GlobalLock(memory), privateBytes, sizeof(privateBytes));
    GlobalUnlock(memory);
    // After SetClipboardData succeeds, the clipboard owns memory, so it is not freed here.
    SetClipboardData(ownFormat, memory);
    CloseClipboard();

    rules.hotkeyCode = KeyboardRules::hotkeyCodeForIndex(11); // F9: nothing of the desktop's own
    // The press and the release go in one SendInput batch, so no other input comes between them.
    INPUT tap[2] {};
    tap[0].type = tap[1].type = INPUT_KEYBOARD;
    tap[0].ki.wVk = tap[1].ki.wVk = VK_F9;
    tap[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, tap, sizeof(INPUT));

    // capturePending comes from the keyboard hook. The capture itself starts only when the posted
    // command is dispatched by the pump, which is why the two waits are separate.
    ASSERT_TRUE(pumpUntil([this] { return state.capturePending; }, 3000)) << "the keyboard hook saw the tap";
    ASSERT_TRUE(pumpUntil([this] { return sequence.isArmed(); }, 3000)) << "the posted command started the capture";
    EXPECT_TRUE(Win32Clipboard().text().equalsIgnoreCase(CaptureSequence::captureMarker));

    // The foreground window is the test's own, which copies nothing: the detection timer ends it.
    ASSERT_TRUE(pumpUntil([this] { return !state.capturePending && !sequence.isArmed(); }, 3000));
    EXPECT_TRUE(host.translated.isEmpty());
    EXPECT_EQ(Win32Clipboard().text(), "what the user copied");
    ASSERT_TRUE(Win32Clipboard::open(nullptr));
    HANDLE back = GetClipboardData(ownFormat);
    ASSERT_NE(back, nullptr) << "the other program's format is back too";
    EXPECT_EQ(memcmp(GlobalLock(back), privateBytes, sizeof(privateBytes)), 0);
    GlobalUnlock(back);
    CloseClipboard();
}

TEST(Win32ClipboardContents, EveryFormatIsSavedAndPutBack)
{
    // Text, a bitmap given as a DIB, an enhanced metafile and a registered format.
    const UINT ownFormat = RegisterClipboardFormatW(L"Polyglade Saved Format");
    // A 2x2 bottom-up 32-bit DIB (positive height, compression 0 from the zeroed header) whose
    // four pixels follow the header directly.
    BITMAPINFOHEADER header {};
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    const DWORD pixels[4] = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF };
    juce::MemoryBlock dib(&header, sizeof(header));
    dib.append(pixels, sizeof(pixels));

    // With a null file name the metafile is recorded in memory, and CloseEnhMetaFile returns its
    // handle.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(recorder, 0, 0, 20, 10);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    ASSERT_NE(metafile, nullptr);

    Win32Clipboard clipboard;
    // The clipboard is opened again without emptying it, so the text set here stays beside the
    // formats added below.
    ASSERT_TRUE(clipboard.setText(juce::String::fromUTF8("Stra\xc3\x9f" "e")));
    ASSERT_TRUE(Win32Clipboard::open(nullptr));
    for (auto [format, bytes] : { std::pair<UINT, juce::MemoryBlock> { CF_DIB, dib },
                                  std::pair<UINT, juce::MemoryBlock> { ownFormat, juce::MemoryBlock("abc", 3) } })
    {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.getSize());
        memcpy(GlobalLock(memory), bytes.getData(), bytes.getSize());
        GlobalUnlock(memory);
        SetClipboardData(format, memory);
    }
    SetClipboardData(CF_ENHMETAFILE, metafile);
    CloseClipboard();

    // Each saved format is named "#" plus its id for standard formats, or by its registered name.
    // CF_UNICODETEXT is 13, CF_DIB 8, CF_ENHMETAFILE 14 and CF_BITMAP 2.
    const auto saved = clipboard.save();
    auto has = [&saved](const juce::String& name)
    {
        return std::any_of(saved.formats.begin(), saved.formats.end(), [&](const auto& f) { return f.name == name; });
    };
    EXPECT_TRUE(has("#13")) << "CF_UNICODETEXT";
    EXPECT_TRUE(has("#8")) << "CF_DIB";
    EXPECT_TRUE(has("#14")) << "CF_ENHMETAFILE, as the metafile's bytes";
    EXPECT_TRUE(has("Polyglade Saved Format"));
    EXPECT_FALSE(has("#2")) << "the bitmap handle is made from the DIB again, not saved";

    ASSERT_TRUE(clipboard.setText(CaptureSequence::captureMarker));
    ASSERT_TRUE(clipboard.restore(saved));

    EXPECT_EQ(clipboard.text(), juce::String::fromUTF8("Stra\xc3\x9f" "e"));
    ASSERT_TRUE(Win32Clipboard::open(nullptr));
    HANDLE image = GetClipboardData(CF_DIB);
    ASSERT_NE(image, nullptr);
    // GlobalSize may round the block up, so only the DIB's own bytes are compared.
    ASSERT_GE(GlobalSize(image), dib.getSize());
    EXPECT_EQ(memcmp(GlobalLock(image), dib.getData(), dib.getSize()), 0);
    GlobalUnlock(image);
    // Windows synthesizes CF_BITMAP from the restored CF_DIB on request.
    EXPECT_NE(GetClipboardData(CF_BITMAP), nullptr) << "a program asking for a bitmap still gets one";
    auto* restoredMetafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    ASSERT_NE(restoredMetafile, nullptr);
    ENHMETAHEADER metaHeader {};
    EXPECT_GT(GetEnhMetaFileHeader(restoredMetafile, sizeof(metaHeader), &metaHeader), 0u);
    HANDLE own = GetClipboardData(ownFormat);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(memcmp(GlobalLock(own), "abc", 3), 0);
    GlobalUnlock(own);
    CloseClipboard();

    // A default-constructed save holds no formats.
    ASSERT_TRUE(clipboard.restore({}));
    EXPECT_EQ(CountClipboardFormats(), 0) << "an empty clipboard is put back empty";
}

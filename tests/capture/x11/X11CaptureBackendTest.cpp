/*
 * Runs the X11 capture backend against a private Xvfb server from X11Desktop. A second Xlib
 * connection of the test's own fakes keys through XTest, moves focus and the pointer, and watches
 * selection owners. SetUp gives the backend the server's name, collects its messages, sets the
 * busy cursor limit to 400 ms and waits until the left Windows key is grabbed as the hotkey.
 * Foreign clipboard and selection contents come from xclip run through the desktop and from forked
 * owner processes. Results are read back through xclip, a KeyRecorder window and RecordingHost.
 * The last tests kill the backend's connection to check what remove leaves open and that the
 * watchdog asks for a restart.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "capture/CCheckHookThread.h"
#include "capture/CTimerOneShot.h"
#include "capture/CaptureSequence.h"
#include "capture/KeyboardRules.h"
#include "capture/x11/X11CaptureBackend.h"
#include "capture/x11/X11Clipboard.h"
#include "support/TestSupport.h"
#include "support/X11Desktop.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

using namespace polyglade;
using polyglade::test::X11Desktop;

namespace
{
// Tests set copy, substitute and bubble as the host's answers. The counters and translations
// record every call, showing which host action a key or a capture caused. startTranslation always
// reports success.
struct RecordingHost : CaptureHost
{
    bool copy = false;
    bool substitute = false;
    bool bubble = false;
    std::vector<juce::String> translations;
    int shown = 0, opened = 0, closed = 0, hidden = 0;

    bool copyTranslatedTextToClipboard() const override { return copy; }
    bool substituteSelectedTextWithTranslation() const override { return substitute; }
    int detectionTimeout() const override { return 500; }
    bool startTranslation(const juce::String& text, WindowId) override
    {
        translations.push_back(text);
        return true;
    }
    void showAndRaiseMainWindow() override { ++shown; }
    void openSettingsFile() override { ++opened; }
    void closeBubble() override { ++closed; }
    void hideMainWindow() override { ++hidden; }
    bool bubbleVisible() const override { return bubble; }
};

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Checks done() before each 10 ms pump and gives up once the counter passes the deadline, 3000 ms
// unless stated.
template <typename Predicate>
bool pumpUntil(Predicate done, int timeoutMs = 3000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        pump(10);
    }
    return true;
}

// state is the event's modifier mask, e.g. it includes Mod4Mask while Super is held.
struct KeySeen
{
    KeySym keySym;
    bool press;
    unsigned int state;
};

// A focused window of the test's own that records the keys it receives.
class KeyRecorder
{
public:
    // Waits up to 100 × 10 ms for the window to become viewable, because focusing an unviewable
    // window fails with BadMatch. It then focuses the window and warps the pointer to (150,100)
    // inside it, so faked keys and the pointer both land on it.
    explicit KeyRecorder(Display* d) : display(d)
    {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapRaised(display, window);
        XSync(display, False);
        for (int i = 0; i < 100; ++i)
        {
            XWindowAttributes a {};
            XGetWindowAttributes(display, window, &a);
            if (a.map_state == IsViewable)
                break;
            juce::Thread::sleep(10);
        }
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XWarpPointer(display, None, window, 0, 0, 0, 0, 150, 100);
        XSync(display, False);
    }

    // Destroys only the window; the display belongs to the fixture.
    ~KeyRecorder() { XDestroyWindow(display, window); XSync(display, False); }

    // XSync first brings in every event already generated for this connection. The queue is then
    // drained, keeping key events only. Index 0 gives the unshifted KeySym.
    std::vector<KeySeen> take()
    {
        XSync(display, False);
        std::vector<KeySeen> keys;
        while (XPending(display) > 0)
        {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == KeyPress || e.type == KeyRelease)
                keys.push_back({ XLookupKeysym(&e.xkey, 0), e.type == KeyPress, e.xkey.state });
        }
        return keys;
    }

    Window window = 0;

private:
    Display* display;
};

class X11Capture : public ::testing::Test
{
protected:
    // GTEST_SKIP here skips the body, but TearDown still runs, which is why it checks display for
    // null. The hotkey grab completes asynchronously, so the wait for hotkeyGrabbed is needed
    // before any key is faked.
    void SetUp() override
    {
        desktop = std::make_unique<X11Desktop>(false);
        if (!desktop->ready())
            GTEST_SKIP() << "Xvfb could not be started";
        display = XOpenDisplay(desktop->displayName().c_str());
        ASSERT_NE(display, nullptr);

        backend.displayName = desktop->displayName();
        backend.showMessage = [this](const juce::String& text) { messages.add(text); };
        backend.busyCursorLimitMs = 400;
        callbacks.bubbleVisible = [this] { return host.bubble; };
        callbacks.restartProgram = [this] { ++restarts; };
        ASSERT_TRUE(backend.install(mainWindow, rules, sequence, state, callbacks));
        backend.hotkeyChanged(vk::leftWindows);
        ASSERT_TRUE(pumpUntil([this] { return backend.hotkeyGrabbed(); }));
    }

    void TearDown() override
    {
        backend.remove();
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // XSync after each faked event makes the server process it before the test's next step.
    void key(KeySym keySym, bool press)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keySym), press ? True : False, CurrentTime);
        XSync(display, False);
    }

    void tap(KeySym keySym)
    {
        key(keySym, true);
        key(keySym, false);
    }

    std::string run(const std::string& command) { return desktop->run(command); }

    // xclip owns CLIPBOARD with these bytes as this target, until something else takes it.
    void clipboardHeldByXclip(const juce::File& file, const std::string& target)
    {
        desktop->run("xclip -selection clipboard -t '" + target + "' -i '" + file.getFullPathName().toStdString()
                     + "' >/dev/null 2>&1");
        const auto atom = XInternAtom(display, "CLIPBOARD", False);
        const auto ours = (Window) backend.selectionWindow();
        ASSERT_TRUE(pumpUntil([&]
        {
            const auto owner = XGetSelectionOwner(display, atom);
            return owner != None && owner != ours;
        }));
    }

    Window clipboardOwner() { return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)); }

    std::unique_ptr<X11Desktop> desktop;
    Display* display = nullptr;
    polyglade::test::TemporaryFolder folder;

    RecordingHost host;
    CaptureState state;
    X11CaptureBackend backend;
    KeyboardRules rules { backend, state };
    CTimerOneShot detectionTimer { [this] { sequence.detectionTimerFired(); } };
    CTimerOneShotSecond cursorTimer { [this] { sequence.cursorTimerFired(); } };
    CaptureSequence sequence { backend, host, state, rules, detectionTimer, cursorTimer };
    CaptureBackend::Callbacks callbacks;
    juce::Component mainWindow;
    juce::StringArray messages;
    std::atomic<int> restarts { 0 }; // counted on the watchdog's thread
};
}

TEST_F(X11Capture, TapAloneStartsACaptureThatFindingNothingHandsTheTapOnAndPutsTheClipboardBack)
{
    const auto before = folder.file("before.txt");
    before.replaceWithText("before the capture");
    clipboardHeldByXclip(before, "UTF8_STRING");

    KeyRecorder recorder(display);
    tap(XK_Super_L);
    ASSERT_TRUE(pumpUntil([&] { return state.capturePending; }));
    // Taking CLIPBOARD is the sign that the capture put its marker there.
    EXPECT_TRUE(pumpUntil([&] { return clipboardOwner() == backend.selectionWindow(); }))
        << "the marker goes on the clipboard";
    // The window sees the copy keys, never the tap.
    for (const auto& k : recorder.take())
        EXPECT_TRUE(k.keySym == XK_Control_L || k.keySym == XK_c) << "reached the window: " << k.keySym;

    // Nothing is selected anywhere: the detection timer ends the capture.
    ASSERT_TRUE(pumpUntil([&] { return !state.capturePending; }));
    // The extra 100 ms lets the replayed keys reach the recorder before take().
    pump(100);
    std::vector<KeySeen> keys;
    for (const auto& k : recorder.take())
        if (k.keySym != XK_Control_L && k.keySym != XK_c) // the copy keys may come late
            keys.push_back(k);
    // After the copy keys are filtered out, only the Super press and release that the backend
    // passes on after the empty capture remain.
    ASSERT_EQ(keys.size(), 2u) << "the tap is handed on after all";
    EXPECT_EQ(keys[0].keySym, (KeySym) XK_Super_L);
    EXPECT_TRUE(keys[0].press);
    EXPECT_FALSE(keys[1].press);
    EXPECT_EQ(run("xclip -o -selection clipboard -t UTF8_STRING"), "before the capture");
    EXPECT_TRUE(host.translations.empty());

    // The right Super key is the hotkey as well.
    tap(XK_Super_R);
    EXPECT_TRUE(pumpUntil([&] { return state.capturePending; }));
}

TEST_F(X11Capture, CombinationsReachTheFocusedWindowAsTypedAndLeaveTheHotkeyWorking)
{
    KeyRecorder recorder(display);
    key(XK_Super_L, true);
    key(XK_e, true);
    key(XK_e, false);
    key(XK_Super_L, false);
    // Gives the combination 300 ms to reach the window before the recorder is read.
    pump(300);
    const auto keys = recorder.take();
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0].keySym, (KeySym) XK_Super_L);
    EXPECT_TRUE(keys[0].press);
    EXPECT_EQ(keys[1].keySym, (KeySym) XK_e);
    EXPECT_TRUE(keys[1].press);
    EXPECT_NE(keys[1].state & Mod4Mask, 0u) << "E arrives with Super held";
    EXPECT_FALSE(state.capturePending);

    // Super+A opens the settings file, Super+Space shows the main window; neither key
    // reaches the window.
    for (const KeySym k : { (KeySym) XK_a, (KeySym) XK_space })
    {
        // Super is held around a full tap of the other key, as a user would type the combination.
        key(XK_Super_L, true);
        tap(k);
        key(XK_Super_L, false);
    }
    // Both keys are checked together: one opened settings file and one shown main window.
    EXPECT_TRUE(pumpUntil([&] { return host.opened == 1 && host.shown == 1; }));
    pump(200);
    for (const auto& k : recorder.take())
        EXPECT_TRUE(k.keySym != XK_a && k.keySym != XK_space) << "key " << k.keySym << " reached the window";

    // Auto-repeat of the held hotkey, then its release: one tap, one capture.
    key(XK_Super_L, true);
    // Three presses before a single release stand for auto-repeat of the held key.
    key(XK_Super_L, true);
    key(XK_Super_L, true);
    key(XK_Super_L, false);
    EXPECT_TRUE(pumpUntil([&] { return state.capturePending; })) << "after combinations the hotkey still starts a capture";
    for (const auto& k : recorder.take())
        EXPECT_NE(k.keySym, (KeySym) XK_Super_L);
}

TEST_F(X11Capture, EscapeIsTakenOnlyWhileTheBubbleOrTheMainWindowIsInFront)
{
    KeyRecorder recorder(display);
    host.bubble = true;
    // Escape is wanted only while host.bubble is true, so closeBubble is the expected result.
    backend.escapeWanted(true);
    pump(100);
    tap(XK_Escape);
    EXPECT_TRUE(pumpUntil([&] { return host.closed == 1; }));
    pump(100);
    // Empty means the grab took both the press and the release of Escape.
    EXPECT_TRUE(recorder.take().empty());

    host.bubble = false;
    backend.escapeWanted(false);
    pump(100);
    tap(XK_Escape);
    pump(200);
    const auto keys = recorder.take();
    // Two events, the press and the release, reach the window once Escape is no longer wanted.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keySym, (KeySym) XK_Escape);
    EXPECT_EQ(host.closed, 1);
}

TEST_F(X11Capture, AHotkeyTheDesktopAlreadyOwnsIsReportedOnceAndTheProgramRunsOn)
{
    const auto f5 = XKeysymToKeycode(display, XK_F5);
    // The test's connection grabs F5 on the root with no modifiers first, so the backend's grab of
    // the same key fails with BadAccess.
    XGrabKey(display, f5, 0, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);

    // vk::f1 + 4 is the key the message must name as F5.
    backend.hotkeyChanged(vk::f1 + 4);
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
    EXPECT_TRUE(messages[0].contains("F5")) << messages[0];
    EXPECT_TRUE(messages[0].contains("Einstellungen")) << "names the page where another key is chosen";
    EXPECT_FALSE(backend.hotkeyGrabbed());
    // Choosing the same refused key again must not add a second message.
    backend.hotkeyChanged(vk::f1 + 4);
    pump(300);
    EXPECT_EQ(messages.size(), 1) << "said once";

    backend.hotkeyChanged(vk::f1 + 5);
    EXPECT_TRUE(pumpUntil([&] { return backend.hotkeyGrabbed(); }));
    // The rules' hotkey is set here apart from the grab; both must name F6 for the tap to start a
    // capture.
    rules.hotkeyCode = vk::f1 + 5;
    tap(XK_F6);
    EXPECT_TRUE(pumpUntil([&] { return state.capturePending; }));
}

TEST_F(X11Capture, TheClipboardComesBackWithEveryTargetAndLargeContentsInPieces)
{
    // 1.5 MB: more than one request can carry, so both directions go in pieces.
    juce::MemoryBlock image(1500 * 1024);
    // Seed 7 gives the same bytes every run, and 1500 × 1024 bytes exceeds what one request can
    // carry.
    juce::Random random(7);
    for (size_t i = 0; i < image.getSize(); ++i)
        static_cast<char*>(image.getData())[i] = (char) random.nextInt(256);
    const auto file = folder.file("picture.png");
    file.replaceWithData(image.getData(), image.getSize());
    clipboardHeldByXclip(file, "image/png");

    // The saved image/png format must hold every byte; comparing MemoryBlocks compares size and
    // contents.
    const auto saved = backend.saveClipboard();
    const auto found = std::find_if(saved.formats.begin(), saved.formats.end(),
                                    [](const ClipboardFormat& f) { return f.name == "image/png"; });
    ASSERT_NE(found, saved.formats.end());
    EXPECT_EQ(found->data, image);

    // Taking the clipboard is not waited for: the program's next steps queue behind it.
    backend.setClipboardText("something else");
    ASSERT_TRUE(pumpUntil([&] { return clipboardOwner() == backend.selectionWindow(); }));
    EXPECT_EQ(run("xclip -o -selection clipboard"), "something else");
    backend.restoreClipboard(saved);
    EXPECT_EQ(backend.clipboardText(), "") << "asked after the restore, answered after it";
    // The restored clipboard offers image/png among its targets again, and the bytes read back
    // must match.
    EXPECT_NE(run("xclip -o -selection clipboard -t TARGETS").find("image/png"), std::string::npos);
    const auto back = folder.file("back.png");
    run("xclip -o -selection clipboard -t image/png > '" + back.getFullPathName().toStdString() + "'");
    juce::MemoryBlock read;
    back.loadFileAsData(read);
    EXPECT_EQ(read, image);

    // Nothing saved, nothing put back: the clipboard is left empty, not holding the marker.
    backend.setClipboardText(CaptureSequence::captureMarker);
    backend.restoreClipboard({});
    EXPECT_TRUE(pumpUntil([&] { return clipboardOwner() == None; }));
}

TEST_F(X11Capture, TextGoesBothWaysInTheTargetsEditorsAsk)
{
    const auto text = juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac 1");
    // Read back through the backend first, then by three external requests for different targets.
    backend.setClipboardText(text);
    ASSERT_EQ(backend.clipboardText(), text);
    EXPECT_EQ(run("xclip -o -selection clipboard -t UTF8_STRING"), text.toStdString());
    EXPECT_EQ(run("xclip -o -selection clipboard -t 'text/plain;charset=utf-8'"), text.toStdString());
    // STRING carries Latin-1 bytes, and a character Latin-1 lacks comes out as '?', as the
    // expected bytes show.
    EXPECT_EQ(run("xclip -o -selection clipboard -t STRING"), std::string("Gr\xfc\xdf" "e ? 1"));

    const auto file = folder.file("text.txt");
    file.replaceWithText(juce::String::fromUTF8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"));
    clipboardHeldByXclip(file, "UTF8_STRING");
    EXPECT_EQ(backend.clipboardText(), file.loadFileAsString());

    // Bytes that are not UTF-8 from another client: each stray byte one U+FFFD. Kept as
    // they came, such text made JUCE write past a buffer when the text was cut.
    const char stray[] = "a\xF7\xFF" "b\xC3" "c\xED\xA0\x80";
    // sizeof stray - 1 leaves out the terminating zero, so only the stray bytes are served.
    file.replaceWithData(stray, sizeof stray - 1);
    backend.setClipboardText("taken back"); // so that the wait sees the new xclip take it
    clipboardHeldByXclip(file, "UTF8_STRING");
    const auto read = backend.clipboardText();
    EXPECT_EQ(read, juce::String::fromUTF8("a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
    // The string has 9 characters, so substring(4) must have 5, i.e. length minus length/2. A cut
    // at the middle only yields whole characters when every character is well formed.
    EXPECT_EQ(read.substring(read.length() / 2).length(), read.length() - read.length() / 2);
}

TEST_F(X11Capture, ATranslationForPastingGivesWayToTheUsersClipboardOnceItWasRead)
{
    const auto file = folder.file("user.txt");
    file.replaceWithText("the user's text");
    clipboardHeldByXclip(file, "UTF8_STRING");

    host.substitute = true;
    // substitute makes the capture put the translation on the clipboard for pasting.
    ASSERT_TRUE(sequence.startCapture(false));
    sequence.putTranslationOnClipboard(juce::String::fromUTF8("la traducci\xc3\xb3n"));
    EXPECT_EQ(run("xclip -o -selection clipboard"), "la traducci\xc3\xb3n");
    // Once the translation has been read by the xclip call above, the user's text comes back
    // within the wait.
    EXPECT_TRUE(pumpUntil([&] { return backend.clipboardText() == "the user's text"; }));
    // Stops the sequence's timers and pending work before the fixture tears down.
    sequence.shutdown();
}

namespace
{
// A process of its own that owns PRIMARY with a window (named as given) and serves it, the
// focus on another window of the same client when asked.
pid_t primaryOwner(const std::string& displayName, const std::string& text, const char* ownerName, bool focusSameClient)
{
    // The parent returns the child's pid at once. The child never returns: it opens a connection
    // of its own instead of sharing the parent's across fork, and serves until stopProcess ends
    // it.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    Display* d = XOpenDisplay(displayName.c_str());
    if (d == nullptr)
        _exit(1);
    const Window root = DefaultRootWindow(d);
    const Window owner = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XStoreName(d, owner, ownerName);
    const Window editor = XCreateSimpleWindow(d, root, 500, 100, 200, 100, 0, 0, 0xFFFFFF);
    XMapRaised(d, editor);
    XSync(d, False);
    // 100 ms lets the mapped editor become viewable before it takes focus.
    juce::Thread::sleep(100);
    if (focusSameClient)
        XSetInputFocus(d, editor, RevertToParent, CurrentTime);
    // The owner window is never mapped; only its name, stored above, tells its kind.
    XSetSelectionOwner(d, XA_PRIMARY, owner, CurrentTime);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XSync(d, False);
    for (;;)
    {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest)
            continue;
        const auto& r = e.xselectionrequest;
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // Any target other than UTF8_STRING, TARGETS included, is refused with property None.
        reply.property = None;
        if (r.target == utf8)
        {
            XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace, (const unsigned char*) text.data(),
                            (int) text.size());
            reply.property = r.property;
        }
        // An event mask of 0 delivers the reply to the client that created the requestor window.
        XSendEvent(d, r.requestor, False, 0, (XEvent*) &reply);
        XFlush(d);
    }
}
}

TEST_F(X11Capture, TheSelectionIsReadWithoutACopyOnlyFromTheFocusedApplicationThatPublishesItFaithfully)
{
    const struct
    {
        const char* ownerName;
        bool focusSameClient;
        bool expected;
    } cases[] = {
        { "selection", true, true },
        { "selection", false, false },                       // a selection left elsewhere
        { "Qt Selection Owner for editor", true, false },    // kept after it was deselected
    };
    for (const auto& c : cases)
    {
        // Only for the case where focus is elsewhere: a window of the test's connection takes
        // focus before the owner starts, and it is dropped when the case ends.
        std::unique_ptr<KeyRecorder> elsewhere;
        if (!c.focusSameClient)
            elsewhere = std::make_unique<KeyRecorder>(display);
        const pid_t owner = primaryOwner(desktop->displayName(), "selected words", c.ownerName, c.focusSameClient);
        ASSERT_TRUE(pumpUntil([&] { return XGetSelectionOwner(display, XA_PRIMARY) != None; }));
        // 200 ms for focus and ownership to settle before the backend reads.
        pump(200);

        juce::String text;
        WindowId window = 0;
        EXPECT_EQ(backend.readSelectionWithoutCopy(text, window), c.expected) << c.ownerName;
        if (c.expected)
        {
            EXPECT_EQ(text, "selected words");
            EXPECT_NE(window, 0u);
        }
        polyglade::test::stopProcess(owner);
        // Waits until the old owner is gone, so the next case's wait for an owner is not met by
        // it.
        pumpUntil([&] { return XGetSelectionOwner(display, XA_PRIMARY) == None; });
    }
}

TEST_F(X11Capture, CopyKeysGoOutWithoutTheModifiersTheUserStillHolds)
{
    KeyRecorder recorder(display);
    // Shift is held like a user who is still holding it when the copy is sent.
    key(XK_Shift_L, true);
    sequence.sendCopyKeys(false);
    pump(300);
    key(XK_Shift_L, false);
    const auto keys = recorder.take();
    // Finds the C press among Shift's release, Ctrl, C and Shift's new press.
    const auto c = std::find_if(keys.begin(), keys.end(), [](const KeySeen& k) { return k.keySym == XK_c && k.press; });
    ASSERT_NE(c, keys.end());
    EXPECT_NE(c->state & ControlMask, 0u);
    EXPECT_EQ(c->state & ShiftMask, 0u) << "Shift+Ctrl+C is not a copy";
    EXPECT_TRUE(keys.back().keySym == XK_Shift_L && !keys.back().press) << "Shift is pressed again afterwards";
}

TEST_F(X11Capture, TheBusyCursorCoversTheWindowUnderThePointerNoLongerThanTheCaptureTimers)
{
    KeyRecorder recorder(display);
    auto underPointer = [&]
    {
        Window root = 0, child = 0;
        int a, b, c, d;
        unsigned int mask;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &a, &b, &c, &d, &mask);
        return child;
    };
    // The recorder's constructor left the pointer over its window.
    ASSERT_EQ(underPointer(), recorder.window);
    // The busy cursor covers the window under the pointer, so the child reported there changes.
    // With the 400 ms limit from SetUp it should vanish within the 1.5 s wait.
    backend.setBusyCursor(0, true);
    EXPECT_TRUE(pumpUntil([&] { return underPointer() != recorder.window; }, 1000));
    EXPECT_TRUE(pumpUntil([&] { return underPointer() == recorder.window; }, 1500)) << "gone by itself";

    backend.setBusyCursor(0, true);
    EXPECT_TRUE(pumpUntil([&] { return underPointer() != recorder.window; }, 1000));
    // Clearing it removes the cover at once, well within 300 ms.
    backend.setBusyCursor(0, false);
    EXPECT_TRUE(pumpUntil([&] { return underPointer() == recorder.window; }, 300));
}

// The program's open descriptors and what each is (an X connection is a socket).
static std::map<int, std::string> openDescriptors()
{
    // Maps each open descriptor number to its link target. A link that cannot be read maps to an
    // empty string, and entries pointing into /proc are the directory iterator's own and are left
    // out.
    std::map<int, std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const auto what = std::filesystem::read_symlink(entry.path(), error).string();
        if (what.rfind("/proc/", 0) != 0) // the listing's own
            open[std::stoi(entry.path().filename().string())] = what;
    }
    return open;
}

TEST_F(X11Capture, AConnectionTheServerDroppedLeavesNoConnectionBehindOnRemove)
{
    // Removing first means before holds none of the backend's descriptors; install opens its new
    // ones after it.
    backend.remove();
    const auto before = openDescriptors();
    ASSERT_TRUE(backend.install(mainWindow, rules, sequence, state, callbacks));
    pump(200);

    // XKillClient with a window id closes the connection of the client that created that window,
    // here the backend's.
    XKillClient(display, backend.selectionWindow());
    XSync(display, False);
    pump(300);
    backend.remove();
    // The probe's own connection is closed, and so is the dropped one once Xlib has seen it
    // break; when only the loop saw the end first, that one socket may stay.
    int left = 0;
    for (const auto& [descriptor, what] : openDescriptors())
        if (before.count(descriptor) == 0)
        {
            ++left;
            EXPECT_EQ(what.rfind("socket:", 0), 0u) << descriptor << " " << what << " left open";
        }
    // Every descriptor opened since install must be closed, except at most one socket.
    EXPECT_LE(left, 1);
}

TEST_F(X11Capture, TheWatchdogRestartsTheProgramWhenTheConnectionDies)
{
    auto probe = [this]
    {
        // sendProbe runs on its own thread for about 300 ms while this thread pumps, then 200 ms
        // more are pumped for the answer.
        std::thread prober([this] { backend.sendProbe(); });
        pumpUntil([] { return false; }, 300);
        prober.join();
        pump(200);
    };
    probe();
    // One probe sets the mark and the first read clears it.
    EXPECT_TRUE(backend.hooksAlive());
    EXPECT_FALSE(backend.hooksAlive()) << "read and cleared";

    // The server drops the program's connection.
    XKillClient(display, backend.selectionWindow());
    XSync(display, False);
    pump(300);
    probe();
    // With the connection gone, a probe no longer sets the mark.
    EXPECT_FALSE(backend.hooksAlive());

    // The watchdog runs on the backend itself; restarts rises on its thread, and stopThread gives
    // it 2 s to end.
    CCheckHookThread watchdog(backend, 200);
    watchdog.startThread();
    EXPECT_TRUE(pumpUntil([&] { return restarts == 1; }, 5000));
    watchdog.stopThread(2000);
}

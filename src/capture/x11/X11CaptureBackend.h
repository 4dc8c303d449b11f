#pragma once
#include "capture/CaptureBackend.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace juce { class Component; }
// Xlib's types, named here without its header, whose macros clash with the framework's.
struct _XDisplay;
union _XEvent;

namespace polyglade
{
namespace x11
{
class X11EventLoop;
class X11Clipboard;
}

// The capture over X11, on a connection of its own served by its own thread: a passive grab
// of the hotkey (and of Escape while the program wants it) feeds the keyboard rules on the
// message thread; XTest types the keys; the program's own window owns CLIPBOARD and
// answers for it; XFixes reports every new owner, which stands for the clipboard viewer
// chain and, after Ctrl+C, for the application's copy; PRIMARY gives the selection without
// a copy where the focused application publishes it.
class X11CaptureBackend : public CaptureBackend
{
public:
    X11CaptureBackend();
    ~X11CaptureBackend() override;

    bool install(juce::Component& mainWindow, KeyboardRules& rules, CaptureSequence& sequence, CaptureState& state,
                 Callbacks callbacks) override;
    void remove() override;
    void hotkeyChanged(int virtualKey) override;
    void escapeWanted(bool wanted) override;
    void openDocument(const juce::File& file) override;
    void raiseWindow(juce::Component& window) override;

    // KeyboardPlatform
    void postCommand(CaptureCommand command, int parameter) override;
    void injectKeys(const std::vector<KeyEvent>& events) override;
    void setKeyDown(int, bool) override {} // X keeps no per-thread key state
    bool mainWindowInFront() override;
    bool bubbleVisible() override;

    // CapturePlatform
    bool prepareClipboardWatch() override;
    void passNotificationOn(const ClipboardNotification&, WindowId) override {}
    WindowId foregroundWindow() override;
    WindowId mainWindow() override;
    WindowId resolveTarget(WindowId foreground, bool& reader) override;
    void echoNotification(WindowId, const ClipboardNotification&) override {}
    juce::String clipboardText() override;
    void setClipboardText(const juce::String& text) override;
    void setClipboardTextForPaste(const juce::String& text) override;
    ClipboardContents saveClipboard() override;
    void restoreClipboard(const ClipboardContents& contents) override;
    void sendKeys(const std::vector<KeyEvent>& events) override;
    void setCopyImportant(bool important) override;
    void setBusyCursor(WindowId window, bool busy) override;
    bool readSelectionWithoutCopy(juce::String& text, WindowId& window) override;

    // WatchdogTarget
    void sendProbe() override;
    bool hooksAlive() override;
    void restartProgram() override;

    // Settings a test may change before install.
    juce::String displayName;                // empty: $DISPLAY
    bool selectionWithoutCopy = true;        // read PRIMARY where it can be trusted
    int busyCursorLimitMs = 1100;            // the capture's two timers: never longer
    int clipboardTimeoutMs = 1000;           // an owner that does not answer in this time has nothing
    // Shows a message to the user (default: a message box on the message thread).
    std::function<void(const juce::String&)> showMessage;
    // Runs a function on the message thread (default: the framework's message queue).
    std::function<void(std::function<void()>)> toMessageThread;

    bool isInstalled() const { return installed; }
    // Whether the hotkey's grab is held (false: refused or not installed). Any thread.
    bool hotkeyGrabbed() const { return grabbed; }
    // The X id of the window that owns the program's selections.
    unsigned long selectionWindow() const;
    // The message shown when the grab was refused.
    static juce::String grabRefusedMessage(int virtualKey);

private:
    enum class Origin { grab, injected, watch };
    using XId = unsigned long;  // Window, Atom
    using Key = unsigned char; // KeyCode

    // Loop thread.
    void onXEvent(_XEvent& event);
    int onIdle();
    void onOwnerChange(XId selection, XId owner);
    bool grabKeys(const std::vector<Key>& codes);
    void ungrabKeys(const std::vector<Key>& codes);
    std::vector<Key> keyCodesFor(int virtualKey) const;
    void regrabHotkey(int virtualKey);
    void withGrabsAway(const std::function<void()>& inject);
    void endActiveGrab();
    void replay(Key code, bool press);
    void fakeKeys(const std::vector<KeyEvent>& events, bool releaseHeldModifiers);
    void readModifiers();
    Key keyCodeFor(int virtualKey) const;
    int virtualKeyFor(Key code) const;
    XId topLevelOf(XId window) const;
    XId topLevelUnderPointer() const;
    XId focusWindow() const;
    bool grabStillHeld();
    bool primaryTrusted(XId owner, XId focus) const;

    // Message thread.
    void handleKey(int virtualKey, KeyKind kind, Origin origin, Key code);
    void onMessageThread(std::function<void()> function);

    std::unique_ptr<x11::X11EventLoop> eventLoop;
    std::unique_ptr<x11::X11Clipboard> selections;
    x11::X11EventLoop& loop;
    x11::X11Clipboard& clipboard;
    _XDisplay* display = nullptr;
    _XDisplay* probeDisplay = nullptr; // tries the hotkey's grab to prove ours is still there

    juce::Component* mainComponent = nullptr;
    KeyboardRules* rules = nullptr;
    CaptureSequence* sequence = nullptr;
    CaptureState* state = nullptr;
    Callbacks callbacks;
    bool installed = false;

    // What the event thread already knew when it handed on a clipboard change, for the
    // sequence's questions about that change (message thread).
    struct Hints
    {
        std::optional<WindowId> foreground;
        std::optional<juce::String> text;
    };
    Hints current;
    std::optional<ClipboardContents> prefetchedSave;
    std::mutex probeMutex;
    std::shared_ptr<juce::WaitableEvent> pendingProbe;
    WindowId mainHandle = 0, mainTopLevel = 0;
    int requestedHotkey = 0; // message thread

    // Shared with the message thread's queued calls, which may outlive the backend.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);

    // Loop thread's state.
    int hotkey = 0;
    std::vector<Key> hotkeyCodes;
    std::vector<Key> escapeCodes;
    bool escapeGrabbed = false;
    unsigned int numLockMask = 0;
    std::vector<Key> modifierCodes;
    Key activeGrabCode = 0;
    Key watchedCode = 0;
    std::set<Key> pressesReplayed;
    XId busyWindow = 0;
    std::chrono::steady_clock::time_point busyUntil {};
    std::atomic<bool> grabbed { false };
    int refusedReported = 0;

    std::atomic<bool> copyImportant { false };
    std::atomic<bool> pasteWaiting { false };
    std::atomic<bool> loopAlive { false };
    std::atomic<bool> grabLost { false };
};
}

#pragma once
#include "capture/CaptureBackend.h"
#include "capture/win32/PickhookLibrary.h"
#include "capture/win32/Win32Clipboard.h"
#include <atomic>
#include <windows.h>

namespace polyglade
{
// Program-defined messages of the main window besides the hook library's.
namespace capturemessage
{
constexpr UINT escape = 0x8007;           // from the keyboard rules; wParam 1: main window in front
constexpr UINT helperAlive1 = 0x8011;     // from the 64-bit helper, with the message marker
constexpr UINT helperAlive2 = 0x8012;
constexpr UINT helperWindow = 0x8013;     // wParam: the helper's window
constexpr UINT pasteConsumed = WM_APP + 20; // posted to itself once the paste read the clipboard
constexpr WPARAM echoMarker = 0xFFAA;
}

// Selection capture on Windows: a low-level keyboard hook that feeds the hotkey rules, the
// main window subclassed as the capture's message window in the clipboard viewer chain,
// the hook library's window-procedure hook for the copy report, the busy cursor and the
// liveness probe, and SendInput for the keystrokes.
class Win32CaptureBackend : public CaptureBackend
{
public:
    // Where the hook library and the busy cursor come from. Empty: both are written from
    // the program's resources into the program folder, as at every start.
    struct Files
    {
        juce::File hookLibrary;
        juce::File busyCursor;
    };

    explicit Win32CaptureBackend(Files files = {});
    ~Win32CaptureBackend() override;

    bool install(juce::Component& mainWindow, KeyboardRules& rules, CaptureSequence& sequence, CaptureState& state,
                 Callbacks callbacks) override;
    void remove() override;
    void openDocument(const juce::File& file) override;
    void raiseWindow(juce::Component& window) override;

    // KeyboardPlatform
    void postCommand(CaptureCommand command, int parameter) override;
    void injectKeys(const std::vector<KeyEvent>& events) override;
    void setKeyDown(int virtualKey, bool down) override;
    bool mainWindowInFront() override;
    bool bubbleVisible() override;

    // CapturePlatform
    bool prepareClipboardWatch() override;
    void passNotificationOn(const ClipboardNotification& notification, WindowId unlessTo) override;
    WindowId foregroundWindow() override;
    WindowId mainWindow() override;
    WindowId resolveTarget(WindowId foreground, bool& reader) override;
    void echoNotification(WindowId target, const ClipboardNotification& notification) override;
    juce::String clipboardText() override;
    void setClipboardText(const juce::String& text) override;
    void setClipboardTextForPaste(const juce::String& text) override;
    ClipboardContents saveClipboard() override;
    void restoreClipboard(const ClipboardContents& contents) override;
    void sendKeys(const std::vector<KeyEvent>& events) override;
    void setCopyImportant(bool important) override;
    void setBusyCursor(WindowId window, bool busy) override;

    // WatchdogTarget (the watchdog's thread)
    Round beginRound() override;
    void sendProbe() override;
    bool hooksAlive() override;
    void checkHelper() override;
    void restartProgram() override;

    HWND windowHandle() const { return mainHwnd; }
    HWND nextClipboardViewer() const { return nextViewer; }
    bool keyboardHookInstalled() const { return keyboardHook != nullptr; }
    bool runsUnderWow64() const { return underWow64; }
    // What the system does to a hook that has stopped answering in time: it is gone
    // without a word. The watchdog must notice.
    void loseKeyboardHook();
    PickhookLibrary& hookLibrary() { return pickhook; }

    // How long a message to another application may wait for it to answer.
    static constexpr UINT sendTimeoutMs = 250;

private:
    static LRESULT CALLBACK keyboardHookProc(int code, WPARAM kind, LPARAM event);
    static LRESULT CALLBACK captureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    void promisePaste();
    void joinClipboardChain();
    void leaveClipboardChain();
    bool writeOutFiles(juce::File& library, juce::File& cursor);

    Files files;
    PickhookLibrary pickhook;
    Win32Clipboard clipboard;
    juce::String pasteText;
    int pastePromises = 0;
    static constexpr int maxPastePromises = 3;

    HWND mainHwnd = nullptr;
    WNDPROC previousProc = nullptr;
    HWND nextViewer = nullptr;
    HHOOK keyboardHook = nullptr;
    bool underWow64 = false;
    bool isVistaOrLater = true;

    KeyboardRules* rules = nullptr;
    CaptureSequence* sequence = nullptr;
    CaptureState* state = nullptr;
    Callbacks callbacks;

    std::atomic<HWND> helperWindow { nullptr };
    std::atomic<bool> helperAnswer1 { false };
    std::atomic<bool> helperAnswer2 { false };

    static Win32CaptureBackend* active;
};
}

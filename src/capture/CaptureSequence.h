#pragma once
#include "capture/CaptureHost.h"
#include "capture/CapturePlatform.h"
#include "capture/CaptureState.h"
#include "capture/KeyboardRules.h"
#include <optional>

namespace polyglade
{
// The capture of a selection through the clipboard, and the substitution that pastes a
// translation over it. The capture puts a marker on the clipboard, sends Ctrl+C once the
// marker has arrived, and takes the next clipboard text that is not the marker. The
// user's clipboard, every format of it, is saved first and put back whenever the capture
// or the translation has not left something the user asked for there.
//
// Everything runs on the message thread: the platform turns its window messages, clipboard
// events and timers into these calls.
class CaptureSequence
{
public:
    // The text that marks the program's own clipboard content.
    static constexpr const char* captureMarker = "ADFA78E8-8E58-4445-B773-5FA96168D817";
    static constexpr int cursorTimeoutMs = 600;

    CaptureSequence(CapturePlatform& platform, CaptureHost& host, CaptureState& state, KeyboardRules& rules,
                    OneShotTimer& detectionTimer, OneShotTimer& cursorTimer);

    // A command from the keyboard rules (or another caller). Returns what the main
    // window's procedure answers: 1 for handled, 0 otherwise.
    int handleCommand(CaptureCommand command, int parameter);

    // Starts a capture; `hotkeyInitiated` when the hotkey asked for it (a tap that then
    // finds nothing selected is handed back to the system). False when none started.
    bool startCapture(bool hotkeyInitiated);

    // The clipboard changed.
    void onClipboardNotification(const ClipboardNotification& notification);
    // The application's copy reached the clipboard; `window` is under the pointer.
    void onCopySeen(WindowId window);
    void detectionTimerFired();
    void cursorTimerFired();
    // A program has read the translation that was put on the clipboard for pasting.
    void pasteConsumed();

    void sendCopyKeys(bool reader);
    void sendPasteKeys();
    void injectMarkerKey();

    // For the translation workflow.
    // Puts the user's clipboard back as it was before the capture, if it was saved.
    void restoreUserClipboard();
    // The translation goes on the clipboard: to stay there when the user asked for a copy,
    // else only until the paste has read it.
    void putTranslationOnClipboard(const juce::String& text);
    void removeBusyCursor();

    // At shutdown: a clipboard still waiting for its paste gets the user's content back.
    void shutdown();

    bool isArmed() const { return captureArmed; }
    bool isMarkerPending() const { return markerPending; }
    bool hasSavedClipboard() const { return savedClipboard.has_value(); }
    const juce::String& capturedText() const { return captured; }
    WindowId targetWindow() const { return target; }
    WindowId cursorWindow() const { return cursor; }

private:
    void endCapture();
    void saveUserClipboard();
    void handOver(const juce::String& text, WindowId window);

    CapturePlatform& platform;
    CaptureHost& host;
    CaptureState& state;
    KeyboardRules& rules;
    OneShotTimer& detectionTimer;
    OneShotTimer& cursorTimer;

    bool captureArmed = false;
    bool markerPending = false;
    bool hotkeyInitiated = false;
    bool restoreAfterPaste = false;
    WindowId target = 0;
    WindowId cursor = 0;
    juce::String captured;
    std::optional<ClipboardContents> savedClipboard;
};
}

#pragma once
#include "capture/KeyboardPlatform.h"
#include "translation/TranslationHost.h"
#include <cstdint>
#include <vector>
#include <juce_core/juce_core.h>

namespace polyglade
{
// One format of the clipboard's content, as bytes: a Windows clipboard format (by name
// or number) or an X11 selection target (by atom name). Only the platform that saved it
// reads it back.
struct ClipboardFormat
{
    juce::String name;
    juce::MemoryBlock data;

    bool operator==(const ClipboardFormat&) const = default;
};

// Everything the clipboard held, so that a capture can put it back as it was. Empty
// when the clipboard was empty.
struct ClipboardContents
{
    std::vector<ClipboardFormat> formats;

    bool isEmpty() const { return formats.empty(); }
    bool operator==(const ClipboardContents&) const = default;
};

// A change of the clipboard as the system reported it. On Windows the two values are the
// WM_DRAWCLIPBOARD parameters, passed on unchanged down the viewer chain.
struct ClipboardNotification
{
    static constexpr std::uintptr_t echoMarker = 0xFFAA;

    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;

    bool isEcho() const { return wParam == echoMarker; }
};

// A timer that fires once per start, on the message thread.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// What the capture sequence needs of the system: the clipboard, the keys, the windows.
class CapturePlatform
{
public:
    virtual ~CapturePlatform() = default;

    // Makes sure clipboard changes reach the program (Windows: the main window heads the
    // clipboard viewer chain, rejoining it when another viewer took its place). False
    // when no capture should start now.
    virtual bool prepareClipboardWatch() = 0;
    // Hands a clipboard notification to the viewers after the program (Windows: the next
    // viewer in the chain, unless that is `unlessTo`). Nothing on X11, where every
    // interested program hears of changes by itself.
    virtual void passNotificationOn(const ClipboardNotification& notification, WindowId unlessTo) = 0;

    virtual WindowId foregroundWindow() = 0;
    virtual WindowId mainWindow() = 0;
    // The window that gets the echo of the capture's clipboard notification. `reader` is
    // set when it is the e-book reader that needs Escape before it copies.
    virtual WindowId resolveTarget(WindowId foreground, bool& reader) = 0;
    // Forwards the capture's clipboard notification to the target application, which may
    // watch the clipboard itself; bounded in time, so a hung application holds up nothing.
    virtual void echoNotification(WindowId target, const ClipboardNotification& notification) = 0;

    // The clipboard's text, empty when it holds none.
    virtual juce::String clipboardText() = 0;
    virtual void setClipboardText(const juce::String& text) = 0;
    // The same, and later calls CaptureSequence::pasteConsumed once a program has read the
    // text (the paste has happened).
    virtual void setClipboardTextForPaste(const juce::String& text) = 0;
    virtual ClipboardContents saveClipboard() = 0;
    // Puts back what saveClipboard returned; empty contents leave the clipboard empty.
    virtual void restoreClipboard(const ClipboardContents& contents) = 0;

    // Sends keystrokes to the foreground application (Ctrl+C, Ctrl+V, the marker key).
    // Modifiers the user still holds must not change them.
    virtual void sendKeys(const std::vector<KeyEvent>& events) = 0;
    // Tells the copy watch that the next clipboard change is the application's copy; it
    // reports it through CaptureSequence::onCopySeen with the window under the pointer.
    virtual void setCopyImportant(bool important) = 0;
    virtual void setBusyCursor(WindowId window, bool busy) = 0;

    // The selection of the focused application read without copying it (X11: PRIMARY
    // when the focused application owns it). False where that is not to be had.
    virtual bool readSelectionWithoutCopy(juce::String& text, WindowId& window)
    {
        juce::ignoreUnused(text, window);
        return false;
    }
};
}

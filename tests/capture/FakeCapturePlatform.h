/*
 * Fakes for the capture tests. FakeCapturePlatform implements both the keyboard and the capture
 * platform interfaces over an in-memory clipboard, and records each call in a public vector or
 * counter for the tests to inspect. FakeTimer records its starts and interval but never fires; a
 * test calls the sequence's fired method instead. FakeCaptureHost answers the sequence's option
 * queries from public fields and counts each program action. PrintTo lets gtest print key events
 * as down or up with a hexadecimal key code.
 */
#pragma once
#include "capture/CaptureHost.h"
#include "capture/CapturePlatform.h"
#include "capture/KeyboardPlatform.h"
#include "capture/WatchdogTarget.h"
#include <atomic>
#include <ostream>
#include <utility>
#include <vector>

namespace polyglade
{
// Readable key events in test failures.
inline void PrintTo(const KeyEvent& event, std::ostream* out)
{
    *out << (event.release ? "up " : "down ") << std::hex << "0x" << event.virtualKey << std::dec;
}
}

namespace polyglade::test
{
// A fake system for the capture's portable logic: a clipboard held in memory, windows as
// plain numbers, and every key, command, cursor and notification recorded.
class FakeCapturePlatform : public KeyboardPlatform, public CapturePlatform
{
public:
    // Distinct window numbers; the editor is the default foreground, so it becomes the capture's
    // target.
    static constexpr WindowId mainWindowId = 1;
    static constexpr WindowId editorWindow = 7;
    static constexpr WindowId nextViewerWindow = 9;

    // The clipboard: its formats, the first "text" one being its text.
    ClipboardContents clipboard;
    // Replaces every format, so a user's image is dropped until a restore brings it back.
    void putText(const juce::String& text) { clipboard = textContents(text); }
    static ClipboardContents textContents(const juce::String& text);
    juce::String textOnClipboard() const;

    // KeyboardPlatform
    std::vector<std::pair<CaptureCommand, int>> commands;
    // Keys the rules inject into the system, such as a replayed tap or a combination, kept apart
    // from keysSent, which the sequence sends to the target.
    std::vector<KeyEvent> injected;
    // Kept in order, so KeyboardRulesTest can check that the last change leaves the hotkey up.
    std::vector<std::pair<int, bool>> keyStateChanges;
    bool mainInFront = false;
    bool bubbleShows = false;

    void postCommand(CaptureCommand command, int parameter) override { commands.emplace_back(command, parameter); }
    void injectKeys(const std::vector<KeyEvent>& events) override { injected.insert(injected.end(), events.begin(), events.end()); }
    void setKeyDown(int virtualKey, bool down) override { keyStateChanges.emplace_back(virtualKey, down); }
    bool mainWindowInFront() override { return mainInFront; }
    bool bubbleVisible() override { return bubbleShows; }

    // CapturePlatform
    bool watchReady = true;
    WindowId foreground = editorWindow;
    bool foregroundIsReader = false;
    std::vector<std::pair<ClipboardNotification, WindowId>> passedOn; // notification, unlessTo
    std::vector<WindowId> echoes;
    std::vector<juce::String> textsSet;
    std::vector<juce::String> textsSetForPaste;
    int saves = 0;
    std::vector<ClipboardContents> restores;
    std::vector<KeyEvent> keysSent;
    std::vector<bool> copyImportant;
    std::vector<std::pair<WindowId, bool>> busyCursors;
    juce::String selectionWithoutCopy; // X11's PRIMARY stand-in; empty: not available

    bool prepareClipboardWatch() override { return watchReady; }
    void passNotificationOn(const ClipboardNotification& n, WindowId unlessTo) override { passedOn.emplace_back(n, unlessTo); }
    WindowId foregroundWindow() override { return foreground; }
    WindowId mainWindow() override { return mainWindowId; }
    // The window passes through unchanged, and whether it counts as the reader is set by
    // foregroundIsReader.
    WindowId resolveTarget(WindowId window, bool& reader) override
    {
        reader = foregroundIsReader;
        return window;
    }
    void echoNotification(WindowId target, const ClipboardNotification&) override { echoes.push_back(target); }
    juce::String clipboardText() override { return textOnClipboard(); }
    // Records the marker text and then leaves text alone on the clipboard.
    void setClipboardText(const juce::String& text) override
    {
        textsSet.push_back(text);
        putText(text);
    }
    // Kept apart from textsSet, so a test can tell the marker from the text meant for the paste.
    void setClipboardTextForPaste(const juce::String& text) override
    {
        textsSetForPaste.push_back(text);
        putText(text);
    }
    // Counts each save and returns the current contents by value, so later changes to the
    // clipboard do not alter the saved copy.
    ClipboardContents saveClipboard() override
    {
        ++saves;
        return clipboard;
    }
    // Records each restore, so a test can count them, and replaces the clipboard with the given
    // contents.
    void restoreClipboard(const ClipboardContents& contents) override
    {
        restores.push_back(contents);
        clipboard = contents;
    }
    void sendKeys(const std::vector<KeyEvent>& events) override { keysSent.insert(keysSent.end(), events.begin(), events.end()); }
    void setCopyImportant(bool important) override { copyImportant.push_back(important); }
    void setBusyCursor(WindowId window, bool busy) override { busyCursors.emplace_back(window, busy); }
    // An empty selectionWithoutCopy means no selection can be read, and the capture must fall back
    // to the copy.
    bool readSelectionWithoutCopy(juce::String& text, WindowId& window) override
    {
        if (selectionWithoutCopy.isEmpty())
            return false;
        text = selectionWithoutCopy;
        window = foreground;
        return true;
    }
};

// A timer the test fires by hand.
class FakeTimer : public OneShotTimer
{
public:
    // Counts each start, so a restart shows as a second start with the newest interval.
    void start(int milliseconds) override
    {
        running = true;
        interval = milliseconds;
        ++starts;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    bool running = false;
    int interval = 0;
    int starts = 0;
};

// The rest of the program as the capture sees it.
class FakeCaptureHost : public CaptureHost
{
public:
    // Defaults: neither copy nor substitute, a 500 ms detection timeout, and translations that
    // start.
    bool copy = false;
    bool substitute = false;
    int timeout = 500;
    bool translationStarts = true;
    std::vector<std::pair<juce::String, WindowId>> translations;
    int mainWindowShows = 0, settingsFileOpens = 0, bubbleCloses = 0, mainWindowHides = 0;
    bool bubbleShows = false;

    bool copyTranslatedTextToClipboard() const override { return copy; }
    bool substituteSelectedTextWithTranslation() const override { return substitute; }
    int detectionTimeout() const override { return timeout; }
    // Records every request, even one that it then reports as failing to start.
    bool startTranslation(const juce::String& text, WindowId window) override
    {
        translations.emplace_back(text, window);
        return translationStarts;
    }
    void showAndRaiseMainWindow() override { ++mainWindowShows; }
    void openSettingsFile() override { ++settingsFileOpens; }
    void closeBubble() override { ++bubbleCloses; }
    void hideMainWindow() override { ++mainWindowHides; }
    bool bubbleVisible() const override { return bubbleShows; }
};
}

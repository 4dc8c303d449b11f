#pragma once
#include "capture/CapturePlatform.h"
#include "capture/KeyboardPlatform.h"
#include "capture/WatchdogTarget.h"
#include <functional>
#include <memory>

namespace juce { class Component; }

namespace polyglade
{
class CaptureSequence;
class KeyboardRules;
struct CaptureState;

// One system's side of the selection capture: the keyboard hook or key grab that feeds the
// keyboard rules, the clipboard and its change notifications, key injection, the busy
// cursor and the watchdog's probe. win32/ and x11/ each hold one; tests use a fake.
class CaptureBackend : public KeyboardPlatform, public CapturePlatform, public WatchdogTarget
{
public:
    // What the backend reports back to the program.
    struct Callbacks
    {
        std::function<bool()> bubbleVisible;
        // The program must start anew (the watchdog found the hooks dead); called on the
        // watchdog's thread.
        std::function<void()> restartProgram;
    };

    // Installs the hooks (or grabs) for `mainWindow`, feeding `rules` and `sequence` on the
    // message thread. False when the capture cannot run (the user has been told why); the
    // program then runs without it.
    virtual bool install(juce::Component& mainWindow, KeyboardRules& rules, CaptureSequence& sequence,
                         CaptureState& state, Callbacks callbacks) = 0;
    // Undoes install; safe to call when install failed or never ran.
    virtual void remove() = 0;

    // The hotkey changed (the rules already hold the new code).
    virtual void hotkeyChanged(int virtualKey) { juce::ignoreUnused(virtualKey); }
    // Escape matters to the program only while the bubble or the main window is in front;
    // a system that must grab keys grabs it only then.
    virtual void escapeWanted(bool wanted) { juce::ignoreUnused(wanted); }

    // Opens a document in the user's program for its type (the settings file).
    virtual void openDocument(const juce::File& file) = 0;
    // Brings the main window to the front over every other window.
    virtual void raiseWindow(juce::Component& window) = 0;
};

// The backend of the system the program was built for.
std::unique_ptr<CaptureBackend> createCaptureBackend();
}

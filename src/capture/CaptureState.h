#pragma once
#include <atomic>

namespace polyglade
{
// The flags the keyboard rules, the capture sequence, the translation workflow and the
// watchdog share. All but keyboardAlive live on the message thread.
struct CaptureState
{
    // From a hotkey tap until the capture or the translation it started has ended. While
    // it is set, further taps start nothing.
    bool capturePending = false;

    // Set when the marker key passed the keyboard rules; read and cleared by the watchdog
    // thread.
    std::atomic<bool> keyboardAlive { false };
};
}

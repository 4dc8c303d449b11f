#pragma once
#include <functional>
#include <memory>

namespace polyglade
{
// A second start of the program asks the running one to show its main window, so that a
// user whose desktop shows no tray icon still reaches the settings. On Windows JUCE's
// instance lock carries the message (the application's anotherInstanceStarted); on X11
// the running instance listens on a socket of the user's own.
class SecondStartListener
{
public:
    // Calls `showMainWindow` on the message thread whenever a second start asks.
    explicit SecondStartListener(std::function<void()> showMainWindow);
    ~SecondStartListener();

    bool listening() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// Called by a second start before it ends: true when the running instance got the request.
bool askRunningInstanceToShow();
}

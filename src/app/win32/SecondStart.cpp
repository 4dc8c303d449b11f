#include "app/SecondStart.h"

// JUCE's instance lock carries a second start's message on Windows: the application's
// anotherInstanceStarted shows the main window, and nothing else listens.
namespace polyglade
{
struct SecondStartListener::Impl
{
};

SecondStartListener::SecondStartListener(std::function<void()>) {}
SecondStartListener::~SecondStartListener() = default;

bool SecondStartListener::listening() const
{
    return true;
}

bool askRunningInstanceToShow()
{
    return false;
}
}

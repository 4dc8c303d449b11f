#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if defined(__linux__)
#include <X11/Xlib.h>
#include <cstdio>

namespace
{
// What JUCE does for the program, a JUCE application, and not for a test binary: Xlib made
// safe for threads, and X errors answered instead of Xlib's own handler ending the process.
// Without it a test died of an error the program lives through, such as a shared-memory
// image of JUCE's that the X server only attaches after JUCE has already let it go.
int reportXError(Display* display, XErrorEvent* error)
{
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error ignored, as the program ignores it: %s (request %d.%d)\n", text,
                 error->request_code, error->minor_code);
    return 0;
}
}
#endif

// Every test binary runs its tests with JUCE initialised, as the program does, so that
// message-thread objects (timers, components, the properties file) behave as in use.
int main(int argc, char** argv)
{
#if defined(__linux__)
    XInitThreads();
    XSetErrorHandler(reportXError);
#endif
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

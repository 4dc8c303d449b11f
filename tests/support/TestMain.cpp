#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test binary runs its tests with JUCE initialised, as the program does, so that
// message-thread objects (timers, components, the properties file) behave as in use.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

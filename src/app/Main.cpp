#include <juce_gui_basics/juce_gui_basics.h>

class JUCEHelloWorldApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Polyglade"; }
    const juce::String getApplicationVersion() override { return POLYGLADE_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
};

START_JUCE_APPLICATION(JUCEHelloWorldApplication)

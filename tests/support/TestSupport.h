#pragma once
#include <juce_core/juce_core.h>

namespace polyglade::test
{
// A fresh folder under the system's temporary folder, deleted with the object.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const juce::File& folder() const { return dir; }
    juce::File file(const juce::String& name) const { return dir.getChildFile(name); }

private:
    juce::File dir;
};

// True when an X display (or, on Windows, a desktop) is there to show windows on.
bool displayAvailable();
}

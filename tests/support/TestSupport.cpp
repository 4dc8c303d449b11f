#include "support/TestSupport.h"
#include <cstdlib>

namespace polyglade::test
{
TemporaryFolder::TemporaryFolder()
    : dir(juce::File::getSpecialLocation(juce::File::tempDirectory)
              .getNonexistentChildFile("polyglade-test", "", false))
{
    dir.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    dir.deleteRecursively();
}

bool displayAvailable()
{
#ifdef _WIN32
    return true;
#else
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0;
#endif
}
}

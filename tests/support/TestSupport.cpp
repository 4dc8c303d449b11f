#include "support/TestSupport.h"
#include <cstdlib>
#include <random>

namespace polyglade::test
{
TemporaryFolder::TemporaryFolder()
{
    // Test binaries run in parallel: the name is random and creation is checked, so two
    // processes practically never share a folder.
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    std::random_device entropy;
    for (;;)
    {
        const auto name = juce::String::toHexString((juce::int64) (((uint64_t) entropy() << 32) | entropy()));
        dir = temp.getChildFile("polyglade-test-" + name);
        if (!dir.exists() && dir.createDirectory())
            break;
    }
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

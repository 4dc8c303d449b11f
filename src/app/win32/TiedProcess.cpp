#include "app/LocalServiceLauncher.h"

// Windows reaches the translation service over the network like any host and never
// starts one itself.
namespace polyglade::detail
{
int startTiedProcess(const juce::StringArray&) { return 0; }
bool processIsRunning(int) { return false; }
void stopProcess(int) {}
}

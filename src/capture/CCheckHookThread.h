#pragma once
#include "capture/WatchdogTarget.h"
#include <juce_core/juce_core.h>

// Proves every interval that the capture's hooks still run, and restarts the program when
// one of them has died (a hook that takes too long is silently removed by the system).
class CCheckHookThread : public juce::Thread
{
public:
    static constexpr int defaultIntervalMs = 1500;

    explicit CCheckHookThread(polyglade::WatchdogTarget& target, int intervalMs = defaultIntervalMs);
    ~CCheckHookThread() override;

    // One round; false when the program is being restarted and the watchdog ends.
    bool runRound();

    void run() override;

private:
    polyglade::WatchdogTarget& target;
    const int intervalMs;

    JUCE_DECLARE_NON_COPYABLE(CCheckHookThread)
};

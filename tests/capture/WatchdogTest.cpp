/*
 * Tests CCheckHookThread against a fake target whose hook liveness the test sets and whose calls
 * are counted atomically, since the threaded tests run rounds on another thread. runRound returns
 * true to go on. A round whose hooks are dead restarts the program once and returns false, which
 * also ends the thread. The Round returned by beginRound decides which check a round makes.
 */
#include "capture/CCheckHookThread.h"
#include <gtest/gtest.h>
#include <atomic>

using namespace polyglade;

namespace
{
// A fake system for the watchdog: hooks alive or dead on request, every call counted.
class FakeWatchdogTarget : public WatchdogTarget
{
public:
    // Returned unchanged by each beginRound; tests assign it before a round to choose that round's
    // checks.
    Round round;
    std::atomic<bool> alive { true };
    std::atomic<int> probes { 0 }, aliveChecks { 0 }, helperChecks { 0 }, restarts { 0 };

    Round beginRound() override { return round; }
    void sendProbe() override { ++probes; }
    bool hooksAlive() override
    {
        ++aliveChecks;
        return alive;
    }
    void checkHelper() override { ++helperChecks; }
    void restartProgram() override { ++restarts; }
};
}

TEST(Watchdog, LiveHooksGoOnADeadHookRestartsTheProgram)
{
    FakeWatchdogTarget target;
    // The second argument is the round's wait in milliseconds; 1 keeps these rounds quick.
    CCheckHookThread watchdog(target, 1);
    EXPECT_TRUE(watchdog.runRound());
    EXPECT_TRUE(watchdog.runRound());
    EXPECT_EQ(target.restarts, 0);

    target.alive = false;
    EXPECT_FALSE(watchdog.runRound());
    // Three rounds, each with one probe and one liveness check; only the failing third round
    // restarted the program.
    EXPECT_EQ(target.probes, 3);
    EXPECT_EQ(target.aliveChecks, 3);
    EXPECT_EQ(target.restarts, 1);
}

TEST(Watchdog, ASixtyFourBitForegroundChecksTheHelperAndAnUnopenedOneNothing)
{
    FakeWatchdogTarget target;
    target.alive = false;
    CCheckHookThread watchdog(target, 1);

    // With this round the helper is checked instead of the hooks, so the dead hooks do not matter
    // and the round goes on; the next one checks nothing but still probes.
    target.round = { true, true };
    EXPECT_TRUE(watchdog.runRound());
    target.round = { false, false };
    EXPECT_TRUE(watchdog.runRound());

    EXPECT_EQ(target.probes, 2);
    EXPECT_EQ(target.helperChecks, 1);
    EXPECT_EQ(target.aliveChecks, 0);
    EXPECT_EQ(target.restarts, 0);
}

TEST(Watchdog, TheThreadProbesUntilStoppedAndStopsWithoutWaitingOutItsInterval)
{
    FakeWatchdogTarget target;
    {
        CCheckHookThread watchdog(target, 60000);
        watchdog.startThread();
        // Waits up to about a second, in 2 ms steps, for the first probe.
        for (int i = 0; i < 500 && target.probes == 0; ++i)
            juce::Thread::sleep(2);
        // The round's wait is a minute long: only a stop that wakes it ends the thread in time.
        EXPECT_TRUE(watchdog.stopThread(2000));
    }
    // Exactly one probe: the stop woke the minute-long wait before a second round could start.
    EXPECT_EQ(target.probes, 1);
    EXPECT_EQ(target.restarts, 0);
}

TEST(Watchdog, ADeadHookEndsTheThreadAfterOneRestart)
{
    FakeWatchdogTarget target;
    target.alive = false;
    CCheckHookThread watchdog(target, 1);
    watchdog.startThread();
    // Waits up to about two seconds for the thread to end on its own after the dead hook.
    for (int i = 0; i < 1000 && watchdog.isThreadRunning(); ++i)
        juce::Thread::sleep(2);
    EXPECT_FALSE(watchdog.isThreadRunning());
    EXPECT_EQ(target.restarts, 1);
}

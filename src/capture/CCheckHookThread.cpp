/*
 * A watchdog thread that repeats rounds until it is asked to exit or a round fails. Each round
 * begins, sends a probe and waits one interval, then either checks the helper or restarts the
 * program when the hooks died.
 */
#include "capture/CCheckHookThread.h"

CCheckHookThread::CCheckHookThread(polyglade::WatchdogTarget& t, int interval)
    : juce::Thread("Polyglade Check Hook Thread"), target(t), intervalMs(interval)
{
}

CCheckHookThread::~CCheckHookThread()
{
    stopThread(2000);
}

bool CCheckHookThread::runRound()
{
    const auto round = target.beginRound();
    target.sendProbe();
    wait(intervalMs);
    if (threadShouldExit())
        return false;

    if (round.foreground64)
        target.checkHelper();
    else if (round.inspected && !target.hooksAlive())
    {
        target.restartProgram();
        return false;
    }
    return true;
}

void CCheckHookThread::run()
{
    while (!threadShouldExit())
        if (!runRound())
            return;
}

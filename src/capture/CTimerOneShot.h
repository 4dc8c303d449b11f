#pragma once
#include "capture/CapturePlatform.h"
#include <functional>
#include <juce_events/juce_events.h>

// A JUCE timer that stops itself before it calls its owner, so it fires once per start.
class CTimerOneShot : public juce::Timer, public polyglade::OneShotTimer
{
public:
    explicit CTimerOneShot(std::function<void()> fired) : onFired(std::move(fired)) {}

    void start(int milliseconds) override { startTimer(milliseconds); }
    void stop() override { stopTimer(); }
    bool isRunning() const override { return isTimerRunning(); }

    void timerCallback() override
    {
        stopTimer();
        if (onFired)
            onFired();
    }

private:
    std::function<void()> onFired;
};

// The capture's second timer (the busy cursor's), of its own class so the two never mix.
class CTimerOneShotSecond : public CTimerOneShot
{
public:
    using CTimerOneShot::CTimerOneShot;
};

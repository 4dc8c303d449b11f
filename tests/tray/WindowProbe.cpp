/*
 * Runs JUCE's message loop for a given time so queued work happens.
 */
#include "tray/WindowProbe.h"

namespace polyglade::test
{
void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
}

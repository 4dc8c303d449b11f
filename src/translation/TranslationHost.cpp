/*
 * Default implementations: interface texts go through JUCE's current translation mappings, and
 * posted tasks go through JUCE's asynchronous message queue.
 */
#include "translation/TranslationHost.h"
#include <juce_events/juce_events.h>

namespace polyglade
{
juce::String TranslationHost::interfaceText(const juce::String& germanText) const
{
    return juce::translate(germanText);
}

void TranslationHost::postToMessageThread(std::function<void()> task)
{
    juce::MessageManager::callAsync(std::move(task));
}
}

/*
 * Records what the translation workflow asks of its host and serves a fixed list of six language
 * codes. Posted tasks wait in a mutex-guarded deque; the test pulls them one at a time with
 * runNextPostedTask, which blocks on a condition variable until postToMessageThread adds one or
 * the wait runs out.
 */
#include "support/FakeTranslationHost.h"
#include "presentation/RightToLeftText.h"
#include "translation/TranslationText.h"

namespace polyglade::test
{
FakeTranslationHost::FakeTranslationHost()
    : codes({ "", "de", "en", "fr", "iw", "ar" })
{
}

juce::String FakeTranslationHost::codeAt(int position) const
{
    return codes[position];
}

int FakeTranslationHost::findCode(const juce::String& code) const
{
    // Returns -1 for a code not in the list.
    return codes.indexOf(code);
}

bool FakeTranslationHost::isRightToLeftAt(int position) const
{
    return position == hebrew || position == arabic;
}

void FakeTranslationHost::showTranslation(int x, int y, const juce::String& text, const juce::String& detectedCode, bool success,
                                          int resultLanguage)
{
    bubbles.push_back({ x, y, text, detectedCode, success, resultLanguage });
}

juce::String FakeTranslationHost::toVisualOrder(const juce::String& logicalText)
{
    return fakeToVisualOrder(logicalText);
}

juce::String FakeTranslationHost::reorderSentencesForDisplay(const juce::String& visualText)
{
    return fakeReorderSentencesForDisplay(visualText);
}

void FakeTranslationHost::postToMessageThread(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> guard(queueLock);
        posted.push_back(std::move(task));
    }
    // Notified after the lock is released, so a woken waiter does not block on the lock straight
    // away.
    queueChanged.notify_all();
}

bool FakeTranslationHost::runNextPostedTask(std::chrono::milliseconds wait)
{
    std::function<void()> task;
    {
        std::unique_lock<std::mutex> guard(queueLock);
        if (!queueChanged.wait_for(guard, wait, [this] { return !posted.empty(); }))
            return false;
        task = std::move(posted.front());
        posted.pop_front();
    }
    // Run outside the lock, so a task may post further tasks without deadlocking.
    task();
    return true;
}

size_t FakeTranslationHost::postedTaskCount()
{
    const std::lock_guard<std::mutex> guard(queueLock);
    return posted.size();
}

juce::String fakeToVisualOrder(const juce::String& logicalText)
{
    juce::String reversed;
    // Reverses by character: "abc" becomes "cba".
    for (int i = logicalText.length(); --i >= 0;)
        reversed += juce::String::charToString(logicalText[i]);
    return reversed;
}

juce::String fakeReorderSentencesForDisplay(const juce::String& visualText)
{
    // The rearrangement needs no FriBidi: the program's own function serves the fake too.
    return polyglade::reorderSentencesForDisplay(visualText);
}
}

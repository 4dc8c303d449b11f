#include "support/FakeTranslationHost.h"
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
    return codes.indexOf(code);
}

bool FakeTranslationHost::isRightToLeftAt(int position) const
{
    return position == hebrew || position == arabic;
}

void FakeTranslationHost::showTranslation(int x, int y, const juce::String& text, const juce::String& detectedCode, bool success)
{
    bubbles.push_back({ x, y, text, detectedCode, success });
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
    for (int i = logicalText.length(); --i >= 0;)
        reversed += juce::String::charToString(logicalText[i]);
    return reversed;
}

juce::String fakeReorderSentencesForDisplay(const juce::String& visualText)
{
    // Reverse, cut after each mark, put the segments in reverse order, reverse again.
    const auto reversed = fakeToVisualOrder(visualText);
    juce::StringArray segments;
    juce::String segment;
    for (int i = 0; i < reversed.length(); ++i)
    {
        segment += juce::String::charToString(reversed[i]);
        if (isSentenceMark(reversed[i]))
        {
            segments.add(segment);
            segment.clear();
        }
    }
    if (segment.isNotEmpty())
        segments.add(segment);
    juce::String joined;
    for (int i = segments.size(); --i >= 0;)
        joined += segments[i];
    return fakeToVisualOrder(joined);
}
}

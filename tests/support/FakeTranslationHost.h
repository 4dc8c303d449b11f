#pragma once
#include "translation/CCurlLibrary.h"
#include "translation/TranslationHost.h"
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace polyglade::test
{
// A stand-in for the central component: a small language list, settings as plain fields,
// and every effect of a translation recorded instead of performed. Tasks posted to the
// "message thread" wait in a queue until the test runs them on its own thread.
class FakeTranslationHost : public TranslationHost
{
public:
    struct Bubble
    {
        int x = 0;
        int y = 0;
        juce::String text;
        juce::String detectedCode;
        bool success = false;
        int language = -1; // the position of the language the text is in
    };

    // Positions: 0 automatic, 1 de, 2 en, 3 fr, 4 iw (Hebrew), 5 ar (Arabic).
    static constexpr int automatic = 0, german = 1, english = 2, french = 3, hebrew = 4, arabic = 5;

    FakeTranslationHost();

    // Settings and capture, set by the test.
    int source = automatic;
    int target = english;
    bool copyToClipboard = false;
    bool substitute = false;
    bool useDictionary = false;
    ServiceLocations locations;
    CCurlLibrary* curl = nullptr;
    juce::String selection;
    WindowId window = 1;

    // What the workflow did.
    int clipboardRestores = 0;
    std::vector<juce::String> clipboardTexts;
    int pastes = 0;
    std::vector<Bubble> bubbles;
    int busyCursorRemovals = 0;
    int capturePendingClears = 0;

    // Runs the next posted task on this thread; false when none came within the wait.
    bool runNextPostedTask(std::chrono::milliseconds wait = std::chrono::seconds(10));
    size_t postedTaskCount();

    int sourceIndex() const override { return source; }
    int targetIndex() const override { return target; }
    juce::String codeAt(int position) const override;
    int automaticIndex() const override { return automatic; }
    int findCode(const juce::String& code) const override;
    bool isRightToLeftAt(int position) const override;
    bool copyTranslatedTextToClipboard() const override { return copyToClipboard; }
    bool substituteSelectedTextWithTranslation() const override { return substitute; }
    bool useGoogleDictionary() const override { return useDictionary; }
    ServiceLocations serviceLocations() const override { return locations; }
    CCurlLibrary* curlLibrary() override { return curl; }
    juce::String capturedText() const override { return selection; }
    WindowId targetWindow() const override { return window; }
    void restoreClipboardText() override { ++clipboardRestores; }
    void setClipboardText(const juce::String& text) override { clipboardTexts.push_back(text); }
    void sendPasteKeys() override { ++pastes; }
    void removeBusyCursor() override { ++busyCursorRemovals; }
    void clearCapturePending() override { ++capturePendingClears; }
    juce::Point<int> mousePosition() const override { return { 100, 200 }; }
    void showTranslation(int x, int y, const juce::String& text, const juce::String& detectedCode, bool success,
                         int resultLanguage) override;
    juce::String toVisualOrder(const juce::String& logicalText) override;
    juce::String reorderSentencesForDisplay(const juce::String& visualText) override;
    void postToMessageThread(std::function<void()> task) override;

private:
    juce::StringArray codes;
    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> posted;
};

// The fake's right-to-left conversion: the characters in reverse order, which is what the
// real conversion gives for a single right-to-left run.
juce::String fakeToVisualOrder(const juce::String& logicalText);
// The fake's sentence reordering: every sentence (ending with its mark) reversed in place.
juce::String fakeReorderSentencesForDisplay(const juce::String& visualText);
}

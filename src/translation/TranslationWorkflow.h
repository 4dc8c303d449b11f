#pragma once
#include "translation/TranslationHost.h"
#include "translation/TranslationText.h"
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace polyglade
{
// Everything one translation needs and produces. Prepared on the message thread, filled
// by the requests on the worker thread, finished on the message thread again; the
// hand-overs go through thread start and the posted finishing, so it needs no lock.
struct TranslationRun
{
    // Prepared from the host.
    std::vector<juce::String> pieces; // encoded
    bool dictionaryMode = false;
    int sourceIndex = 0;
    int targetIndex = 1;
    int automaticIndex = 0;
    juce::String sourceCode;
    juce::String targetCode;
    ServiceLocations locations;
    bool copyResult = false;
    bool substitute = false;
    WindowId targetWindow = 0;
    // Line breaks of the selection, counted both ways; the finishing uses the one that
    // matches the direction of the language the result is in.
    std::vector<int> lineBreaksForwards;
    std::vector<int> lineBreaksBackwards;
    // The cleaned selection is empty (only blanks, slashes or line breaks).
    bool nothingToTranslate = false;
    juce::String connectionMessage;
    juce::String notTranslatedMessage;

    // Results of the requests.
    juce::String result;
    juce::String detectedCode;
    bool swapped = false;
    bool sourceReplaced = false;
    bool success = false;
    // Every piece came back translated. Only a complete translation goes to the clipboard
    // or replaces the selection; anything less is shown in the bubble.
    bool complete = false;

    // Set when the program shuts down: the requests stop, the finishing is dropped.
    std::atomic<bool> abandoned { false };
    // The libcurl object the requests use (null when there is none).
    CCurlLibrary* curl = nullptr;
};

// The way from a captured selection to the finished result: cleaning and splitting,
// language detection with the swap of source and target, the dictionary for short texts,
// the translation requests, and the finishing (clipboard, paste or bubble, busy cursor).
//
// The requests run on a worker thread so the message thread (and with it the keyboard
// hook) never waits for the network. The preparation and the finishing run on the message
// thread. The host keeps capturePending set until the finishing, so translations never
// overlap.
//
// Ownership: the central component owns the workflow and the libcurl object. It must call
// abandon() (or delete the workflow) before it deletes the libcurl object.
class TranslationWorkflow
{
public:
    explicit TranslationWorkflow(TranslationHost& host);
    ~TranslationWorkflow();

    // Starts the translation of the host's captured text. Returns false, doing nothing,
    // while an earlier translation has not finished.
    bool translateCapturedText();
    bool isRunning() const { return running != nullptr; }

    // At shutdown: ends a running translation at once. Its transfer is cancelled, its
    // finishing never runs, and the worker is gone when this returns.
    void abandon();

    // What outlives a translation.
    const juce::String& resultText() const { return lastResult; }
    const juce::String& lastDetectedLanguage() const { return lastDetected; }
    WindowId bubbleForegroundWindow() const { return bubbleWindow; }

    // The steps, callable one by one.
    static std::shared_ptr<TranslationRun> prepare(TranslationHost& host);
    // Detection, dictionary and translation requests (worker thread). Only the host's
    // codeAt and findCode are used.
    static void performRequests(TranslationRun& run, const TranslationHost& catalog);
    void finish(TranslationRun& run);

    static const char* connectionMessageKey();
    static const char* notTranslatedMessageKey();

private:
    void joinWorker();

    TranslationHost& host;
    std::shared_ptr<TranslationRun> running;
    std::thread worker;

    juce::String lastResult;
    juce::String lastDetected;
    WindowId bubbleWindow = 0;

    JUCE_DECLARE_NON_COPYABLE(TranslationWorkflow)
};
}

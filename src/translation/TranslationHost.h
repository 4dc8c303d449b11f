#pragma once
#include "translation/ServiceRequests.h"
#include <cstdint>
#include <functional>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
class CCurlLibrary;

// The identity of a top-level window (a HWND or an X window id on the host's side); only
// compared, never used.
using WindowId = std::uintptr_t;

// What the translation workflow needs of the central component, which implements it.
//
// Threads: everything is called on the message thread, with three exceptions that the
// workflow's worker thread also calls: codeAt and findCode (the catalog is built once at
// start-up and never changes afterwards) and postToMessageThread.
class TranslationHost
{
public:
    virtual ~TranslationHost() = default;

    // Current positions in the translation language catalog. The workflow reads them when
    // a translation starts and never changes them: swaps and detected sources live in the
    // translation's own copy.
    virtual int sourceIndex() const = 0;
    virtual int targetIndex() const = 0;

    // Catalog look-ups.
    virtual juce::String codeAt(int position) const = 0;           // any thread
    virtual int automaticIndex() const = 0;
    virtual int findCode(const juce::String& code) const = 0;      // any thread; -1 when unknown
    virtual bool isRightToLeftAt(int position) const = 0;          // Arabic, Persian, Hebrew, Urdu, Yiddish

    // Working copies of the settings.
    virtual bool copyTranslatedTextToClipboard() const = 0;
    virtual bool substituteSelectedTextWithTranslation() const = 0;
    virtual bool useGoogleDictionary() const = 0;
    // Hosts (with or without their own scheme), service key and the home page address
    // that goes out as referer.
    virtual ServiceLocations serviceLocations() const = 0;

    // The libcurl object, or null while there is none (requests then fail as noHandle).
    virtual CCurlLibrary* curlLibrary() = 0;

    // The capture: the selection as it arrived, the foreground window it came from, and
    // what the capture side offers for the result.
    virtual juce::String capturedText() const = 0;
    virtual WindowId targetWindow() const = 0;
    virtual void restoreClipboardText() = 0;
    virtual void setClipboardText(const juce::String& text) = 0;
    virtual void sendPasteKeys() = 0;
    virtual void removeBusyCursor() = 0; // WM_APP_BUSY_CURSOR, wParam 0, to the cursor window
    virtual void clearCapturePending() = 0;

    // Presentation.
    virtual juce::Point<int> mousePosition() const = 0;
    // `resultLanguage`: the position of the language the text is in (the run's target, which
    // a swap may have exchanged for the source).
    virtual void showTranslation(int x, int y, const juce::String& text, const juce::String& detectedCode, bool success,
                                 int resultLanguage) = 0;
    virtual juce::String toVisualOrder(const juce::String& logicalText) = 0;
    virtual juce::String reorderSentencesForDisplay(const juce::String& visualText) = 0;

    // A German interface text in the interface language. By default JUCE's current mappings.
    virtual juce::String interfaceText(const juce::String& germanText) const;

    // Runs `task` on the message thread later; callable from any thread. By default
    // through JUCE's message queue.
    virtual void postToMessageThread(std::function<void()> task);
};
}

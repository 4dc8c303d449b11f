#pragma once
#include "translation/TranslationHost.h"
#include <juce_core/juce_core.h>

namespace polyglade
{
// What the capture needs of the rest of the program (the central component implements it).
class CaptureHost
{
public:
    virtual ~CaptureHost() = default;

    virtual bool copyTranslatedTextToClipboard() const = 0;
    virtual bool substituteSelectedTextWithTranslation() const = 0;
    // "TimeoutDetection", in milliseconds.
    virtual int detectionTimeout() const = 0;

    // Hands the captured selection to the translation workflow. False when it could not
    // start; the capture then ends here.
    virtual bool startTranslation(const juce::String& text, WindowId targetWindow) = 0;

    virtual void showAndRaiseMainWindow() = 0;
    virtual void openSettingsFile() = 0;
    virtual void closeBubble() = 0;
    virtual void hideMainWindow() = 0;
    virtual bool bubbleVisible() const = 0;
};
}

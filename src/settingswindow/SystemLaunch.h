#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// Opens a web address in the user's default browser. Failures are silent.
void openWebAddress(const juce::String& address);

// Opens a new e-mail to `address` in the user's mail program for the user to complete:
// on Windows through the simple mail interface (MAPISendMail with its compose dialog), on
// Linux as a mailto: address handed to xdg-open. False when nothing could be started.
bool composeMail(const juce::String& address, const juce::String& subject, const juce::String& body);

// The mailto: address with subject and body, percent-encoded as RFC 6068 asks.
juce::String mailtoAddress(const juce::String& address, const juce::String& subject, const juce::String& body);
}

#pragma once
#include "settingswindow/SettingsWindowHost.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
// The interface typeface at the interface font height (unscaled), drawing the interface
// language's letters.
juce::Font interfaceLabelFont(SettingsWindowHost& host);

// "Century Gothic" at the height it has for English, whatever the interface language.
juce::Font englishLabelFont();

// Width of a text in a font, rounded up.
int textWidth(const juce::Font& font, const juce::String& text);

// A label in a given font, text centred vertically, aligned left or (right to left) right.
juce::Label* makeLabel(const juce::String& name, const juce::String& text, const juce::Font& font, bool rightToLeft);

// Picture buttons (swap, logo, mail): opacity 0.7, 1.0 under the mouse, a pink overlay
// while pressed, hit only where the picture is opaque, sized to the picture.
void setPictureButtonImages(juce::ImageButton& button, const juce::Image& picture);

// A text button 36 high and as wide as its text plus 36.
void fitTextButton(juce::TextButton& button, SettingsWindowHost& host);

// The German texts the pages share.
juce::String applyText();  // "Übernehmen"
}

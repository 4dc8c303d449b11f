/*
 * Shared helpers that give the settings pages their fonts, label and button styling, and text
 * measurement. The page layouts size labels and buttons from textWidth, which is why makeLabel
 * sets no border around the text.
 */
#include "settingswindow/PageStyle.h"
#include "presentation/FontResolver.h"
#include "presentation/RightToLeftText.h"

namespace polyglade
{
juce::Font interfaceLabelFont(SettingsWindowHost& host)
{
    auto& look = host.interfaceLook();
    return look.interfaceFont(look.interfaceFontHeight);
}

juce::Font englishLabelFont()
{
    auto& resolver = FontResolver::instance();
    return resolver.fontOf(resolver.typefaceFor("Century Gothic", "English", false), Script::latin,
                           fontHeightFor("English", "Century Gothic", false, 1.0f));
}

int textWidth(const juce::Font& font, const juce::String& text)
{
    // Rounded up so that a label sized to this width keeps its last partial pixel: 80.2 becomes
    // 81.
    return (int) std::ceil(font.getStringWidthFloat(text));
}

juce::Label* makeLabel(const juce::String& name, const juce::String& text, const juce::Font& font, bool rightToLeft)
{
    auto* label = new juce::Label(name, text);
    label->setFont(font);
    label->setJustificationType(rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
    // The sizes are measured from the text alone: no inner margin.
    label->setBorderSize({});
    return label;
}

void setPictureButtonImages(juce::ImageButton& button, const juce::Image& picture)
{
    // Normal shows the picture at 0.7 opacity, over at 1.0, and down at 1.0 with a pink overlay at
    // 0.8 alpha. The final 0.5 is the alpha threshold for hits, and the first flag sizes the
    // button to the picture.
    button.setImages(true, false, true, picture, 0.7f, juce::Colours::transparentBlack, picture, 1.0f,
                     juce::Colours::transparentBlack, picture, 1.0f, juce::Colour(255, 179, 255).withAlpha(0.8f), 0.5f);
}

void fitTextButton(juce::TextButton& button, SettingsWindowHost& host)
{
    auto& look = host.interfaceLook();
    const auto font = look.getTextButtonFont(button, 36);
    button.setSize(textWidth(font, button.getButtonText()) + 36, 36);
}

juce::String applyText()
{
    return juce::String::fromUTF8("\xc3\x9c" "bernehmen");
}
}

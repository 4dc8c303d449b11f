#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
// The text half of the program's look. Every control's text is drawn shaped here (labels,
// combo boxes through their labels, text buttons, tabs, menu items, tooltips), and it holds
// the values the text drawing reads: the interface font height, the interface font factor (a
// size correction for fonts that draw small or large), the interface typeface, which is also
// the default sans-serif and serif typeface name, and the interface language.
class ShapingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    float interfaceFontHeight = 17.0f;
    float interfaceFontFactor = 1.0f;
    juce::String interfaceTypeface = "Century Gothic";
    // English name of the interface language: fonts are resolved to a face that holds its
    // letters. Empty: fonts are taken as named.
    juce::String interfaceLanguage;

    void setInterfaceTypeface(const juce::String& name)
    {
        interfaceTypeface = name;
        setDefaultSansSerifTypefaceName(name);
    }

    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawTabButtonText(juce::TabBarButton&, juce::Graphics&, bool mouseOver, bool mouseDown) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> position,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    // The font tooltips are drawn in.
    virtual juce::Font tooltipFont() { return juce::Font(13.0f, juce::Font::bold); }
};
}

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

// The program's look: flat controls in the colours of the artwork, and three values the
// text drawing reads: the interface font height, the interface font factor (a size
// correction for fonts that draw small or large) and the interface typeface, which is
// also the default sans-serif and serif typeface name.
class OldSchoolLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OldSchoolLookAndFeel();

    float interfaceFontHeight = 17.0f;
    float interfaceFontFactor = 1.0f;
    juce::String interfaceTypeface = "Century Gothic";
    // English name of the interface language: fonts are resolved to a face that holds its
    // letters. Empty: fonts are taken as named.
    juce::String interfaceLanguage;

    void setInterfaceTypeface(const juce::String& name);

    // "Century Gothic" is not free to ship: where it is not installed, the program's own
    // font (TeX Gyre Adventor, carried as RCDATA 131) stands in for it.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // The typeface for an interface font: the one that draws the interface language, and
    // Latin letters beside it.
    juce::Typeface::Ptr interfaceTypefaceFor(const juce::String& name, bool bold);
    // The interface typeface for a font height of the height rules.
    juce::Font interfaceFont(float nominalHeight);

    // The typeface made from the carried font, or null when the resource is missing.
    static juce::Typeface::Ptr carriedTypeface();

    juce::Font getLabelFont(juce::Label&) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;

    // Toggles: tick box at the left, or at the right for a toggle whose property
    // "rightToLeft" is set (right-to-left interfaces); text in the rest.
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    static constexpr const char* rightToLeftProperty = "rightToLeft";

    // Sizes a toggle's width to its text and tick box at its current height.
    void fitToggleWidth(juce::ToggleButton& toggle) const;
    juce::Font toggleFont(float height) const;

private:
    std::map<juce::String, juce::Typeface::Ptr> interfaceTypefaces;
};

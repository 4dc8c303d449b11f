#pragma once
#include "presentation/ShapingLookAndFeel.h"
#include <map>

// The program's look: flat controls in the colours of the artwork; text as the shaping
// look draws it.
class OldSchoolLookAndFeel : public polyglade::ShapingLookAndFeel
{
public:
    OldSchoolLookAndFeel();

    // "Century Gothic" is not free to ship: where it is not installed, the program's own
    // font (TeX Gyre Adventor, carried as RCDATA 131) stands in for it.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // The typeface for an interface font: the one that draws the interface language, and
    // Latin letters beside it.
    juce::Typeface::Ptr interfaceTypefaceFor(const juce::String& name, bool bold);
    // The interface typeface for a font height of the height rules.
    juce::Font interfaceFont(float nominalHeight);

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

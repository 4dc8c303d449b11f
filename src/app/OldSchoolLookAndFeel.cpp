#include "app/OldSchoolLookAndFeel.h"
#include "app/PlatformGlue.h"
#include "app/ResourceImage.h"
#include "presentation/FontResolver.h"

namespace
{
const juce::Colour ink(0xff2b3440);
const juce::Colour panel(0xfff4f1ea);
const juce::Colour accent(0xff2f7d8c);

bool isCenturyGothic(const juce::String& name)
{
    return name.equalsIgnoreCase("Century Gothic");
}

bool installed(const juce::String& name)
{
    static const auto names = juce::Font::findAllTypefaceNames();
    return names.contains(name, true);
}
}

OldSchoolLookAndFeel::OldSchoolLookAndFeel()
{
    setColour(juce::Label::textColourId, ink);
    setColour(juce::ComboBox::backgroundColourId, panel.brighter(0.5f));
    setColour(juce::ComboBox::textColourId, ink);
    setColour(juce::ComboBox::outlineColourId, accent.withAlpha(0.6f));
    setColour(juce::ComboBox::arrowColourId, accent);
    setColour(juce::PopupMenu::backgroundColourId, panel);
    setColour(juce::PopupMenu::textColourId, ink);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour(juce::TextButton::buttonColourId, accent);
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::ToggleButton::textColourId, ink);
    setColour(juce::ToggleButton::tickColourId, accent);
    setColour(juce::TooltipWindow::backgroundColourId, panel);
    setColour(juce::TooltipWindow::textColourId, ink);
    setColour(juce::TooltipWindow::outlineColourId, accent);
    setColour(juce::TabbedButtonBar::tabTextColourId, ink);
    setColour(juce::TabbedButtonBar::frontTextColourId, accent.darker(0.4f));
    setColour(juce::Slider::thumbColourId, accent);
    setColour(juce::Slider::trackColourId, accent.withAlpha(0.4f));
    setInterfaceTypeface(interfaceTypeface);
}

void OldSchoolLookAndFeel::setInterfaceTypeface(const juce::String& name)
{
    interfaceTypeface = name;
    setDefaultSansSerifTypefaceName(name);
}

juce::Typeface::Ptr OldSchoolLookAndFeel::carriedTypeface()
{
    static juce::Typeface::Ptr typeface = []
    {
        ResourceImage font(false, false, true);
        return polyglade::loadResource(font, 131, "RCDATA") ? polyglade::makeCarriedTypeface(font.data, font.size)
                                                             : juce::Typeface::Ptr();
    }();
    return typeface;
}

juce::Typeface::Ptr OldSchoolLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    auto name = font.getTypefaceName();
    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultSerifFontName())
        name = interfaceTypeface;

    // The same rule as for translations: the named font when it holds the interface
    // language's letters, else a font for its script.
    if (interfaceLanguage.isNotEmpty())
        return polyglade::FontResolver::instance().typefaceFor(name, interfaceLanguage, font.isBold());

    if (isCenturyGothic(name) && !installed(name))
        if (auto carried = carriedTypeface())
            return carried;

    if (name != font.getTypefaceName())
    {
        juce::Font named(font);
        named.setTypefaceName(name);
        return juce::LookAndFeel_V4::getTypefaceForFont(named);
    }
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

juce::Font OldSchoolLookAndFeel::getLabelFont(juce::Label& label)
{
    return label.getFont();
}

juce::Font OldSchoolLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return juce::Font(interfaceFontHeight * interfaceFontFactor);
}

juce::Font OldSchoolLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return juce::Font(interfaceFontHeight * interfaceFontFactor);
}

juce::Font OldSchoolLookAndFeel::getPopupMenuFont()
{
    return juce::Font(interfaceFontHeight * interfaceFontFactor);
}

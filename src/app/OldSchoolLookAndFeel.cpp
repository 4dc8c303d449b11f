/*
 * Gives the program's controls fixed colours and chooses the typeface and font for each piece of
 * interface text. getTypefaceForFont handles every font request. It swaps the default sans and
 * serif names for the interface typeface. While an interface language is set, it passes the
 * request to interfaceTypefaceFor, which finds a face holding the language's letters and Latin
 * ones and caches it by name, weight and language. Button, combo box, popup menu and toggle fonts
 * all come from interfaceFont, so they share that cache. Toggles are drawn with the tick box on
 * the side their rightToLeft property chooses.
 */
#include "app/OldSchoolLookAndFeel.h"
#include "presentation/CarriedFont.h"
#include "presentation/FontResolver.h"
#include "presentation/RightToLeftText.h"
#include "presentation/TextShaper.h"

namespace
{
// The three colours the constructor spreads over all controls; changing one changes every control
// that uses it.
const juce::Colour ink(0xff2b3440);
const juce::Colour panel(0xfff4f1ea);
const juce::Colour accent(0xff2f7d8c);

bool isCenturyGothic(const juce::String& name)
{
    return name.equalsIgnoreCase("Century Gothic");
}

// Matches without regard to case against the installed family list, which is read once on the
// first call and kept, so a font installed while the program runs is not seen until the next
// start.
bool installed(const juce::String& name)
{
    static const auto names = juce::Font::findAllTypefaceNames();
    return names.contains(name, true);
}
}

// Sets colour ids and the interface typeface name only; every other colour keeps the base look's
// value.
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

// Resolves a request in a fixed order. Default names are first replaced by the interface typeface.
// A set interface language then hands the whole request to interfaceTypefaceFor. Otherwise, a
// missing font that isCenturyGothic matches becomes the carried typeface when that loads. Last,
// the framework look resolves the font, under the new name if it was replaced.
juce::Typeface::Ptr OldSchoolLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    auto name = font.getTypefaceName();
    // Text drawn with the framework's default sans or serif font, such as juce::Font(height), gets
    // the interface typeface instead.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultSerifFontName())
        name = interfaceTypeface;

    // The same rule as for translations: the named font when it holds the interface
    // language's letters, else a font for its script.
    if (interfaceLanguage.isNotEmpty())
        return interfaceTypefaceFor(name, font.isBold());

    // Reached only without an interface language; if the carried typeface fails to load, the
    // request falls through to the framework look.
    if (isCenturyGothic(name) && !installed(name))
        if (auto carried = polyglade::CarriedFont::typeface())
            return carried;

    // The copy keeps the height and style; only the family changes to the replaced name.
    if (name != font.getTypefaceName())
    {
        juce::Font named(font);
        named.setTypefaceName(name);
        return juce::LookAndFeel_V4::getTypefaceForFont(named);
    }
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

juce::Typeface::Ptr OldSchoolLookAndFeel::interfaceTypefaceFor(const juce::String& name, bool bold)
{
    auto& resolver = polyglade::FontResolver::instance();
    // The key joins family, weight and language, as name + "|b|" + language for bold, so changing
    // the interface language looks the face up anew instead of reusing another language's.
    const auto key = name + (bold ? "|b|" : "|r|") + interfaceLanguage;
    if (auto found = interfaceTypefaces.find(key); found != interfaceTypefaces.end())
        return found->second;

    // Interface texts mix the language's letters with Latin ones (product and key names,
    // the English language names of the interface list), and right-to-left texts carry
    // the placeholder FriBidi leaves where two letters became one ligature: the face must
    // hold all of them. Where the named font's stand-in holds only the language's own
    // letters, the script's families are tried for one that holds both.
    static const juce::String latin = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%()";
    // The resolver's face is kept only if it covers every one of these characters, including
    // 0xFEFF for a right-to-left language.
    const auto needed = polyglade::sampleCharactersFor(interfaceLanguage) + latin
                        + (polyglade::isRightToLeftLanguageName(interfaceLanguage) ? juce::String::charToString(0xFEFF)
                                                                                    : juce::String());
    // A null face skips the search below and is cached as null.
    auto typeface = resolver.typefaceFor(name, interfaceLanguage, bold);
    if (typeface != nullptr && !polyglade::typefaceCovers(*typeface, needed))
    {
        const auto script = polyglade::scriptOfLanguage(interfaceLanguage);
        // The script's fallback families in the named font's serif or sans style come first, then
        // every installed family; the first that covers all needed characters wins, and if none
        // does the resolver's face stays.
        auto families = polyglade::fallbackFamiliesFor(script, polyglade::isSerifFontName(name));
        // Then any installed family: some scripts' usual faces carry no Latin letters.
        families.addArray(juce::Font::findAllTypefaceNames());
        for (const auto& family : families)
            if (auto candidate = resolver.familyTypeface(family, bold))
                if (polyglade::typefaceCovers(*candidate, needed))
                {
                    typeface = candidate;
                    break;
                }
    }
    // The result is stored even when it does not cover everything, so the slow search over all
    // installed families runs at most once per key.
    interfaceTypefaces[key] = typeface;
    return typeface;
}

// Labels keep the font set on them, so their size and face stay the caller's choice.
juce::Font OldSchoolLookAndFeel::getLabelFont(juce::Label& label)
{
    return label.getFont();
}

// Without a language this is the framework default at that height, which getTypefaceForFont then
// maps to the interface typeface; with one, the resolver sizes the interface face for the
// language's script.
juce::Font OldSchoolLookAndFeel::interfaceFont(float nominalHeight)
{
    if (interfaceLanguage.isEmpty())
        return juce::Font(nominalHeight);
    // Sized so that its letters come out as large as in the font the height was chosen for.
    return polyglade::FontResolver::instance().fontOf(interfaceTypefaceFor(interfaceTypeface, false),
                                                      polyglade::scriptOfLanguage(interfaceLanguage), nominalHeight);
}

// Buttons, combo boxes and popup menus share one height, interfaceFontHeight times
// interfaceFontFactor, whatever the button's own height.
juce::Font OldSchoolLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return interfaceFont(interfaceFontHeight * interfaceFontFactor);
}

juce::Font OldSchoolLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return interfaceFont(interfaceFontHeight * interfaceFontFactor);
}

juce::Font OldSchoolLookAndFeel::getPopupMenuFont()
{
    return interfaceFont(interfaceFontHeight * interfaceFontFactor);
}

juce::Font OldSchoolLookAndFeel::toggleFont(float height) const
{
    // interfaceFont fills the typeface cache and so is not const; the cast lets const toggle
    // helpers share that cache.
    return const_cast<OldSchoolLookAndFeel*>(this)->interfaceFont(height);
}

// Example: a 200 x 24 toggle gets a 20 pixel box at y 2. Left to right, the box is at x 4 and the
// text runs from 29 to 198. Right to left, the box is at x 178 and the text runs from 4 to 176.
void OldSchoolLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool down)
{
    const bool rightToLeft = (bool) toggle.getProperties()[rightToLeftProperty];
    const int width = toggle.getWidth();
    const int height = toggle.getHeight();
    const float box = (float) juce::jmin(height - 4, 20);
    const float boxX = rightToLeft ? (float) width - 2.0f - box : 4.0f;
    const float boxY = ((float) height - box) * 0.5f;

    drawTickBox(g, toggle, boxX, boxY, box, box, toggle.getToggleState(), toggle.isEnabled(), highlighted, down);

    const int textLeft = rightToLeft ? 4 : (int) (boxX + box) + 5;
    const int textRight = rightToLeft ? (int) boxX - 2 : width - 2;
    // Text is at most 85 per cent of the toggle's height, so a low toggle gets a smaller font.
    g.setFont(toggleFont(juce::jmin(interfaceFontHeight, 0.85f * (float) height)));
    g.setColour(toggle.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(toggle.isEnabled() ? 1.0f : 0.5f));
    // The text area is inset 4 pixels top and bottom, and its width is clamped at zero when the
    // box leaves no room.
    polyglade::TextShaper::drawText(g, toggle.getButtonText(), g.getCurrentFont(),
                                    juce::Rectangle<int>(textLeft, 4, juce::jmax(0, textRight - textLeft), height - 8).toFloat(),
                                    juce::Justification::centredLeft, 10, 0.7f);
}

// Width is the shaped text width rounded up, plus the height capped at 24, plus 8; at height 24 a
// text 100.3 pixels wide gives 101 + 24 + 8 = 133.
void OldSchoolLookAndFeel::fitToggleWidth(juce::ToggleButton& toggle) const
{
    const int height = toggle.getHeight();
    const auto font = toggleFont(juce::jmin(0.8f * (float) height, interfaceFontHeight));
    const int textWidth = (int) std::ceil(polyglade::TextShaper::width(toggle.getButtonText(), font));
    toggle.setSize(textWidth + juce::jmin(height, 24) + 8, height);
}

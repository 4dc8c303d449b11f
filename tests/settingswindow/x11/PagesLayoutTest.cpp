/*
 * Builds the settings tabs once for each interface language through FakeSettingsOwner and checks
 * every page. For each text it checks glyph coverage in the font it is drawn with and its width
 * against the room its control leaves. It also checks that visible controls stay on their page and
 * do not overlap. Every check adds one line, prefixed with the current language, to a single
 * Findings record, so a failing language does not hide the later ones and all problems are
 * reported together at the end. The room figures subtract fixed margins from each control's size,
 * so changing a control's drawing means changing them here too.
 */
#include "../TestHost.h"
#include "presentation/FontResolver.h"
#include <gtest/gtest.h>

// Every page in every interface language: each text fits where it is drawn, no text
// overlaps a picture or another control, and every character has a glyph. The pages are
// written as PNG files into the build folder to be looked at.

using namespace polyglade;
using polyglade::test::FakeSettingsOwner;

namespace
{
// where is set to the current language before its checks, so each problem line names the language
// it came from.
struct Findings
{
    juce::StringArray problems;
    juce::String where;
    void add(const juce::String& text) { problems.add(where + ": " + text); }
};

juce::Typeface::Ptr typefaceOf(const juce::Font& font)
{
    return font.getTypefacePtr();
}

// When the font yields no typeface pointer, the glyph check is skipped for that text.
void checkGlyphs(Findings& findings, const juce::Font& font, const juce::String& text, const juce::String& what)
{
    if (auto typeface = typefaceOf(font))
        if (auto missing = missingCharacters(*typeface, text); missing.isNotEmpty())
            findings.add(what + " lacks glyphs for \"" + missing + "\" in " + typeface->getName());
}

// `squeeze`: how far the control may narrow a text before it cuts it.
void checkWidth(Findings& findings, const juce::Font& font, const juce::String& text, int room, const juce::String& what,
                float squeeze = 1.0f)
{
    // Rounded up so a fractional overflow still counts. Example: a raw width of 100 with squeeze
    // 0.7 gives ceil(70.0) = 70, which fits a room of 70.
    const int width = (int) std::ceil((float) textWidth(font, text) * squeeze);
    if (width > room)
        findings.add(what + " \"" + text + "\" is " + juce::String(width) + " wide, room " + juce::String(room));
}

// Text-bearing controls and pictures must not overlap one another and must stay on the page.
void checkOverlaps(Findings& findings, juce::Component& page, const juce::Array<juce::Component*>& skip)
{
    // Only visible children that are not in skip take part, so hidden controls are never checked.
    juce::Array<juce::Component*> parts;
    for (auto* child : page.getChildren())
        if (child->isVisible() && !skip.contains(child))
            parts.add(child);
    for (int i = 0; i < parts.size(); ++i)
    {
        auto* a = parts[i];
        // Child bounds are in the page's coordinates, so they are compared with the page's local
        // bounds rather than its bounds in its own parent.
        if (!page.getLocalBounds().contains(a->getBounds()))
            findings.add(a->getName() + juce::String(" ") + a->getBounds().toString() + " leaves the page");
        // j starts after i, so each overlapping pair is reported once.
        for (int j = i + 1; j < parts.size(); ++j)
            if (a->getBounds().intersects(parts[j]->getBounds()))
                findings.add("\"" + a->getName() + "\" " + a->getBounds().toString() + " overlaps \"" + parts[j]->getName()
                             + "\" " + parts[j]->getBounds().toString());
    }
}

// The font the look-and-feel draws buttons, lists and toggles in.
juce::Font lookFont(OldSchoolLookAndFeel& look, float height)
{
    return look.interfaceFont(height);
}

void checkLabel(Findings& findings, juce::Label& label)
{
    checkGlyphs(findings, label.getFont(), label.getText(), label.getName());
    checkWidth(findings, label.getFont(), label.getText(), label.getWidth(), label.getName());
}

void checkButton(Findings& findings, OldSchoolLookAndFeel& look, juce::TextButton& button)
{
    // Buttons and lists are measured at interfaceFontHeight times interfaceFontFactor.
    const auto font = lookFont(look, look.interfaceFontHeight * look.interfaceFontFactor);
    checkGlyphs(findings, font, button.getButtonText(), "button");
    checkWidth(findings, font, button.getButtonText(), button.getWidth() - 8, "button");
}

void checkToggle(Findings& findings, OldSchoolLookAndFeel& look, juce::ToggleButton& toggle)
{
    // Capped at 85% of the toggle's height. Example: a 20-pixel-tall toggle allows at most 17.
    const float height = juce::jmin(look.interfaceFontHeight, 0.85f * (float) toggle.getHeight());
    const auto font = lookFont(look, height);
    checkGlyphs(findings, font, toggle.getButtonText(), "toggle");
    // The fixed terms leave out the tick box and its margins. Example: a toggle 200 wide and 24
    // tall gives 200 - (4 + min(20, 20) + 5) - 2 = 169.
    const int room = toggle.getWidth() - (4 + juce::jmin(toggle.getHeight() - 4, 20) + 5) - 2;
    checkWidth(findings, font, toggle.getButtonText(), room, "toggle", 0.7f);
}

void checkList(Findings& findings, OldSchoolLookAndFeel& look, juce::ComboBox& list)
{
    const auto font = lookFont(look, look.interfaceFontHeight * look.interfaceFontFactor);
    // The arrow takes the right end of the list.
    const int room = list.getWidth() - list.getHeight() - 4;
    // Every item is checked, not only the one shown, since any of them can be chosen.
    for (int i = 0; i < list.getNumItems(); ++i)
    {
        checkGlyphs(findings, font, list.getItemText(i), list.getName());
        checkWidth(findings, font, list.getItemText(i), room, list.getName(), 0.7f);
    }
}

// The instruction lines as the label lays them out, against the two pictures beside them.
void checkInstructions(Findings& findings, MainPageComp& page)
{
    auto& label = *page.instructionLabel;
    const auto font = label.getFont();
    const float lineHeight = (float) page.lineStep;
    // The block of lines is centred in the label by integer arithmetic. Example: a height of 100,
    // a step of 20 and 3 lines give a top of (100 - 60) / 2 = 20.
    const float top = (float) ((label.getHeight() - page.lineStep * page.lines.size()) / 2);
    checkGlyphs(findings, font, page.lines.joinIntoString(" "), "instructions");
    for (int i = 0; i < page.lines.size(); ++i)
    {
        const auto& line = page.lines[i];
        const int width = textWidth(font, line);
        // Right-to-left lines are placed against the label's right edge, so their area starts at
        // the right minus their width.
        const int x = page.rightToLeft ? label.getRight() - width : label.getX();
        // Built from the label's position, so the area is in the same parent coordinates as the
        // picture bounds it is tested against.
        const juce::Rectangle<int> area(x, label.getY() + (int) (top + lineHeight * (float) i), width, (int) lineHeight);
        if (width > label.getWidth())
            findings.add("instruction line " + juce::String(i) + " \"" + line + "\" is wider than the label");
        for (auto* picture : { (juce::Component*) page.keyboardButton, (juce::Component*) page.trayIconButton })
            if (area.intersects(picture->getBounds()))
                findings.add("instruction line " + juce::String(i) + " \"" + line + "\" " + area.toString()
                             + " overlaps a picture " + picture->getBounds().toString());
    }
}

// Leaves the tabs showing the page it drew, since it switches to that page before taking the
// snapshot.
void writePicture(CTabbedComponent& tabs, int page, const juce::String& language)
{
    tabs.setCurrentTabIndex(tabs.tabIndexOfPage(page), false);
    const auto image = tabs.createComponentSnapshot(tabs.getLocalBounds(), true, 1.0f);
    const auto folder = juce::File(POLYGLADE_BINARY_DIR).getChildFile("settingswindow-pages");
    folder.createDirectory();
    // Spaces in the language name become underscores, and the page number is appended before .png.
    const auto file = folder.getChildFile(language.replaceCharacter(' ', '_') + "-" + juce::String(page) + ".png");
    // Deleted first because JUCE's FileOutputStream writes from the end of an existing file rather
    // than replacing it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}
}

TEST(SettingsPages, EveryLanguageFitsWithoutClippingOverlapOrMissingGlyphs)
{
    test::SystemFribidi fribidi;
    // The test stops here if the bidirectional library failed to load, before any page is
    // measured.
    ASSERT_TRUE(fribidi.loaded());

    Findings findings;
    for (const auto& language : test::interfaceLanguages())
    {
        findings.where = language;
        // A fresh owner for each language: its constructor installs the default look-and-feel and
        // clears the typeface cache, and its destructor removes that look-and-feel again when the
        // iteration ends.
        FakeSettingsOwner owner(language);
        auto tabs = owner.makeTabs();
        auto& look = owner.look;

        // Tabs: all four fit in the bar.
        auto& bar = tabs->getTabbedButtonBar();
        // The tab texts are checked in the look's typeface at 30 * 0.6 = 18 pixels.
        const auto tabFont = juce::Font(look.getTypefaceForFont(juce::Font(30 * 0.6f))).withHeight(30 * 0.6f);
        for (int i = 0; i < 4; ++i)
        {
            checkGlyphs(findings, tabFont, bar.getTabButton(i)->getButtonText(), "tab");
            if (!bar.getTabButton(i)->isVisible())
                findings.add("tab " + juce::String(i) + " is hidden: the tabs do not fit");
        }

        auto* main = tabs->instructionsPage();
        checkInstructions(findings, *main);
        checkButton(findings, look, *main->showTrayButton);
        // The instruction label is left out here because checkInstructions tests each of its lines
        // against the pictures.
        checkOverlaps(findings, *main, { main->instructionLabel });

        auto* settings = tabs->settingsPage();
        for (auto* label : { settings->sourceLabel, settings->targetLabel, settings->additionalActionLabel, settings->hotkeyLabel })
            checkLabel(findings, *label);
        for (auto* list : { settings->sourceList, settings->targetList, settings->additionalActionList, settings->hotkeyList })
            checkList(findings, look, *list);
        checkButton(findings, look, *settings->applyButton);
        checkToggle(findings, look, *settings->startToggle);
        checkOverlaps(findings, *settings, {});

        auto* page2 = tabs->interfacePage();
        checkLabel(findings, *page2->interfaceLanguageLabel);
        checkList(findings, look, *page2->interfaceLanguageList);
        checkButton(findings, look, *page2->applyButton);
        checkToggle(findings, look, *page2->showInfoToggle);
        checkToggle(findings, look, *page2->dictionaryToggle);
        // The text shown for the value 300 is the sample measured; the room below leaves 48 + 4
        // pixels of the slider for other parts.
        const auto sliderText = page2->magnification->getTextFromValue(300.0);
        checkGlyphs(findings, lookFont(look, look.interfaceFontHeight * look.interfaceFontFactor), sliderText, "magnification");
        checkWidth(findings, lookFont(look, look.interfaceFontHeight * look.interfaceFontFactor), sliderText,
                   page2->magnification->getWidth() - 48 - 4, "magnification");
        checkOverlaps(findings, *page2, {});

        auto* about = tabs->aboutPage();
        for (auto* label : { about->noticeLabel, about->versionLabel })
            checkLabel(findings, *label);
        // The description may take two lines.
        const auto& description = *about->descriptionLabel;
        checkGlyphs(findings, description.getFont(), description.getText(), "description");
        // The line count is the label's height divided by the whole pixels of a line. Example: a
        // height of 40 and a font height of 15.6 give 40 / 15 = 2 lines, and a room of 2 × width -
        // 60.
        const int descriptionLines = description.getHeight() / (int) std::floor(look.interfaceFontHeight);
        checkWidth(findings, description.getFont(), description.getText(),
                   descriptionLines * description.getWidth() - (descriptionLines - 1) * 60, "description");
        checkOverlaps(findings, *about, {});

        // Pictures are written after all checks, one for each of the four pages.
        for (int page = 0; page < 4; ++page)
            writePicture(*tabs, page, language);
    }
    // One expectation at the end reports every problem from every language at once.
    EXPECT_TRUE(findings.problems.isEmpty()) << findings.problems.size() << " problems:\n"
                                             << findings.problems.joinIntoString("\n");
}

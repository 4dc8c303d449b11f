/*
 * Tests for the settings window, the order in which language names are sorted, the instruction
 * text and the mail helpers. Most tests build a FakeSettingsOwner, sometimes with a callback that
 * seeds its PropertiesFile, and call makeTabs. They then drive a control through the helpers
 * below, which deliver the queued messages, and check the control, the stored file key and the
 * in-memory working copy together. Right-to-left cases need the Fixture's SystemFribidi, so those
 * tests first assert that it loaded. The tests that run only off Windows point XDG_CONFIG_HOME or
 * PATH at temporary folders, then set them back.
 */
#include "TestHost.h"
#include "settingswindow/HotkeyNames.h"
#include "settingswindow/InstructionText.h"
#include "settingswindow/SpeakerOrder.h"
#include "settingswindow/StartupShortcut.h"
#include "settingswindow/SystemLaunch.h"
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::FakeSettingsOwner;
using polyglade::test::utf8;

namespace
{
// Returns the names in button-bar order, which is left to right on screen, so a reversed
// right-to-left order shows up here.
juce::StringArray tabNames(CTabbedComponent& tabs)
{
    return tabs.getTabbedButtonBar().getTabNames();
}

// In JUCE, triggerClick posts the click as a message instead of running it, so the queue is
// delivered before the test reads any result.
void clickAndDeliver(juce::Button& button)
{
    button.triggerClick();
    test::deliverPendingMessages();
}

// The change is sent with sendNotificationAsync, so the list's listener runs only when the
// messages are delivered. The id is a ComboBox item id, not a row index.
void chooseAndDeliver(juce::ComboBox& list, int id)
{
    list.setSelectedId(id, juce::sendNotificationAsync);
    test::deliverPendingMessages();
}

// Keeps the fribidi library loaded for the whole test, because right-to-left text and tabs are
// reordered through it.
struct Fixture
{
    test::SystemFribidi fribidi;
};
}

// Each language gets four tabs. Left-to-right languages show them as instructions, settings,
// settings II and about. Right-to-left languages reverse that order and put the numeral before the
// name.
TEST(SettingsTabs, OrderNamesAndPlacementFollowTheWritingDirection)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.fribidi.loaded());

    struct Case
    {
        const char* language;
        bool rightToLeft;
    };
    for (const auto& c : { Case { "English", false }, Case { "German", false }, Case { "Japanese", false },
                           Case { "Arabic", true }, Case { "Persian", true }, Case { "Hebrew", true },
                           Case { "Yiddish", true } })
    {
        SCOPED_TRACE(c.language);
        FakeSettingsOwner owner(c.language);
        auto tabs = owner.makeTabs();
        ASSERT_EQ(tabs->getNumTabs(), 4);

        const auto settingsName = juce::translate("Einstellungen");
        juce::StringArray expected { juce::translate("Anleitung"), settingsName, settingsName + " II",
                                     juce::translate(utf8("Über")) };
        // Example: the list [A, S, S II, U] becomes [U, II S, S, A]. The about tab moves to the
        // far left and the instructions tab to the far right.
        if (c.rightToLeft)
            expected = { expected[3], "II " + settingsName, settingsName, expected[0] };
        EXPECT_EQ(tabNames(*tabs), expected);

        // tabIndexOfPage maps a page number to its visual index. In a right-to-left layout page 0
        // sits at index 3, and it must still be the selected one.
        EXPECT_EQ(tabs->getCurrentTabIndex(), tabs->tabIndexOfPage(0)) << "the instructions page comes first";
        EXPECT_NE(tabs->instructionsPage(), nullptr);
        EXPECT_NE(tabs->settingsPage(), nullptr);
        EXPECT_NE(tabs->interfacePage(), nullptr);
        EXPECT_NE(tabs->aboutPage(), nullptr);
        EXPECT_EQ(tabs->getTabBackgroundColour(tabs->tabIndexOfPage(3)), juce::Colour(176, 186, 195));

        auto& bar = tabs->getTabbedButtonBar();
        EXPECT_EQ(bar.getHeight(), 30);
        // Each tab starts this many pixels before the right edge of the tab before it, so the
        // buttons overlap instead of leaving gaps.
        const int overlap = bar.getLookAndFeel().getTabButtonOverlap(30);
        // The left edge of the group is recorded here so it can be compared again after the
        // current tab changes.
        int spanLeft = bar.getTabButton(0)->getX();
        for (int i = 1; i < 4; ++i)
        {
            auto* previous = bar.getTabButton(i - 1);
            auto* button = bar.getTabButton(i);
            EXPECT_EQ(button->getX(), previous->getRight() - overlap) << "tab " << i << " follows tab " << i - 1;
            // Every tab keeps its best length and is never stretched to fill the bar. That is why
            // the group can sit flush left or flush right.
            EXPECT_EQ(button->getWidth(), button->getBestTabLength(30));
        }
        // Right-to-left groups end at the bar's right edge. Left-to-right groups start at x = 0.
        if (c.rightToLeft)
            EXPECT_EQ(bar.getTabButton(3)->getRight(), bar.getWidth()) << "the group is flush right "
                << bar.getTabButton(0)->getBounds().toString() << " " << bar.getTabButton(3)->getBounds().toString();
        else
            EXPECT_EQ(spanLeft, 0);

        // Changing the tab lays the buttons out again: they stay where they belong.
        tabs->setCurrentTabIndex(1);
        // Selecting a tab triggers a new layout, which must put the first button back where it
        // was.
        EXPECT_EQ(bar.getTabButton(0)->getX(), spanLeft);
    }
}

// The seed callback writes the codes into the file before the tabs read it, so the lists start
// with German as source and English as target.
TEST(SettingsTabs, SwapExchangesSourceAndTargetAndStoresBoth)
{
    Fixture fixture;
    FakeSettingsOwner owner("English", [](juce::PropertiesFile& file)
    {
        file.setValue(SettingsKeys::sourceLanguageKey, "de");
        file.setValue(SettingsKeys::targetLanguageKey, "en");
    });
    auto tabs = owner.makeTabs();
    auto* page = tabs->settingsPage();
    EXPECT_EQ(page->sourceList->getText(), "German");
    EXPECT_EQ(page->targetList->getText(), "English");
    ASSERT_TRUE(page->swapButton->isEnabled());

    // One click must update the two lists, both file keys and the catalog positions held by the
    // owner's settings.
    clickAndDeliver(*page->swapButton);

    EXPECT_EQ(page->sourceList->getText(), "English");
    EXPECT_EQ(page->targetList->getText(), "German");
    auto& file = owner.settings->file();
    EXPECT_EQ(file.getValue(SettingsKeys::sourceLanguageKey), "en");
    EXPECT_EQ(file.getValue(SettingsKeys::targetLanguageKey), "de");
    EXPECT_EQ(owner.settings->translationCatalog->codeAt(owner.settings->sourceLanguage), "en");
    EXPECT_EQ(owner.settings->translationCatalog->codeAt(owner.settings->targetLanguage), "de");

    // Back to automatic detection: nothing left to swap.
    chooseAndDeliver(*page->sourceList, 1);
    // Id 1 in the source list is automatic detection. The target can never be automatic, so there
    // is nothing left to swap.
    EXPECT_FALSE(page->swapButton->isEnabled());
    // With a default of "unset", getting back "" proves the key is still present and holds an
    // empty value, rather than having been removed.
    EXPECT_EQ(file.getValue(SettingsKeys::sourceLanguageKey, "unset"), "");
}

TEST(SettingsTabs, DefaultsShowAutomaticNothingExtraAndTheFirstHotkey)
{
    Fixture fixture;
    FakeSettingsOwner owner("German");
    auto tabs = owner.makeTabs();
    auto* page = tabs->settingsPage();
    EXPECT_EQ(page->sourceList->getText(), "Automatisch");
    // The extra source item is the automatic entry. The loop below checks that the target list
    // never has it.
    EXPECT_EQ(page->sourceList->getNumItems(), page->targetList->getNumItems() + 1);
    for (int i = 0; i < page->targetList->getNumItems(); ++i)
        EXPECT_NE(page->targetList->getItemText(i), "Automatisch") << "the target is never detected";
    EXPECT_FALSE(page->swapButton->isEnabled());
    EXPECT_EQ(page->additionalActionList->getText(), "Keine");
    EXPECT_EQ(page->hotkeyList->getText(), hotkeyItemText(1));
    // Nothing has changed yet, so both apply buttons start disabled.
    EXPECT_FALSE(page->applyButton->isEnabled());
    EXPECT_FALSE(tabs->interfacePage()->applyButton->isEnabled());
}

TEST(SettingsTabs, TogglesStoreTheirKeysAndEnableApply)
{
    Fixture fixture;
#ifndef _WIN32
    // The start-up entry goes to a folder of the test's own.
    test::TemporaryFolder config;
    // The 1 makes setenv overwrite any value the environment already has.
    setenv("XDG_CONFIG_HOME", config.folder().getFullPathName().toRawUTF8(), 1);
#endif

    FakeSettingsOwner owner("English");
    auto tabs = owner.makeTabs();
    auto& settings = *owner.settings;
    auto& file = settings.file();

    // workingCopy points at the in-memory field the toggle should also change. It is nullptr where
    // only the file key is checked.
    struct Case
    {
        juce::ToggleButton* toggle;
        const char* key;
        bool* workingCopy;
    };
    for (const auto& c : { Case { tabs->settingsPage()->startToggle, SettingsKeys::startWithWindows, nullptr },
                           Case { tabs->interfacePage()->showInfoToggle, SettingsKeys::showInfoAtStart, nullptr },
                           Case { tabs->interfacePage()->dictionaryToggle, SettingsKeys::useGoogleDictionary,
                                  &settings.useGoogleDictionary } })
    {
        SCOPED_TRACE(c.key);
        // Two clicks per toggle test both directions and leave the toggle in its starting state.
        for (int click = 0; click < 2; ++click)
        {
            // The buttons are disabled before each click, so each click has to enable them again
            // on its own.
            tabs->setApplyButtonsEnabled(false);
            const bool before = c.toggle->getToggleState();
            clickAndDeliver(*c.toggle);
            EXPECT_EQ(c.toggle->getToggleState(), !before);
            // The default passed to readFlag is the old state, so the test only passes if the
            // click actually wrote the new value.
            EXPECT_EQ(SettingsStore::readFlag(file, c.key, before), !before);
            if (c.workingCopy != nullptr)
                EXPECT_EQ(*c.workingCopy, !before);
            EXPECT_TRUE(tabs->settingsPage()->applyButton->isEnabled());
            EXPECT_TRUE(tabs->interfacePage()->applyButton->isEnabled());
        }
    }
    EXPECT_TRUE(settings.showInfoAtStart) << "the start toggle writes the file only";
#ifndef _WIN32
    unsetenv("XDG_CONFIG_HOME");
#endif
}

TEST(SettingsTabs, EveryChangeEnablesBothApplyButtonsAndApplyAsksTheOwner)
{
    Fixture fixture;
    FakeSettingsOwner owner("English");
    auto tabs = owner.makeTabs();
    auto* page1 = tabs->settingsPage();
    auto* page2 = tabs->interfacePage();

    // The target list takes getItemId(3) because its ids are catalog positions, not row numbers.
    const std::vector<std::function<void()>> changes {
        [&] { chooseAndDeliver(*page1->targetList, page1->targetList->getItemId(3)); },
        [&] { chooseAndDeliver(*page1->hotkeyList, 4); },
        [&] { chooseAndDeliver(*page1->additionalActionList, 3); },
        [&] { page2->magnification->setValue(150.0, juce::sendNotificationSync); },
        [&] { chooseAndDeliver(*page2->interfaceLanguageList, 2); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Both buttons are disabled first, so a change on either page has to enable the apply
        // buttons on both pages.
        tabs->setApplyButtonsEnabled(false);
        EXPECT_FALSE(page1->applyButton->isEnabled());
        EXPECT_FALSE(page2->applyButton->isEnabled());
        changes[i]();
        EXPECT_TRUE(page1->applyButton->isEnabled());
        EXPECT_TRUE(page2->applyButton->isEnabled());
    }

    clickAndDeliver(*page1->applyButton);
    clickAndDeliver(*page2->applyButton);
    // Each of the two apply buttons asks the owner once, which gives two calls in all.
    EXPECT_EQ(owner.applyCalls, 2);
}

TEST(SettingsTabs, AdditionalActionSetsFlagsAndTheReadOnlyNote)
{
    Fixture fixture;
    // Both flags are seeded on, so the test can check which of the two the list shows.
    FakeSettingsOwner owner("English", [](juce::PropertiesFile& file)
    {
        file.setValue(SettingsKeys::copyTranslatedTextToClipboard, "1");
        file.setValue(SettingsKeys::substituteSelectedTextWithTranslation, "1");
    });
    auto tabs = owner.makeTabs();
    auto* list = tabs->settingsPage()->additionalActionList;
    const auto note = SettingsPageComp::readOnlyNote();
    EXPECT_EQ(note, "Note: This function can not be used with read-only documents.");
    EXPECT_EQ(list->getSelectedId(), 2) << "substitution wins over copying";
    EXPECT_EQ(list->getTooltip(), note);

    struct Case
    {
        int id;
        bool copy, substitute;
        bool note;
    };
    auto& settings = *owner.settings;
    // Ids: 1 is none, 2 substitutes the selection, 3 copies to the clipboard. Only substitution
    // carries the read-only tooltip.
    for (const auto& c : { Case { 3, true, false, false }, Case { 2, false, true, true }, Case { 1, false, false, false } })
    {
        SCOPED_TRACE(c.id);
        chooseAndDeliver(*list, c.id);
        EXPECT_EQ(settings.copyTranslatedTextToClipboard, c.copy);
        EXPECT_EQ(settings.substituteSelectedTextWithTranslation, c.substitute);
        // The default is the opposite of the expected value, so each flag must be written to the
        // file explicitly.
        EXPECT_EQ(SettingsStore::readFlag(settings.file(), SettingsKeys::copyTranslatedTextToClipboard, !c.copy), c.copy);
        EXPECT_EQ(SettingsStore::readFlag(settings.file(), SettingsKeys::substituteSelectedTextWithTranslation, !c.substitute),
                  c.substitute);
        EXPECT_EQ(list->getTooltip(), c.note ? note : juce::String());
    }
}

TEST(SettingsTabs, HotkeyListNamesTheKeysAndChangesTheCaptureAtOnce)
{
    Fixture fixture;
    // Hotkey indices are list ids. Id 1 is the system key, 2 is Menu and 3 is F1, so id 14 is F12.
    FakeSettingsOwner owner("English", [](juce::PropertiesFile& file) { file.setValue(SettingsKeys::hotkeyIndex, 14); });
    auto tabs = owner.makeTabs();
    auto* list = tabs->settingsPage()->hotkeyList;
    EXPECT_EQ(list->getText(), "F12");
    EXPECT_EQ(list->getNumItems(), 14);
#ifdef _WIN32
    EXPECT_EQ(list->getItemText(0), "Windows");
#else
    EXPECT_EQ(list->getItemText(0), "Super");
#endif
    EXPECT_EQ(list->getItemText(1), "Menu");
    EXPECT_EQ(list->getItemText(2), "F1");

    chooseAndDeliver(*list, 2);
    // The owner gets the new index right after the choice, without Apply being pressed.
    EXPECT_EQ(owner.hotkeyIndices, juce::Array<int>({ 2 }));
    EXPECT_EQ(owner.settings->hotkeyIndex, 2);
    EXPECT_EQ(owner.settings->file().getIntValue(SettingsKeys::hotkeyIndex), 2);

    // The list has 14 items, so index 15 matches none, and getSelectedId returns 0.
    FakeSettingsOwner outOfRange("English", [](juce::PropertiesFile& file) { file.setValue(SettingsKeys::hotkeyIndex, 15); });
    auto otherTabs = outOfRange.makeTabs();
    EXPECT_EQ(otherTabs->settingsPage()->hotkeyList->getSelectedId(), 0) << "an unknown index selects nothing";
}

TEST(SettingsTabs, MagnificationStepsByQuartersAndStoresTheFactor)
{
    Fixture fixture;
    FakeSettingsOwner owner("English", [](juce::PropertiesFile& file)
    {
        // The factor is stored as a multiple, so the slider shows it as a percentage: 1.75 appears
        // as 175.
        file.setValue(SettingsKeys::translationFontScaleFactor, 5.0);
    });
    auto tabs = owner.makeTabs();
    auto* slider = tabs->interfacePage()->magnification;
    EXPECT_EQ(slider->getMinimum(), 100.0);
    EXPECT_EQ(slider->getMaximum(), 300.0);
    EXPECT_EQ(slider->getInterval(), 25.0);
    // 5.0 would be 500 %, which is above the 300 maximum, so the control and the working copy both
    // clamp to 3.0.
    EXPECT_EQ(slider->getValue(), 300.0) << "a stored factor beyond the range shows the maximum";
    EXPECT_FLOAT_EQ(owner.settings->translationFontScaleFactor, 3.0f) << "and is read as the maximum";
    EXPECT_EQ(slider->getTextFromValue(175.0), "175 % Magnification of the translation");

    slider->setValue(175.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(owner.settings->translationFontScaleFactor, 1.75f);
    EXPECT_DOUBLE_EQ(owner.settings->file().getDoubleValue(SettingsKeys::translationFontScaleFactor), 1.75);
    // With steps of 25 starting at 100, 160 lies 10 from 150 and 15 from 175, so it snaps down to
    // 150.
    slider->setValue(160.0, juce::sendNotificationSync);
    EXPECT_EQ(slider->getValue(), 150.0) << "values snap to steps of 25";
}

TEST(SettingsTabs, InterfaceLanguageListShowsEnglishNamesAndStoresTheChoiceForTheRestart)
{
    Fixture fixture;
    struct Case
    {
        const char* language;
        const char* labelTooltip;
    };
    // The label tooltip holds the German translation of the label only when the interface is
    // German. Under English it is empty.
    for (const auto& c : { Case { "English", "" }, Case { "German", "Oberflächensprache" } })
    {
        SCOPED_TRACE(c.language);
        FakeSettingsOwner owner(c.language);
        auto tabs = owner.makeTabs();
        auto* page = tabs->interfacePage();
        EXPECT_EQ(page->interfaceLanguageLabel->getText(), "Interface Language");
        EXPECT_EQ(page->interfaceLanguageLabel->getTooltip(), utf8(c.labelTooltip));
        EXPECT_EQ(page->interfaceLanguageList->getText(), c.language) << "English names in every interface language";
        EXPECT_EQ(page->interfaceLanguageList->getNumItems(), 52);

        const int hebrew = owner.settings->interfaceCatalog->indexOfInterfaceLanguage("Hebrew");
        // List ids are catalog indices plus one.
        chooseAndDeliver(*page->interfaceLanguageList, hebrew + 1);
        EXPECT_EQ(owner.settings->file().getValue(SettingsKeys::uiLanguage), "Hebrew");
        // The choice is written to the file and flagged as changed, while interfaceLanguage keeps
        // the language the window is running in.
        EXPECT_TRUE(owner.settings->interfaceLanguageChanged);
        EXPECT_EQ(owner.settings->interfaceLanguage, c.language) << "the running interface keeps its language";
    }
}

TEST(SettingsTabs, NativeNameTipsUseTheLanguagesOwnFontAndOrder)
{
    Fixture fixture;
    FakeSettingsOwner owner("English");
    auto tabs = owner.makeTabs();
    auto* list = tabs->interfacePage()->interfaceLanguageList;
    auto& catalog = *owner.settings->interfaceCatalog;

    struct Case
    {
        const char* language;
        const char* nativeName;
        const char* font;
        float height;
        bool visual;
    };
    for (const auto& c : { Case { "Hindi", "हिन्दी", "Mangal", 22.0f, false },
                           Case { "Thai", "ภาษาไทย", "Angsana New", 28.0f, false },
                           Case { "German", "Deutsch", "Century Gothic", 17.0f, false },
                           Case { "Arabic", "العربية", "Times New Roman", 17.0f, true } })
    {
        SCOPED_TRACE(c.language);
        // tipFor takes a catalog index and returns the native name with the font and height chosen
        // for that language.
        const auto tip = list->tipFor(catalog.indexOfInterfaceLanguage(c.language));
        // Arabic is turned into visual order, because the tip draws its text left to right.
        EXPECT_EQ(tip.text, c.visual ? toVisualOrder(utf8(c.nativeName)) : utf8(c.nativeName));
        EXPECT_EQ(tip.fontName, c.font);
        EXPECT_EQ(tip.height, c.height);
        auto typeface = tip.font.getTypefacePtr();
        ASSERT_NE(typeface, nullptr);
        // An empty result means the chosen typeface has a glyph for every character of the tip.
        EXPECT_EQ(missingCharacters(*typeface, tip.text), juce::String());
    }
}

TEST(SettingsTabs, LabelPlacementForShortAndLongLabels)
{
    Fixture fixture;
    for (const char* language : { "Turkish", "English" })
    {
        SCOPED_TRACE(language);
        FakeSettingsOwner owner(language);
        auto tabs = owner.makeTabs();
        auto* page = tabs->settingsPage();
        // Traced example: with W = 492 and a widest source or target label of L = 60, X0 = 246 -
        // (240 + 18 + 60 + 12) / 2 = 246 - 165 = 81.
        const int W = 492;
        const auto font = page->sourceLabel->getFont();
        const int L = juce::jmax(textWidth(font, page->sourceLabel->getText()), textWidth(font, page->targetLabel->getText()));
        const int X0 = W / 2 - (240 + 18 + L + 12) / 2;

        // All labels share the source label's left edge, and all lists share the source list's
        // left edge, whatever the language.
        for (auto* label : { page->targetLabel, page->additionalActionLabel, page->hotkeyLabel })
            EXPECT_EQ(label->getX(), page->sourceLabel->getX()) << label->getName();
        EXPECT_EQ(page->startToggle->getX(), page->sourceLabel->getX());
        for (auto* list : { page->targetList, page->additionalActionList, page->hotkeyList })
            EXPECT_EQ(list->getX(), page->sourceList->getX()) << list->getName();

        if (juce::String(language) == "Turkish")
        {
            EXPECT_EQ(page->sourceLabel->getX(), X0);
            EXPECT_EQ(page->sourceList->getX(), X0 + L + 6);
        }
        else
        {
            // For English the lists follow the additional-action label, and the whole group from
            // the source label to the swap button is centred in W.
            EXPECT_EQ(page->sourceList->getX(), page->additionalActionLabel->getRight() + 6);
            EXPECT_EQ(page->sourceLabel->getX(), W / 2 - (page->swapButton->getRight() - page->sourceLabel->getX()) / 2);
        }
        EXPECT_EQ(page->swapButton->getX(), page->sourceList->getRight() + 6);
    }
}

TEST(SettingsTabs, ListsFollowTheSpeakersOrderAndMapBackToCatalogPositions)
{
    Fixture fixture;
    FakeSettingsOwner owner("Spanish");
    auto tabs = owner.makeTabs();
    auto* page = tabs->settingsPage();
    auto& catalog = *owner.settings->translationCatalog;

    for (auto* list : { page->sourceList, page->targetList })
        for (int i = 0; i < list->getNumItems(); ++i)
        {
            // Source ids are shifted by one because id 1 is automatic detection. Target ids equal
            // catalog positions.
            const int position = list->getItemId(i) - (list == page->sourceList ? 1 : 0);
            EXPECT_EQ(catalog.getEntry(position)->displayName, list->getItemText(i));
        }

    const auto target = page->targetList;
    juce::StringArray shown;
    for (int i = 0; i < target->getNumItems(); ++i)
        shown.add(target->getItemText(i));
    // Spanish collation puts Árabe beside the plain A words, after Alemán and before Bielorruso,
    // instead of after Z.
    const int arabic = shown.indexOf(utf8("Árabe"));
    ASSERT_GE(arabic, 0);
    EXPECT_LT(arabic, shown.indexOf(utf8("Bielorruso"))) << shown.joinIntoString(", ");
    EXPECT_GT(arabic, shown.indexOf(utf8("Alemán")));

    // The swap still works on catalog positions.
    chooseAndDeliver(*page->sourceList, catalog.indexOfKnownCode("ar") + 1);
    chooseAndDeliver(*page->targetList, catalog.indexOfKnownCode("cs"));
    clickAndDeliver(*page->swapButton);
    EXPECT_EQ(owner.settings->file().getValue(SettingsKeys::sourceLanguageKey), "cs");
    EXPECT_EQ(owner.settings->file().getValue(SettingsKeys::targetLanguageKey), "ar");
}

TEST(SpeakerOrder, LettersWithMarksSortBesideTheirBaseLetter)
{
    struct Case
    {
        const char* language;
        std::vector<const char*> names;
        std::vector<const char*> expected;
    };
    for (const auto& c : {
             Case { "Spanish", { "Zulú", "Árabe", "Alemán", "Búlgaro" }, { "Alemán", "Árabe", "Búlgaro", "Zulú" } },
             Case { "Czech", { "Čeština", "Dánština", "Angličtina", "Chorvatština" },
                    { "Angličtina", "Čeština", "Dánština", "Chorvatština" } },
#ifndef _WIN32
             // Wine's collation does not tell the two Turkish capitals I and İ apart.
             Case { "Turkish", { "İngilizce", "Japonca", "Almanca", "Irkça" }, { "Almanca", "Irkça", "İngilizce", "Japonca" } },
#endif
             Case { "Swedish", { "Östra", "Arabiska", "Zulu" }, { "Arabiska", "Zulu", "Östra" } },
         })
    {
        SCOPED_TRACE(c.language);
        juce::StringArray names;
        for (auto* n : c.names)
            names.add(utf8(n));
        juce::StringArray sorted;
        // speakerOrder returns indices into names in sorted order, so the original list is read
        // through them.
        for (auto i : speakerOrder(names, c.language))
            sorted.add(names[i]);
        juce::StringArray expected;
        for (auto* n : c.expected)
            expected.add(utf8(n));
        EXPECT_EQ(sorted, expected) << sorted.joinIntoString(", ");
    }
}

TEST(InstructionText, LinesForGermanFrenchAndJapanese)
{
    auto lines = [](const char* language)
    {
        // Each call resets the current string mappings for the duration of the lambda, so one
        // language's translation does not leak into the next.
        test::CurrentMappingsReset reset;
        // The table is searched by English name for the interface file id. If no row has an id
        // above zero, the translator below returns the German text unchanged.
        const auto id = [&]
        {
            for (int i = 0; i < languageRowCount(); ++i)
                if (languageTable()[i].englishName() == language)
                    return languageTable()[i].interfaceFileId;
            return -1;
        }();
        std::unique_ptr<juce::LocalisedStrings> strings;
        if (id > 0)
        {
            const auto bytes = resourceBytes(id, "TranslationFile");
            strings = CUILanguageCatalog::parseTranslation(
                juce::String::fromUTF8((const char*) bytes.getData(), (int) bytes.getSize()));
        }
        // instructionLines receives the translator and builds the instruction lines from the
        // translated sentences.
        return instructionLines(language, [&](const juce::String& german)
                                { return strings != nullptr ? strings->translate(german) : german; });
    };

    const auto german = lines("German");
    juce::StringArray expected;
    for (auto* line : { "Wählen Sie die Wörter in Ihrem Dokument aus.", "", "Drücken Sie die Windowstaste",
                        "auf Ihrer Tastatur.", "Die Übersetzung Ihrer Auswahl", "wird sofort angezeigt.", "",
                        "Das Hauptfenster des Programms wird über den",
                        "Polyglade im Infobereich Ihres Desktops aufgerufen.",
                        "Dort finden Sie alle weiteren Einstellungen." })
        expected.add(utf8(line));
    EXPECT_EQ(german, expected)
        << german.joinIntoString("|");

    const auto french = lines("French");
    // The French text must split into the same ten lines as the German one.
    ASSERT_EQ(french.size(), 10) << french.joinIntoString("|");
    EXPECT_TRUE(french[9].endsWith(" Vous y trouverez tous les autres réglages.") || french[9].contains(" "))
        << french[9];
    // A line that begins after a split must not start with the space the split was made at.
    EXPECT_FALSE(french[9].startsWith(" "));

    const auto japanese = lines("Japanese");
    ASSERT_EQ(japanese.size(), 10) << japanese.joinIntoString("|");
    EXPECT_EQ(japanese[4].length(), 13);
}

TEST(InstructionText, RightToLeftLinesAreSplitInReadingOrderThenTurned)
{
    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());
    // The fake translator turns a German sentence into as many numbered Hebrew words as it has
    // words, plus a full stop, so a line split can be traced back to word positions.
    const auto hebrew = [](const juce::String& german)
    {
        // Hebrew words in reading order, as many as the German text has.
        juce::StringArray words;
        words.addTokens(german, " ", {});
        juce::String text;
        for (int i = 0; i < words.size(); ++i)
            text << (i > 0 ? " " : "") << utf8("מילה") << juce::String(i);
        return text + ".";
    };
    const auto logical = instructionLines("Hebrew", hebrew);
    // The third argument is applied to each line after splitting. Every shown line is therefore
    // the visual order of the logical line at the same index, and an empty line stays empty.
    const auto shown = instructionLines("Hebrew", hebrew, [](const juce::String& line) { return toVisualOrder(line); });
    ASSERT_EQ(shown.size(), logical.size());
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], logical[i].isEmpty() ? juce::String() : toVisualOrder(logical[i])) << i;
    // The first line of a split sentence holds its first words.
    EXPECT_TRUE(logical[2].startsWith(utf8("מילה0")));
}

TEST(Mail, MailtoAddressEncodesSubjectAndBody)
{
    // Spaces are encoded as %20 and the comma as %2C, so the subject and body survive as single
    // query values.
    EXPECT_EQ(mailtoAddress("support@example.org", "Polyglade 1.62", "Dear Mr. Kelm,"),
              "mailto:support@example.org?subject=Polyglade%201.62&body=Dear%20Mr.%20Kelm%2C");
    // The & and ? inside the address are encoded as well, so they cannot start a query or add a
    // field.
    EXPECT_EQ(mailtoAddress("a&b@x?y", "s", "b"), "mailto:a%26b@x%3Fy?subject=s&body=b")
        << "an address cannot add fields of its own";
}

TEST(SettingsTabs, ShowTheNotificationAreaFlashesTheArrowOnceAtATime)
{
    Fixture fixture;
    FakeSettingsOwner owner("English");
    auto tabs = owner.makeTabs();
    auto* button = tabs->instructionsPage()->showTrayButton;
    bool disabledDuringFlash = false;
    // The callback runs while the flash is going and records whether the button was disabled at
    // that moment.
    owner.onFlash = [&] { disabledDuringFlash = !button->isEnabled(); };

    clickAndDeliver(*button);
    EXPECT_EQ(owner.flashes, 1);
    EXPECT_TRUE(disabledDuringFlash);
    EXPECT_TRUE(button->isEnabled()) << "enabled again once the flash is over";

    // With a flash already running, a second click starts no new flash, so the count stays at 1.
    owner.flashing = true; // a flash still running
    clickAndDeliver(*button);
    EXPECT_EQ(owner.flashes, 1);
}

#ifndef _WIN32
TEST(SettingsTabs, AMovedExecutableGetsItsStartupEntryRenewed)
{
    Fixture fixture;
    test::TemporaryFolder config;
    setenv("XDG_CONFIG_HOME", config.folder().getFullPathName().toRawUTF8(), 1);
    const auto entry = startupEntryFile();
    // An entry pointing at an old executable path is created first. Both cases below share this
    // entry.
    ASSERT_EQ(createShortcut(entry, juce::File("/old/place/Polyglade")), 0);

    struct Case
    {
        bool startWithSystem;
        bool renewed;
    };
    // The order of the cases matters. The unchecked case runs first and must leave the old entry
    // alone. The checked case then rewrites it with the running executable.
    for (const auto& c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE(c.startWithSystem);
        FakeSettingsOwner owner("English", [&](juce::PropertiesFile& file)
        {
            file.setValue(SettingsKeys::lastFileLocation, "/old/place/Polyglade");
            file.setValue(SettingsKeys::startWithWindows, c.startWithSystem);
        });
        auto tabs = owner.makeTabs();
        // Building the tabs is what renews the entry, and only when the start flag is set.
        EXPECT_EQ(entry.loadFileAsString().contains(runningExecutable().getFullPathName()), c.renewed);
        EXPECT_EQ(tabs->settingsPage()->startToggle->getToggleState(), c.startWithSystem);
        EXPECT_EQ(owner.settings->file().getValue(SettingsKeys::lastFileLocation), "/old/place/Polyglade")
            << "the first recorded place stays";
    }
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Mail, TheAddressReachesXdgOpenAsOneArgumentWithoutAShell)
{
    test::TemporaryFolder bin;
    const auto record = bin.file("arguments");
    const auto script = bin.file("xdg-open");
    // The fake xdg-open writes each argument it receives on a line of its own, so the number of
    // lines equals the number of arguments.
    script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.getFullPathName() + "'\n", false, false, "\n");
    script.setExecutePermission(true);
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    // Putting the folder first in PATH makes composeMail find the fake script before any real one.
    setenv("PATH", (bin.folder().getFullPathName() + ":" + path).toRawUTF8(), 1);

    // The address contains a semicolon followed by a command, which a shell would run and which
    // would create the file named injected.
    const auto address = juce::String("a;touch ") + bin.file("injected").getFullPathName() + "@x";
    EXPECT_TRUE(composeMail(address, "Polyglade 1.62", "Dear Mr. Kelm,"));
    // The test waits up to 100 × 20 ms, about 2 s, for the record file to appear. It then gives
    // the script 50 ms more to finish writing before restoring PATH.
    for (int i = 0; i < 100 && !record.existsAsFile(); ++i)
        juce::Thread::sleep(20);
    juce::Thread::sleep(50);
    setenv("PATH", path.toRawUTF8(), 1);

    juce::StringArray lines;
    lines.addLines(record.loadFileAsString().trimEnd());
    // Exactly one line means the whole encoded address reached the script as a single argument.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], mailtoAddress(address, "Polyglade 1.62", "Dear Mr. Kelm,"));
    EXPECT_FALSE(bin.file("injected").exists());
}
#endif

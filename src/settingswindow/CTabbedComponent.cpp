/*
 * Hosts the settings window's four pages as tabs and acts as the one button, list and slider
 * listener for all of them. The constructor creates the pages and passes itself to them as their
 * listener. Each handler finds the page that owns the sender through the page accessors, writes
 * the change to the working settings and the settings file at once, and enables both Apply
 * buttons; Apply itself hands over to the owner. In the right-to-left orientation the tabs are
 * inserted in reverse, so page numbers map to tab indices through tabIndexOfPage, and a custom tab
 * button keeps the buttons flush right.
 */
#include "settingswindow/CTabbedComponent.h"
#include "settingswindow/StartupShortcut.h"
#include "settingswindow/SystemLaunch.h"

using namespace polyglade;

// A tab button that, in the right-to-left orientation, sits where the stock top
// orientation puts it moved right by the free space, so that the group of buttons is
// flush with the right edge and keeps each button's width.
class CTabbedComponent::RightToLeftTabButton : public juce::TabBarButton
{
public:
    RightToLeftTabButton(const juce::String& name, juce::TabbedButtonBar& bar) : juce::TabBarButton(name, bar) {}

    // Moves and resizes made by the stock layout are both corrected afterwards, so the stock
    // position never stays.
    void moved() override
    {
        juce::TabBarButton::moved();
        keepFlushRight();
    }

    void resized() override
    {
        juce::TabBarButton::resized();
        keepFlushRight();
    }

private:
    void keepFlushRight()
    {
        // The moved() that setTopLeftPosition triggers finds the button already at its target,
        // which ends the recursion.
        const int target = rightToLeftX();
        if (getX() != target)
            setTopLeftPosition(target, getY());
    }

    int rightToLeftX() const
    {
        auto& bar = owner;
        const int depth = bar.getHeight();
        // Neighbouring buttons overlap by the look's overlap plus twice the space around the
        // image.
        const int overlap = getLookAndFeel().getTabButtonOverlap(depth) + getLookAndFeel().getTabButtonSpaceAroundImage() * 2;

        // The stock layout: each button starts where the previous one ends, less the overlap.
        int total = juce::jmax(0, overlap);
        int groupRight = overlap;
        int x = 0;
        bool before = true;
        for (int i = 0; i < bar.getNumTabs(); ++i)
        {
            auto* tab = bar.getTabButton(i);
            if (tab == nullptr)
                continue;
            const int step = tab->getBestTabLength(depth) - overlap;
            total += step;
            groupRight += step;
            if (tab == this)
                before = false;
            if (before)
                x += step;
        }
        if (total > bar.getWidth())
            return getX(); // squeezed: the buttons fill the bar anyway
        // Example: an overlap of 4, three tabs of best length 80 and a 400-pixel bar give steps of
        // 76 and a groupRight of 232. The second tab, with x = 76, goes to 76 + 400 - 232 = 244,
        // and the third goes to 320, ending at 400.
        return x + bar.getWidth() - groupRight;
    }
};

// Right to left, page 2 puts its numeral II before the name, and otherwise after it. Page 3 and
// any other number share the default name.
juce::String CTabbedComponent::tabNameOfPage(int page, bool rightToLeft)
{
    switch (page)
    {
        case 0: return juce::translate("Anleitung");
        case 1: return juce::translate("Einstellungen");
        case 2: return rightToLeft ? "II " + juce::translate("Einstellungen") : juce::translate("Einstellungen") + " II";
        default: return juce::translate(juce::String::fromUTF8("\xc3\x9c" "ber"));
    }
}

// Pages 1 and 2, and any other number, share the default colour.
juce::Colour CTabbedComponent::tabColourOfPage(int page)
{
    switch (page)
    {
        case 0: return juce::Colour(235, 235, 235);
        case 3: return juce::Colour(176, 186, 195);
        default: return juce::Colour(213, 199, 215);
    }
}

CTabbedComponent::CTabbedComponent(SettingsWindowHost& ownerToUse, int width, int height, int orientationToUse)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), orientation(orientationToUse), owner(ownerToUse)
{
    // Right to left, pages 1 to 3 are each inserted at index 0, so the tabs end up as about, page
    // 2, page 1, instructions. tabIndexOfPage relies on that order.
    const bool rightToLeft = orientation == TabsAtTopRightToLeft;
    const int insertIndex = rightToLeft ? 0 : -1;
    setSize(width, height);
    // Pages 1 to 3 get the height below the tab bar, while the instructions page is given the full
    // height and the bar depth together with its pictures.
    const int pageHeight = height - getTabBarDepth();

    auto* instructions = MainPageComp::create(width, owner);
    addTab(tabNameOfPage(0, rightToLeft), tabColourOfPage(0), instructions, true, -1);

    // The pictures are loaded after the instructions page exists and are passed to it by raw
    // pointer. They stay owned here and are freed only after clearTabs in the destructor.
    polyglade::loadResource(trayIconPicture, 117, "PNG");
    polyglade::loadResource(keyboardPicture, 108, "PNG");
    instructions->addPicturesAndButton(keyboardPicture.drawable.get(), trayIconPicture.drawable.get(), this, height,
                                       getTabBarDepth());

    addTab(tabNameOfPage(1, rightToLeft), tabColourOfPage(1),
           new SettingsPageComp(owner, this, this, width, pageHeight, [this](bool enable) { setStartupShortcut(enable); }),
           true, insertIndex);
    addTab(tabNameOfPage(2, rightToLeft), tabColourOfPage(2),
           new CSettingsPage2Comp(owner, this, this, this, width, pageHeight), true, insertIndex);
    addTab(tabNameOfPage(3, rightToLeft), tabColourOfPage(3), new AboutPageComponent(this, width, pageHeight, owner),
           true, insertIndex);

    // Selects the instructions page, which is tab 3 in this orientation.
    if (rightToLeft)
        setCurrentTabIndex(3, false);
}

CTabbedComponent::~CTabbedComponent()
{
    // The pages are deleted before the pictures they draw are freed.
    clearTabs();
    trayIconPicture.free();
    keyboardPicture.free();
}

// addTab calls this for each tab. orientation is already set, because it is initialised before the
// constructor body adds the tabs.
juce::TabBarButton* CTabbedComponent::createTabButton(const juce::String& tabName, int)
{
    if (orientation == TabsAtTopRightToLeft)
        return new RightToLeftTabButton(tabName, getTabbedButtonBar());
    return new juce::TabBarButton(tabName, getTabbedButtonBar());
}

int CTabbedComponent::tabIndexOfPage(int page) const
{
    // Example: right to left, page 0 (instructions) is tab 3 and page 3 (about) is tab 0.
    return orientation == TabsAtTopRightToLeft ? 3 - page : page;
}

MainPageComp* CTabbedComponent::instructionsPage() const
{
    // Each accessor returns null when the tab does not hold a page of the expected type, and every
    // caller checks for that.
    return dynamic_cast<MainPageComp*>(getTabContentComponent(tabIndexOfPage(0)));
}

SettingsPageComp* CTabbedComponent::settingsPage() const
{
    return dynamic_cast<SettingsPageComp*>(getTabContentComponent(tabIndexOfPage(1)));
}

CSettingsPage2Comp* CTabbedComponent::interfacePage() const
{
    return dynamic_cast<CSettingsPage2Comp*>(getTabContentComponent(tabIndexOfPage(2)));
}

AboutPageComponent* CTabbedComponent::aboutPage() const
{
    return dynamic_cast<AboutPageComponent*>(getTabContentComponent(tabIndexOfPage(3)));
}

// A change on either page enables Apply on both pages, and a page that cannot be found is skipped.
void CTabbedComponent::setApplyButtonsEnabled(bool enabled)
{
    if (auto* page = settingsPage())
        page->applyButton->setEnabled(enabled);
    if (auto* page = interfacePage())
        page->applyButton->setEnabled(enabled);
}

// Clicks are ignored while a flash runs, and the button stays disabled during the flash. The
// SafePointer becomes null if the button is deleted in the meantime, and then the button is not
// re-enabled.
void CTabbedComponent::flashTrayArrowFrom(juce::Button& button)
{
    if (owner.isTrayArrowFlashing())
        return;
    juce::Component::SafePointer<juce::Button> safeButton(&button);
    button.setEnabled(false);
    owner.flashTrayArrow();
    if (safeButton != nullptr)
        safeButton->setEnabled(true);
}

void CTabbedComponent::buttonClicked(juce::Button* button)
{
    auto& settings = owner.settingsStore();
    auto& file = settings.file();
    auto* main = instructionsPage();
    auto* page1 = settingsPage();
    auto* page2 = interfacePage();
    auto* about = aboutPage();

    // Each branch compares the sender with a page's control only after checking that the page
    // exists.
    if (main != nullptr && button == main->showTrayButton)
    {
        flashTrayArrowFrom(*button);
    }
    else if (page1 != nullptr && button == page1->swapButton)
    {
        const int sourceId = page1->sourceList->getSelectedId();
        const int targetId = page1->targetList->getSelectedId();
        // The target's id moves to the source list as id + 1, and the source's id moves to the
        // target list as id - 1. The notifications are async, so comboBoxChanged stores both
        // choices afterwards.
        page1->sourceList->setSelectedId(targetId + 1, juce::sendNotificationAsync);
        page1->targetList->setSelectedId(sourceId - 1, juce::sendNotificationAsync);
    }
    else if (page1 != nullptr && button == page1->startToggle)
    {
        const bool state = button->getToggleState();
        // The start-up entry is changed at once, not on Apply.
        file.setValue(SettingsKeys::startWithWindows, state);
        setStartupShortcut(state);
        setApplyButtonsEnabled(true);
    }
    else if (page2 != nullptr && button == page2->showInfoToggle)
    {
        // Only the settings file is written here.
        file.setValue(SettingsKeys::showInfoAtStart, button->getToggleState());
        setApplyButtonsEnabled(true);
    }
    else if (page2 != nullptr && button == page2->dictionaryToggle)
    {
        settings.useGoogleDictionary = button->getToggleState();
        file.setValue(SettingsKeys::useGoogleDictionary, settings.useGoogleDictionary);
        setApplyButtonsEnabled(true);
    }
    else if ((page1 != nullptr && button == page1->applyButton) || (page2 != nullptr && button == page2->applyButton))
    {
        // Apply on either page hands everything over to the owner.
        owner.applySettingsAndMinimise();
    }
    else if (about != nullptr && button == about->logoButton)
    {
        openWebAddress(settings.productWebSiteAddress);
    }
    else if (about != nullptr && button == about->mailButton)
    {
        auto* app = juce::JUCEApplicationBase::getInstance();
        const auto version = app != nullptr ? app->getApplicationVersion() : juce::String(POLYGLADE_VERSION_STRING);
        // Opens a message to the support address with the program's name and version as its
        // subject.
        composeMail(settings.supportMailAddress, "Polyglade " + version, "Dear Mr. Kelm,");
    }
}

void CTabbedComponent::comboBoxChanged(juce::ComboBox* list)
{
    auto& settings = owner.settingsStore();
    auto& file = settings.file();
    auto& catalog = *settings.translationCatalog;
    auto* page1 = settingsPage();
    auto* page2 = interfacePage();

    if (page1 != nullptr && list == page1->sourceList)
    {
        // Swap is disabled while the source list shows id 1.
        page1->swapButton->setEnabled(list->getSelectedId() != 1);
        // The catalog index is found from the shown text, and the file stores that entry's code
        // rather than the index.
        settings.sourceLanguage = catalog.indexOfDisplayName(list->getText());
        file.setValue(SettingsKeys::sourceLanguageKey, catalog.codeAt(settings.sourceLanguage));
    }
    else if (page1 != nullptr && list == page1->targetList)
    {
        settings.targetLanguage = catalog.indexOfDisplayName(list->getText());
        file.setValue(SettingsKeys::targetLanguageKey, catalog.codeAt(settings.targetLanguage));
    }
    else if (page1 != nullptr && list == page1->hotkeyList)
    {
        // The hotkey list's id is used directly as the hotkey index.
        settings.hotkeyIndex = list->getSelectedId();
        owner.setHotkeyFromIndex(settings.hotkeyIndex);
        file.setValue(SettingsKeys::hotkeyIndex, settings.hotkeyIndex);
    }
    else if (page1 != nullptr && list == page1->additionalActionList)
    {
        // The tooltip is cleared first and set again only for id 2.
        list->setTooltip({});
        // Id 2 replaces the selection with the translation, id 3 copies the translation to the
        // clipboard, and any other id does neither. Both flags are written each time, so they are
        // never both true.
        switch (list->getSelectedId())
        {
            case 2:
                settings.copyTranslatedTextToClipboard = false;
                settings.substituteSelectedTextWithTranslation = true;
                list->setTooltip(SettingsPageComp::readOnlyNote());
                break;
            case 3:
                settings.copyTranslatedTextToClipboard = true;
                settings.substituteSelectedTextWithTranslation = false;
                break;
            default:
                settings.copyTranslatedTextToClipboard = false;
                settings.substituteSelectedTextWithTranslation = false;
                break;
        }
        file.setValue(SettingsKeys::copyTranslatedTextToClipboard, settings.copyTranslatedTextToClipboard);
        file.setValue(SettingsKeys::substituteSelectedTextWithTranslation, settings.substituteSelectedTextWithTranslation);
    }

    // This runs for every list, including the interface language list handled below.
    setApplyButtonsEnabled(true);

    if (page2 != nullptr && list == page2->interfaceLanguageList)
    {
        auto& interfaceCatalog = *settings.interfaceCatalog;
        const int position = interfaceCatalog.indexOfInterfaceDisplayName(list->getText());
        // Only a position below the catalog's size is stored.
        if (position < interfaceCatalog.size())
        {
            // The running interface keeps its language (fonts and texts are chosen by it
            // until the restart); the file holds the new one for the next start.
            file.setValue(SettingsKeys::uiLanguage, interfaceCatalog.getEntry(position)->englishName);
            settings.interfaceLanguageChanged = true;
        }
    }
}

void CTabbedComponent::sliderValueChanged(juce::Slider* slider)
{
    auto& settings = owner.settingsStore();
    // Example: a slider value of 150 stores 1.5.
    settings.translationFontScaleFactor = (float) (slider->getValue() / 100.0);
    settings.file().setValue(SettingsKeys::translationFontScaleFactor, (double) settings.translationFontScaleFactor);
    setApplyButtonsEnabled(true);
}

void CTabbedComponent::setStartupShortcut(bool enable)
{
    // The name is qualified because an unqualified call would name this member and recurse.
    polyglade::setStartupShortcut(enable);
}

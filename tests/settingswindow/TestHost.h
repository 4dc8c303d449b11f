#pragma once
#include "app/OldSchoolLookAndFeel.h"
#include "presentation/ResourceImage.h"
#include "presentation/FontResolver.h"
#include "presentation/RightToLeftText.h"
#include "settingswindow/PageStyle.h"
#include "settingswindow/CTabbedComponent.h"
#include "settingswindow/SettingsWindowHost.h"
#include "support/MiniTranslations.h"
#include "support/SystemFribidi.h"
#include "support/TestSupport.h"
#include <functional>

namespace polyglade::test
{
// Stands in for the central component: the real settings store on the carried
// translation files in a temporary program folder, the program's look-and-feel set up
// for the interface language as the program does it, and a record of the actions the
// settings window asks of its owner.
class FakeSettingsOwner : public SettingsWindowHost
{
public:
    // `prepare` may write keys into the settings file before it is loaded.
    explicit FakeSettingsOwner(const juce::String& interfaceLanguage,
                               const std::function<void(juce::PropertiesFile&)>& prepare = {})
    {
        settings = std::make_unique<SettingsStore>(folder.folder(), [](int id)
        {
            const auto bytes = resourceBytes(id, "TranslationFile");
            return juce::String::fromUTF8((const char*) bytes.getData(), (int) bytes.getSize());
        });
        settings->file().setValue(SettingsKeys::uiLanguage, interfaceLanguage);
        if (prepare)
            prepare(settings->file());
        settings->loadSettings();

        const auto typeface = settings->interfaceCatalog->interfaceFont();
        look.interfaceLanguage = settings->interfaceLanguage;
        look.setInterfaceTypeface(typeface);
        look.interfaceFontHeight = fontHeightFor(settings->interfaceLanguage, typeface, false, 1.0f);
        look.interfaceFontFactor = interfaceFontFactorFor(typeface);
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        // Fonts named by the default names were resolved for the previous language.
        juce::Typeface::clearTypefaceCache();
    }

    ~FakeSettingsOwner() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        settings.reset();
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }

    SettingsStore& settingsStore() override { return *settings; }
    OldSchoolLookAndFeel& interfaceLook() override { return look; }
    void applySettingsAndMinimise() override { ++applyCalls; }
    void setHotkeyFromIndex(int index) override { hotkeyIndices.add(index); }
    bool isTrayArrowFlashing() const override { return flashing; }
    void flashTrayArrow() override
    {
        ++flashes;
        if (onFlash)
            onFlash();
    }

    std::unique_ptr<CTabbedComponent> makeTabs()
    {
        const bool rightToLeft = settings->interfaceCatalog->isInterfaceRightToLeft();
        auto tabs = std::make_unique<CTabbedComponent>(*this, 492, 300,
                                                       rightToLeft ? CTabbedComponent::TabsAtTopRightToLeft
                                                                   : (int) juce::TabbedButtonBar::TabsAtTop);
        tabs->setBounds(0, 0, 492, 300);
        return tabs;
    }

    TemporaryFolder folder;
    std::unique_ptr<SettingsStore> settings;
    OldSchoolLookAndFeel look;
    int applyCalls = 0;
    juce::Array<int> hotkeyIndices;
    bool flashing = false;
    int flashes = 0;
    std::function<void()> onFlash;
};

// Lets asynchronous change notifications arrive.
inline void deliverPendingMessages(int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The 52 interface languages by English name.
inline juce::StringArray interfaceLanguages()
{
    juce::StringArray names;
    for (int i = 0; i < languageRowCount(); ++i)
        if (languageTable()[i].interfaceFileId != 0)
            names.add(languageTable()[i].englishName());
    return names;
}
}

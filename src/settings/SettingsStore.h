#pragma once
#include "catalog/CGoogleLangCatalog.h"
#include "catalog/CUILanguageCatalog.h"
#include <cstdint>
#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace polyglade
{
// The keys of the settings file.
namespace SettingsKeys
{
inline constexpr const char* uiLanguage = "UILanguage";
inline constexpr const char* translationFontScaleFactor = "TranslationFontScaleFactor";
inline constexpr const char* showInfoAtStart = "ShowInfoAtStart";
inline constexpr const char* useGoogleDictionary = "UseGoogleDictionary";
inline constexpr const char* copyTranslatedTextToClipboard = "CopyTranslatedTextToClipboard";
inline constexpr const char* substituteSelectedTextWithTranslation = "SubstituteSelectedTextWithTranslation";
inline constexpr const char* sourceLanguageKey = "Internal_SourceLanguageKey";
inline constexpr const char* targetLanguageKey = "Internal_TargetLanguageKey";
inline constexpr const char* hotkeyIndex = "HotkeyIndex";
inline constexpr const char* timeoutDetection = "TimeoutDetection";
inline constexpr const char* startWithWindows = "Internal_StartWithWindows";
inline constexpr const char* lastFileLocation = "Internal_LastFileLocation";
inline constexpr const char* popUpX = "Internal_PopUpX";
inline constexpr const char* popUpY = "Internal_PopUpY";
inline constexpr const char* justUpdatedMyself = "Internal_JustUpdatedMyself";
inline constexpr const char* fontPrefix = "Font_";
inline constexpr const char* translationServiceHost = "TranslationServiceHost";
inline constexpr const char* dictionaryServiceHost = "DictionaryServiceHost";
inline constexpr const char* updateServerHost = "UpdateServerHost";
inline constexpr const char* serviceKey = "ServiceKey";
inline constexpr const char* homePageAddress = "HomePageAddress";
inline constexpr const char* productWebSiteAddress = "ProductWebSiteAddress";
inline constexpr const char* supportMailAddress = "SupportMailAddress";
}

// The settings file "Settings.txt" with the working copy of every setting, both language
// catalogs and the interface translation. The file is read once (loadSettings); writers
// call file().setValue and update the working copy themselves. Changes reach the disk
// 100 ms after the last one, and always as a whole new file that replaces the old one.
class SettingsStore
{
public:
    using TranslationReader = CUILanguageCatalog::TranslationReader;

    static constexpr const char* fileName = "Settings.txt";
    static constexpr int saveDelayMilliseconds = 100;

    // Opens "Settings.txt" in `programFolder`. A file that cannot be parsed gives an empty
    // store; a copy of it is kept beside it as "Settings_unreadable.txt".
    SettingsStore(const juce::File& programFolder, TranslationReader translationReader);
    // Deletes the catalogs, then the file, which writes pending changes.
    ~SettingsStore();

    // Builds the interface catalog, loads the interface language, builds the translation
    // catalog, fills every working copy and writes the start-up keys back.
    void loadSettings();

    juce::PropertiesFile& file() { return *settingsFile; }
    const juce::File& settingsFilePath() const { return settingsFile->getFile(); }

    // Working copies.
    juce::String interfaceLanguage;  // "UILanguage"
    float translationFontScaleFactor = 1.0f;
    bool showInfoAtStart = true;
    bool useGoogleDictionary = true;
    bool copyTranslatedTextToClipboard = false;
    bool substituteSelectedTextWithTranslation = false;
    int sourceLanguage = 0;  // position in the translation catalog
    int targetLanguage = 0;  // position in the translation catalog, never the automatic entry
    int hotkeyIndex = 1;
    int timeoutDetection = 500;  // milliseconds
    std::uint8_t bubblePositionFlag = 1;
    bool interfaceLanguageChanged = false;

    juce::String translationServiceHost, dictionaryServiceHost, updateServerHost, serviceKey, homePageAddress;
    // The about page's logo opens the product's web site; its mail button writes to the
    // support address. The maker's web site is the home page address.
    juce::String productWebSiteAddress, supportMailAddress;
    // The key the dictionary requests carry; only the program's own service asks for one,
    // so it is set for the session when that service is used and never stored.
    juce::String dictionaryServiceKey;

    std::unique_ptr<CUILanguageCatalog> interfaceCatalog;
    std::unique_ptr<CGoogleLangCatalog> translationCatalog;
    // JUCE's current mapping owns it; null with the German interface.
    juce::LocalisedStrings* interfaceTranslation = nullptr;

    // Reads a boolean as the settings file stores it: an integer, true when not 0.
    static bool readFlag(const juce::PropertySet& settings, const char* key, bool defaultValue);

private:
    TranslationReader reader;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
};
}

#include "settings/SettingsStore.h"
#include "settings/ServiceDefaults.h"
#include <algorithm>
#include <cmath>

namespace polyglade
{
namespace
{
juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = SettingsStore::saveDelayMilliseconds;
    return options;
}

// JUCE saves by writing a temporary file beside the settings, flushing it to disk and
// renaming it over the old file, so a save that is cut short never leaves a damaged file;
// at most such a temporary file stays behind. Clear those away.
void removeStaleTemporaryFiles(const juce::File& settingsFile)
{
    auto pattern = settingsFile.getFileNameWithoutExtension() + "_temp*" + settingsFile.getFileExtension();
    for (auto& leftover : settingsFile.getParentDirectory().findChildFiles(juce::File::findFiles, false, pattern))
        leftover.deleteFile();
}

// The magnification control's range. A hand-edited file may hold anything: a huge factor
// would ask for absurd font sizes and overflow the bubble's layout width.
constexpr double smallestScaleFactor = 1.0, largestScaleFactor = 3.0;

float readScaleFactor(const juce::PropertySet& settings)
{
    const double stored = settings.getDoubleValue(SettingsKeys::translationFontScaleFactor, 1.0);
    if (std::isnan(stored))
        return 1.0f;
    return (float) std::clamp(stored, smallestScaleFactor, largestScaleFactor);
}
}

SettingsStore::SettingsStore(const juce::File& programFolder, TranslationReader translationReader)
    : reader(std::move(translationReader))
{
    auto path = programFolder.getChildFile(fileName);
    removeStaleTemporaryFiles(path);
    settingsFile = std::make_unique<juce::PropertiesFile>(path, fileOptions());

    if (! settingsFile->isValidFile() && path.existsAsFile())
    {
        // The store starts empty and the file is rewritten with defaults; the user's text
        // (perhaps one typo away from valid) is kept for them.
        path.copyFileTo(programFolder.getChildFile(path.getFileNameWithoutExtension() + "_unreadable"
                                                   + path.getFileExtension()));
        settingsFile->setNeedsToBeSaved(true);
    }
}

SettingsStore::~SettingsStore()
{
    interfaceCatalog.reset();
    translationCatalog.reset();
    settingsFile.reset();
}

bool SettingsStore::readFlag(const juce::PropertySet& settings, const char* key, bool defaultValue)
{
    return settings.getIntValue(key, defaultValue ? 1 : 0) != 0;
}

void SettingsStore::loadSettings()
{
    namespace Keys = SettingsKeys;
    auto& settings = *settingsFile;

    interfaceCatalog = std::make_unique<CUILanguageCatalog>(settings, interfaceLanguage, reader);
    interfaceCatalog->build();

    interfaceLanguageChanged = false;
    bubblePositionFlag = 1;

    interfaceLanguage = settings.getValue(Keys::uiLanguage, interfaceCatalog->defaultInterfaceLanguage());
    interfaceTranslation = interfaceCatalog->loadInterfaceLanguage();

    translationCatalog = std::make_unique<CGoogleLangCatalog>(settings, targetLanguage);
    translationCatalog->build();

    translationFontScaleFactor = readScaleFactor(settings);
    showInfoAtStart = readFlag(settings, Keys::showInfoAtStart, true);
    useGoogleDictionary = readFlag(settings, Keys::useGoogleDictionary, true);
    copyTranslatedTextToClipboard = readFlag(settings, Keys::copyTranslatedTextToClipboard, false);

    auto& catalog = *translationCatalog;
    sourceLanguage = catalog.sourcePositionFor(
        settings.getValue(Keys::sourceLanguageKey, catalog.codeAt(catalog.automaticIndex())));
    targetLanguage = catalog.targetPositionFor(
        settings.getValue(Keys::targetLanguageKey, catalog.defaultTargetCodeFor(interfaceLanguage)));

    substituteSelectedTextWithTranslation = readFlag(settings, Keys::substituteSelectedTextWithTranslation, false);
    hotkeyIndex = settings.getIntValue(Keys::hotkeyIndex, 1);
    timeoutDetection = settings.getIntValue(Keys::timeoutDetection, 500);

    translationServiceHost = settings.getValue(Keys::translationServiceHost, defaultTranslationServiceHost);
    dictionaryServiceHost = settings.getValue(Keys::dictionaryServiceHost, defaultDictionaryServiceHost);
    updateServerHost = settings.getValue(Keys::updateServerHost, defaultUpdateServerHost);
    serviceKey = settings.getValue(Keys::serviceKey, defaultServiceKey);
    homePageAddress = settings.getValue(Keys::homePageAddress, defaultHomePageAddress);
    productWebSiteAddress = settings.getValue(Keys::productWebSiteAddress, defaultProductWebSiteAddress);
    supportMailAddress = settings.getValue(Keys::supportMailAddress, defaultSupportMailAddress);

    settings.setValue(Keys::substituteSelectedTextWithTranslation, substituteSelectedTextWithTranslation);
    settings.setValue(Keys::uiLanguage, interfaceLanguage);
    settings.setValue(Keys::showInfoAtStart, showInfoAtStart);
    settings.setValue(Keys::useGoogleDictionary, useGoogleDictionary);
    settings.setValue(Keys::timeoutDetection, timeoutDetection);
    settings.setValue(Keys::translationFontScaleFactor, (double) translationFontScaleFactor);
    settings.setValue(Keys::hotkeyIndex, hotkeyIndex);
}
}

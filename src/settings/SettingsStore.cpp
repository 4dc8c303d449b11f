#include "settings/SettingsStore.h"
#include "settings/ServiceDefaults.h"
#include <algorithm>
#include <cmath>
#include <string_view>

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

// Strict UTF-8: no stray continuation byte, no sequence cut short, no overlong form, no
// surrogate, nothing beyond U+10FFFF. JUCE's text reading steps over a lead byte's
// continuation bytes without looking, so a stray lead byte near the end of the file made
// its XML reader read past the text.
bool isWellFormedUtf8(const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    const size_t size = block.getSize();
    static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > size)
            return false;
        std::uint32_t value = lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (bytes[i + k] & 0x3Fu);
        }
        if (length > 1 && (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            return false;
        i += length;
    }
    return true;
}

// JUCE's XML reader never gets past a processing instruction ("<?...?>") that text other
// than markup follows inside an element: it steps over the instruction, goes back to take
// the text, meets the instruction's "<" and starts again, for ever. The program would hang
// at start on such a hand-edited file. Only the declaration at the top is ever written.
bool stallsTheXmlReader(const juce::MemoryBlock& block)
{
    const std::string_view text(static_cast<const char*>(block.getData()), block.getSize());
    for (size_t at = text.find("<?"); at != std::string_view::npos; at = text.find("<?", at + 2))
    {
        const auto end = text.find("?>", at + 2);
        if (end == std::string_view::npos)
            return false; // the reader stops at an unclosed instruction
        const auto next = text.find_first_not_of(" \t\r\n", end + 2);
        if (next != std::string_view::npos && text[next] != '<' && text[next] != '\0')
            return true;
    }
    return false;
}
}

SettingsStore::SettingsStore(const juce::File& programFolder, TranslationReader translationReader)
    : reader(std::move(translationReader))
{
    auto path = programFolder.getChildFile(fileName);
    removeStaleTemporaryFiles(path);
    const auto unreadableCopy = programFolder.getChildFile(path.getFileNameWithoutExtension() + "_unreadable"
                                                           + path.getFileExtension());

    // A file that is not UTF-8 text, or one that JUCE's reader would never get through, is
    // not handed to the reader at all: it moves aside whole, and the store starts as from a
    // file that cannot be parsed.
    juce::MemoryBlock bytes;
    const bool notText = path.existsAsFile() && path.loadFileAsData(bytes)
                         && (! isWellFormedUtf8(bytes) || stallsTheXmlReader(bytes));
    if (notText)
    {
        unreadableCopy.deleteFile();
        path.moveFileTo(unreadableCopy);
    }
    settingsFile = std::make_unique<juce::PropertiesFile>(path, fileOptions());

    if (notText)
        settingsFile->setNeedsToBeSaved(true);
    else if (! settingsFile->isValidFile() && path.existsAsFile())
    {
        // The store starts empty and the file is rewritten with defaults; the user's text
        // (perhaps one typo away from valid) is kept for them.
        path.copyFileTo(unreadableCopy);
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

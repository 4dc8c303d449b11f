// The settings file a user edits: "Settings.txt" loaded through the settings store from a
// temporary program folder, then written back as the store does at its end.
#include "FuzzFiles.h"
#include "FuzzText.h"
#include "settings/SettingsStore.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The store's file saves on a timer: as in the program, this thread is the message
    // thread (no loop runs; the store's end writes what is pending).
    static auto* messages = juce::MessageManager::getInstance();
    (void) messages;
    static const polyglade::fuzz::SystemFribidi fribidi;

    const auto folderPath = polyglade::fuzz::scratchFolder() / "program";
    std::filesystem::remove_all(folderPath);
    std::filesystem::create_directories(folderPath);
    polyglade::fuzz::writeScratchFile("program/Settings.txt",
                                      std::string_view(reinterpret_cast<const char*>(data), size));
    const juce::File folder(folderPath.string());
    {
        polyglade::SettingsStore store(folder, [](int) { return juce::String(); });
        store.loadSettings();
        const int languages = store.translationCatalog->getNumEntries();
        if (store.sourceLanguage < 0 || store.sourceLanguage >= languages || store.targetLanguage < 0
            || store.targetLanguage >= languages || store.interfaceCatalog->indexOfInterfaceLanguage(store.interfaceLanguage)
                                                        >= store.interfaceCatalog->size())
            __builtin_trap();
    }
    // Whatever was read, the store leaves a file it can read again.
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile again(folder.getChildFile("Settings.txt"), options);
        if (!again.isValidFile() || !again.containsKey(polyglade::SettingsKeys::uiLanguage))
            __builtin_trap();
    }
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    return 0;
}

// An interface translation file loaded as the interface language. Input: one byte choosing
// the language (right-to-left ones are also rewritten in visual order), then the file.
#include "FuzzText.h"
#include "catalog/CUILanguageCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const polyglade::fuzz::SystemFribidi fribidi;
    if (size == 0)
        return 0;
    // As the program reads its translation files.
    const auto text = polyglade::decodeUtf8Body(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto parsed = CUILanguageCatalog::parseTranslation(text);
    const auto visual = CUILanguageCatalog::inVisualOrder(*parsed);
    // Visual order changes values, never which texts are translated.
    if (visual->getMappings().getAllKeys() != parsed->getMappings().getAllKeys())
        __builtin_trap();

    juce::PropertySet settings;
    juce::String language;
    CUILanguageCatalog catalog(settings, language, [&](int) { return text; });
    catalog.build();
    language = catalog.getEntry(data[0] % catalog.size())->englishName;
    const auto* loaded = catalog.loadInterfaceLanguage();
    (void) loaded;
    (void) catalog.interfaceFont();
    (void) catalog.instructionLineWidth();
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    return 0;
}

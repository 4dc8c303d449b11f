#include "catalog/CUILanguageCatalog.h"
#include "catalog/LanguageTable.h"
#include "catalog/UserLanguage.h"
#include "catalog/Utf16Order.h"
#include "presentation/RightToLeftText.h"
#include "presentation/SentenceMarks.h"
#include <algorithm>
#include <vector>

namespace
{
bool comesBefore(const CUILanguageContainer* a, const CUILanguageContainer* b)
{
    return polyglade::compareUtf16(a->displayName, b->displayName) < 0;
}

// Where LocalisedStrings' search for the next unescaped double quote from `start` ends:
// at that quote, or at the end of the line.
int endOfQuotedText(const juce::String& line, int start)
{
    juce::juce_wchar last = 0;
    int position = start;
    for (auto p = line.getCharPointer() + start; ! p.isEmpty(); ++position)
    {
        const auto c = p.getAndAdvance();
        if (c == '"' && last != '\\')
            break;
        last = c;
    }
    return position;
}

// A line starting with a quote: true when the key's closing quote and the value's opening
// quote are both there, as LocalisedStrings expects them.
bool holdsKeyAndValueQuotes(const juce::String& line)
{
    const int length = line.length();
    const int keyEnd = endOfQuotedText(line, 1);
    return keyEnd < length && endOfQuotedText(line, keyEnd + 1) < length;
}

// The escapes LocalisedStrings reads back.
juce::String quoted(const juce::String& text)
{
    return "\"" + text.replace("\"", "\\\"").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n") + "\"";
}
}

CUILanguageCatalog::CUILanguageCatalog(const juce::PropertySet& settingsToRead, juce::String& language,
                                       TranslationReader translationReader)
    : settings(settingsToRead), interfaceLanguage(language), reader(std::move(translationReader))
{
}

void CUILanguageCatalog::build()
{
    entries.clear();
    const auto* rows = polyglade::languageTable();
    for (int i = 0; i < polyglade::languageRowCount(); ++i)
    {
        const auto& row = rows[i];
        CUILanguageContainer::Ptr entry = new CUILanguageContainer(row.interfaceFileId, row.windowsLanguageId,
                                                                   row.englishName(), row.fontName(),
                                                                   juce::translate(row.germanName()));
        int low = 0, high = entries.size();
        while (low < high)
        {
            int middle = (low + high) / 2;
            if (comesBefore(entry.get(), entries[middle].get()))
                high = middle;
            else
                low = middle + 1;
        }
        entries.insert(low, entry);
    }

    // The translation catalog writes these keys back; here they are only read.
    for (auto* entry : entries)
        entry->fontName = settings.getValue("Font_" + entry->englishName, entry->fontName);
}

juce::String CUILanguageCatalog::defaultInterfaceLanguage() const
{
    return defaultInterfaceLanguageFor(polyglade::userInterfaceLanguagePrimaryId());
}

juce::String CUILanguageCatalog::defaultInterfaceLanguageFor(int primaryId) const
{
    for (auto* entry : entries)
        if (entry->windowsLanguageId == primaryId)
            return entry->englishName;
    return "English";
}

std::unique_ptr<juce::LocalisedStrings> CUILanguageCatalog::parseTranslation(const juce::String& text)
{
    // A byte-order mark would hide the "language:" line from the parser.
    auto body = text.startsWithChar((juce::juce_wchar) 0xFEFF) ? text.substring(1) : text;

    // JUCE's parser reads past the end of a line that opens a quoted key but lacks the
    // closing quote of the key or the opening quote of the value (it starts its next
    // search one character beyond the end). Such a line holds no mapping: it is left out.
    juce::StringArray lines;
    lines.addLines(body);
    juce::String readable;
    readable.preallocateBytes(body.getNumBytesAsUTF8() + 1);
    for (const auto& line : lines)
        if (! line.trim().startsWithChar('"') || holdsKeyAndValueQuotes(line.trim()))
            readable << line << "\n";
    return std::make_unique<juce::LocalisedStrings>(readable, true);
}

std::unique_ptr<juce::LocalisedStrings> CUILanguageCatalog::inVisualOrder(const juce::LocalisedStrings& strings)
{
    // LocalisedStrings has no way to replace a value, so the converted mapping is written out
    // in the file format and read back.
    juce::String text;
    if (strings.getLanguageName().isNotEmpty())
        text << "language: " << strings.getLanguageName() << "\n";
    if (! strings.getCountryCodes().isEmpty())
        text << "countries: " << strings.getCountryCodes().joinIntoString(" ") << "\n";

    const auto& mappings = strings.getMappings();
    for (int i = 0; i < mappings.size(); ++i)
    {
        const auto& value = mappings.getAllValues()[i];
        auto visual = polyglade::toVisualOrder(value);
        text << quoted(mappings.getAllKeys()[i]) << " = " << quoted(visual.isNotEmpty() ? visual : value) << "\n";
    }
    return std::make_unique<juce::LocalisedStrings>(text, true);
}

juce::LocalisedStrings* CUILanguageCatalog::loadInterfaceLanguage()
{
    int resourceId = polyglade::englishTranslationResourceId;
    if (auto position = indexOfInterfaceLanguage(interfaceLanguage); position < size())
        resourceId = entries[position]->resourceId;
    else
        interfaceLanguage = "English";

    std::unique_ptr<juce::LocalisedStrings> translation;
    if (resourceId >= 0)
    {
        translation = parseTranslation(reader ? reader(resourceId) : juce::String());
        if (isInterfaceRightToLeft())
            translation = inVisualOrder(*translation);
    }

    // The language list always shows English names, whatever the interface language.
    auto english = parseTranslation(reader ? reader(polyglade::englishTranslationResourceId) : juce::String());
    for (auto* entry : entries)
        entry->displayName = english->translate(entry->displayName);
    sortByDisplayName();

    auto* result = translation.get();
    juce::LocalisedStrings::setCurrentMappings(translation.release());
    return result;
}

void CUILanguageCatalog::sortByDisplayName()
{
    std::stable_sort(entries.begin(), entries.end(), comesBefore);
}

int CUILanguageCatalog::indexOfInterfaceLanguage(const juce::String& englishName) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->englishName == englishName)
            return i;
    return entries.size();
}

int CUILanguageCatalog::indexOfInterfaceDisplayName(const juce::String& displayName) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->displayName == displayName)
            return i;
    return entries.size();
}

const CUILanguageContainer* CUILanguageCatalog::currentEntry() const
{
    auto position = indexOfInterfaceLanguage(interfaceLanguage);
    return position < entries.size() ? entries[position].get() : nullptr;
}

juce::String CUILanguageCatalog::interfaceFont() const
{
    auto* entry = currentEntry();
    return entry != nullptr ? entry->fontName : juce::String();
}

bool CUILanguageCatalog::isInterfaceRightToLeft() const
{
    auto* entry = currentEntry();
    return entry != nullptr && polyglade::isRightToLeftLanguageName(entry->englishName);
}

int CUILanguageCatalog::instructionLineWidth() const
{
    return polyglade::instructionLineWidthFor(interfaceLanguage);
}

namespace polyglade
{
int instructionLineWidthFor(const juce::String& interfaceLanguage)
{
    if (interfaceLanguage == "Bulgarian" || interfaceLanguage == "Belarusian")
        return 52;
    if (interfaceLanguage == "Simplified Chinese")
        return -23;
    if (interfaceLanguage == "Japanese")
        return -26;
    if (interfaceLanguage == "Filipino" || interfaceLanguage == "Malay")
        return 47;
    return 54;
}

namespace
{
bool isBreak(juce::juce_wchar c)
{
    return c == ' ' || isSentenceMark(c);
}
}

// A break is a space or a sentence mark; a line ends before a space and after a mark. Width
// -1 means no width limit, widths below -1 cut hard pieces of that many characters. Lines are
// cut at the break nearest to start + min(width, length / lineLimit); the last allowed line
// takes the rest; when fewer lines than the limit come out, one line of a single space follows.
void splitInstructionText(int width, const juce::String& text, int lineLimit, juce::StringArray& lines)
{
    if (lineLimit <= 0)
        return;

    if (width < -1)
    {
        const int piece = -width;
        for (int i = 0; i < lineLimit; ++i)
            lines.add(text.substring(i * piece, (i + 1) * piece));
        return;
    }

    const int n = text.length();
    int w = n / lineLimit;
    if (width != -1 && width < w)
        w = width;

    // Index by character rather than walking a UTF-8 pointer each time.
    std::vector<juce::juce_wchar> t;
    t.reserve((size_t) n);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        t.push_back(p.getAndAdvance());

    // The line runs up to a space (excluded) or through a mark (included); the character after
    // the line's end is skipped, which is the space after a mark, never a letter.
    auto appendLineEndingAt = [&](int start, int end) {
        if (end < n && isSentenceMark(t[(size_t) end]))
        {
            lines.add(text.substring(start, end + 1));
            return end + 1 < n && t[(size_t) end + 1] == ' ' ? end + 2 : end + 1;
        }
        lines.add(text.substring(start, end));
        return end + 1;
    };

    int start = 0, count = 0;
    while (start < n)
    {
        ++count;
        const int p = start + w;
        if (p > n - 1 || count == lineLimit)
        {
            lines.add(text.substring(start));
            break;
        }

        if (isBreak(t[(size_t) p]))
        {
            start = appendLineEndingAt(start, p);
            continue;
        }

        int q = p + 1;
        while (q < n && ! isBreak(t[(size_t) q]))
            ++q;
        int r = p - 1;
        while (r > start && ! isBreak(t[(size_t) r]))
            --r;
        const bool foundBefore = r > start;

        // Without a break before the probe, ending there would give an empty line and drop
        // the line's first character: run on to the next break instead.
        start = appendLineEndingAt(start, foundBefore && p - r < q - p ? r : q);
    }

    if (count < lineLimit)
        lines.add(" ");
}
}

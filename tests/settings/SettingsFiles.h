#pragma once
#include <juce_events/juce_events.h>
#include <map>
#include <optional>

namespace polyglade::test
{
using Settings = std::map<juce::String, juce::String>;

// Writes a settings file as the program stores it: PROPERTIES with one VALUE per key.
inline void writeSettingsFile(const juce::File& file, const Settings& values)
{
    juce::XmlElement root("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* element = root.createNewChildElement("VALUE");
        element->setAttribute("name", key);
        element->setAttribute("val", value);
    }
    root.writeTo(file);
}

// The keys and values of a settings file; nothing when it is missing or cannot be parsed.
inline std::optional<Settings> readSettingsFile(const juce::File& file)
{
    auto root = juce::parseXMLIfTagMatches(file, "PROPERTIES");
    if (root == nullptr)
        return std::nullopt;
    Settings values;
    for (auto* element : root->getChildWithTagNameIterator("VALUE"))
        values[element->getStringAttribute("name")] = element->getStringAttribute("val");
    return values;
}

// Runs the message loop (where the save timer fires) until `done` or the time is up.
template <typename Predicate>
bool pumpMessagesUntil(Predicate done, int timeoutMilliseconds = 3000)
{
    auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}
}

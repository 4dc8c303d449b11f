/*
 * Builds mailto: addresses for the platform composeMail. Each part is percent-encoded byte by byte
 * in UTF-8, and the address is split at its first @ so that sign stays literal.
 */
#include "settingswindow/SystemLaunch.h"

namespace polyglade
{
namespace
{
juce::String percentEncoded(const juce::String& text)
{
    juce::String result;
    const char* bytes = text.toRawUTF8();
    // Each UTF-8 byte outside the unreserved set becomes %XX in upper-case hex: a space gives %20,
    // and "é" (two bytes) gives %C3%A9.
    for (auto* p = reinterpret_cast<const unsigned char*>(bytes); *p != 0; ++p)
    {
        const auto c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~')
            result << (char) c;
        else
            result << "%" << juce::String::toHexString((int) c).paddedLeft('0', 2).toUpperCase();
    }
    return result;
}
}

juce::String mailtoAddress(const juce::String& address, const juce::String& subject, const juce::String& body)
{
    // The address keeps its @; everything that could end or extend it is encoded.
    return "mailto:" + percentEncoded(address.upToFirstOccurrenceOf("@", false, false)) + "@"
           + percentEncoded(address.fromFirstOccurrenceOf("@", false, false)) + "?subject=" + percentEncoded(subject)
           + "&body=" + percentEncoded(body);
}
}

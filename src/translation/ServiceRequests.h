#pragma once
#include "translation/CCurlLibrary.h"
#include <juce_core/juce_core.h>

// The three service requests (detection, translation, dictionary), how their URLs are
// composed and how their answers are read. Answers are read by searching for fixed marker
// strings, never with a JSON or HTML parser.
namespace polyglade
{
// Where the services are, as the settings give them.
struct ServiceLocations
{
    juce::String translationHost; // detection and translation; "127.0.0.1:8765" or "https://host"
    juce::String dictionaryHost;
    juce::String serviceKey;
    juce::String referer; // the home page address, sent with every request
    // Sent as "&key=" after the dictionary request's own parameters when not empty (the
    // program's own service wants its key on every request).
    juce::String dictionaryKey {};
};

// Letters and digits stay; every other character becomes the %XX form of each byte of its
// UTF-8 sequence (upper-case hex), so a space is "%20" and U+3002 is "%E3%80%82".
// Characters beyond U+FFFF are written as their 4-byte sequence.
juce::String urlEncodeText(const juce::String& text);

// "http://" in front of a host without its own scheme; a trailing '/' is dropped.
juce::String serviceBaseUrl(const juce::String& host);

// The request URLs. `piece` is already encoded; codes are the catalog's service codes
// (an empty source code asks the service to detect the language).
juce::String detectionUrl(const ServiceLocations& where, const juce::String& piece);
juce::String translationUrl(const ServiceLocations& where, const juce::String& piece,
                            const juce::String& sourceCode, const juce::String& targetCode);
juce::String dictionaryUrl(const ServiceLocations& where, const juce::String& piece,
                           const juce::String& sourceCode, const juce::String& targetCode);

// The requests: the raw answer, with the status as fetchUrl gives it. Without a libcurl
// object the status is noHandle.
juce::String requestDetection(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& piece,
                              FetchStatus& status, const std::atomic<bool>* cancel = nullptr);
juce::String requestTranslation(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& piece,
                                const juce::String& sourceCode, const juce::String& targetCode,
                                FetchStatus& status, const std::atomic<bool>* cancel = nullptr);
juce::String requestDictionary(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& piece,
                               const juce::String& sourceCode, const juce::String& targetCode,
                               FetchStatus& status, const std::atomic<bool>* cancel = nullptr);

// Detection answers.
bool isDetectionAnswer(const juce::String& answer);        // holds language":
bool isReliableDetection(const juce::String& answer);      // holds isReliable":true
juce::String detectedLanguageOf(const juce::String& answer);

// Translation answers.
bool isTranslationAnswer(const juce::String& answer);      // holds translatedText
// The code after detectedSourceLanguage":", or empty when the answer names none.
juce::String detectedSourceLanguageOf(const juce::String& answer);
// The raw translatedText value: the text after the first ":" up to the closing double quote
// that is not escaped (the rest of the answer when there is none).
juce::String translatedTextValue(const juce::String& answer);
// JSON string escapes (\" \\ \/ \b \f \n \r \t and \uXXXX, surrogate pairs joined), then the
// HTML entities the service may use (&#39; &apos; &quot; &amp; &lt; &gt; &#NNN; &#xHH;).
juce::String unescapeTranslation(const juce::String& value);
// The translation of an answer as it is shown: translatedTextValue, unescaped.
juce::String translationOf(const juce::String& answer);
// What a user is told after the "not translated" message when an answer holds no
// translation: the "responseDetails" text of a JSON error answer (nothing when it has
// none), or the answer as received when it is not JSON.
juce::String failureDetailOf(const juce::String& answer);

// &amp; &lt; &gt; &quot; &#39; &apos; and numeric references, in one left-to-right pass,
// so "&amp;lt;" becomes "&lt;". Anything else stays as written.
juce::String decodeHtmlEntities(const juce::String& text);

// The numbered entry list of a dictionary page ("1. entry\r\n2. entry\r\n"), or empty text
// when the page holds no accepted entry.
juce::String parseDictionaryPage(const juce::String& page);
}

#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace polyglade
{
// The texts the service answers with. The client reads them by searching for fixed markers,
// never with a parser, so the order of the fields matters: the translated text is the first
// string value of a translation answer.

// JSON string escaping: '"', '\\' and the control characters; everything else stays UTF-8.
std::string jsonEscape(std::string_view text);
// HTML escaping of & < > " and '.
std::string htmlEscape(std::string_view text);

std::string detectionAnswer(std::string_view language, bool isReliable, double confidence);
// detectedSource is written only when it is not empty (the request asked for detection).
// The client decodes HTML entities in the translated text, as the old API escaped it; every
// '&' is therefore written as "&amp;", so text that merely looks like an entity ("&lt;",
// "AT&amp;T") reaches the user as the engine wrote it.
std::string translationAnswer(std::string_view translatedText, std::string_view detectedSource);
std::string errorAnswer(std::string_view details, int status);

// Longest text of one dictionary entry as written into the page (after HTML escaping),
// counted in code points. The client takes at most 249 characters of an entry.
constexpr size_t maxEntryLength = 200;

// Shortens text so that its HTML-escaped form has at most maxLength code points, preferring
// a cut after a comma or semicolon and marking the cut with an ellipsis. Text that fits is
// returned unchanged.
std::string clipEntryText(std::string_view text, size_t maxLength = maxEntryLength);

// The dictionary page: one "dct-elb" block holding one "dct-tt" span per sense, each span
// followed by a line feed. With no senses the page carries no "dct-elb" block at all.
std::string dictionaryPage(std::string_view word, std::string_view source, std::string_view target,
                           const std::vector<std::string>& senses);
// A page without entries that tells a person what went wrong.
std::string dictionaryMessagePage(std::string_view message);

// "v=<version>,MD5=<digest>," and, when there is a signature, "SIG=<128 hex>," after them,
// so that clients that know only the first two fields read the answer as before.
std::string versionAnswer(std::string_view version, std::string_view md5Hex, std::string_view signatureHex = {});
}

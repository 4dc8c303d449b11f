/*
 * Reads the update server's version answer and checks a download against it: readVersionAnswer
 * pulls out the version, digest and signature text, digestMatches and signatureMatches test the
 * downloaded bytes against those fields, and the remaining functions build the texts and the file
 * name the update check shows and writes. Both checks reject a field of the wrong length before
 * comparing anything.
 */
#include "update/UpdateAnswer.h"
#include <juce_cryptography/juce_cryptography.h>
#include <sodium.h>

namespace polyglade
{
namespace
{
juce::String fieldAfter(const juce::String& text, const char* marker, int length)
{
    const int at = text.indexOf(marker);
    if (at < 0)
        return {};
    const int start = at + (int) std::strlen(marker);
    // substring stops at the text's end: "MD5=abc" with length 32 gives "abc", which the later
    // length checks then reject.
    return text.substring(start, start + length);
}

int hexValue(juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (int) (c - 'A' + 10);
    return -1;
}
}

VersionAnswer readVersionAnswer(const juce::String& text)
{
    VersionAnswer answer;
    const int v = text.indexOf("v=");
    if (v >= 0)
    {
        // The comma is searched only after "v=", so "v=1.70,MD5=..." gives "1.70".
        const int comma = text.indexOf(v + 2, ",");
        answer.version = comma < 0 ? text.substring(v + 2) : text.substring(v + 2, comma);
    }
    answer.md5 = fieldAfter(text, "MD5=", 32);
    answer.signature = fieldAfter(text, "SIG=", 128);
    return answer;
}

bool digestMatches(const juce::MemoryBlock& bytes, const juce::String& expectedHex)
{
    // toHexString gives lowercase digits, so the comparison ignores case to accept an uppercase
    // answer too.
    return expectedHex.length() == 32 && juce::MD5(bytes).toHexString().equalsIgnoreCase(expectedHex);
}

bool signatureMatches(const juce::MemoryBlock& bytes, const juce::String& signatureHex, const unsigned char* publicKey)
{
    // crypto_sign_BYTES is 64, so exactly 128 digits are needed; sodium_init answers 1 when
    // already initialised, which passes the check.
    if (publicKey == nullptr || signatureHex.length() != 2 * crypto_sign_BYTES || sodium_init() < 0)
        return false;
    unsigned char signature[crypto_sign_BYTES];
    for (int i = 0; i < (int) crypto_sign_BYTES; ++i)
    {
        // Two digits make one byte, high digit first; a single non-hexadecimal digit rejects the
        // whole signature.
        const int high = hexValue(signatureHex[2 * i]), low = hexValue(signatureHex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        signature[i] = (unsigned char) (high * 16 + low);
    }
    return crypto_sign_verify_detached(signature, static_cast<const unsigned char*>(bytes.getData()),
                                       bytes.getSize(), publicKey) == 0;
}

juce::String updateFailureMessage(UpdateStatus status)
{
    juce::String first, second;
    switch (status)
    {
        case UpdateStatus::noResponse:
            first = juce::translate("Keine Antwort von dem Update-Server erhalten!");
            second = juce::translate(juce::String::fromUTF8("Bitte \xc3\xbc" "berpr\xc3\xbc" "fen Sie Ihre Internet-Verbindung."));
            break;
        case UpdateStatus::checksumMismatch:
            first = juce::translate("Die Aktualisierung ist fehlgeschlagen!");
            second = juce::translate(juce::String::fromUTF8("Bitte \xc3\xbc" "berpr\xc3\xbc" "fen Sie Ihre Internet-Verbindung."));
            break;
        case UpdateStatus::stillOutdated:
            first = juce::translate("Die Aktualisierung ist fehlgeschlagen!");
            second = juce::translate(juce::String::fromUTF8("Bitte \xc3\xbc" "berpr\xc3\xbc" "fen Sie ob ein Schreibschutz besteht."));
            break;
        case UpdateStatus::upToDate:
        case UpdateStatus::updateLaunched:
            // These two return before the join, so they never yield a lone line break.
            return {};
    }
    return first + "\n" + second;
}

juce::String updateCaption(const juce::String& programVersion, const juce::String& serverVersion)
{
    return juce::translate("Aktualisiere") + " " + programVersion + " --> " + serverVersion;
}

juce::String programFileName(const juce::String& programName)
{
#ifdef _WIN32
    return programName + ".exe";
#else
    return programName;
#endif
}
}

#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// What the update check comes to. The numbers are the ones the check has always used.
enum class UpdateStatus : int
{
    upToDate = 0,         // the server's version is the program's
    noResponse = 1,       // the version request or the download brought nothing usable
    updateLaunched = 2,   // the download passed its checks and the updater was started
    checksumMismatch = 3, // the download does not match its digest or its signature
    stillOutdated = 4     // right after a self-update the program still differs from the server
};

// The fields of the version answer ("v=1.70,MD5=<32 hex>,SIG=<128 hex>,"); everything
// else in the text is ignored.
struct VersionAnswer
{
    juce::String version;   // after the first "v=" up to the next "," (or the end); "" without "v="
    juce::String md5;       // the first 32 characters after the first "MD5=" (fewer at the end)
    juce::String signature; // the first 128 characters after the first "SIG=" (fewer at the end)
};

VersionAnswer readVersionAnswer(const juce::String& text);

// True when `expectedHex` is the MD5 digest of the bytes, in either case.
bool digestMatches(const juce::MemoryBlock& bytes, const juce::String& expectedHex);

// True when `signatureHex` (128 hexadecimal digits, either case) is an Ed25519 signature of
// exactly these bytes by the holder of `publicKey` (32 bytes). Anything malformed is false.
bool signatureMatches(const juce::MemoryBlock& bytes, const juce::String& signatureHex, const unsigned char* publicKey);

// The two lines the user is shown for a failed check, through the interface translation;
// empty for upToDate and updateLaunched.
juce::String updateFailureMessage(UpdateStatus status);

// The update window's caption: "Aktualisiere 1.62 --> 1.70" with the German interface.
juce::String updateCaption(const juce::String& programVersion, const juce::String& serverVersion);

// The name of a program file in the program folder: "Polyglade_" -> "Polyglade_.exe" on
// Windows; Linux programs have no extension.
juce::String programFileName(const juce::String& programName);
}

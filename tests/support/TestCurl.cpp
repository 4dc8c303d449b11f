/*
 * Builds the list of libcurl candidates for tests and makes a CCurlLibrary from it, giving null
 * when construction reports that initialisation failed.
 */
#include "support/TestCurl.h"

namespace polyglade::test
{
juce::StringArray testCurlCandidates()
{
    const auto own = CCurlLibrary::libraryCandidates(
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
    juce::StringArray candidates(own);
    for (const auto& candidate : own)
    {
        // Strips either kind of separator: C:\lib\libcurl.dll and /usr/lib/libcurl.so each give
        // their bare file name, added once and only when it differs from the candidate.
        const auto name = candidate.fromLastOccurrenceOf("\\", false, false).fromLastOccurrenceOf("/", false, false);
        if (name != candidate)
            candidates.addIfNotAlreadyThere(name);
    }
    return candidates;
}

std::unique_ptr<CCurlLibrary> makeTestCurl()
{
    bool initFailed = true;
    auto curl = std::make_unique<CCurlLibrary>(testCurlCandidates(), initFailed);
    if (initFailed)
        return nullptr;
    return curl;
}
}

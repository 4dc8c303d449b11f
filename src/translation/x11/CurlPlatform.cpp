#include "translation/CurlPlatform.h"

namespace polyglade::curlplatform
{
juce::StringArray libraryCandidates(const juce::File&)
{
    return { "libcurl.so.4", "libcurl-gnutls.so.4" };
}

bool startSockets()
{
    return false;
}

void stopSockets()
{
}
}

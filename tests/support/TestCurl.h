#pragma once
#include "translation/CCurlLibrary.h"
#include <memory>

namespace polyglade::test
{
// Where the tests find libcurl: the program's own candidates (on Windows the test binary's
// folder stands in for the program folder), then, for a candidate given as a full path, the
// bare file name, so the library is also found on the system's search path (as under Wine,
// where the test run puts the library folder there).
juce::StringArray testCurlCandidates();

// A libcurl object for a test, or null when the library cannot be loaded.
std::unique_ptr<CCurlLibrary> makeTestCurl();
}

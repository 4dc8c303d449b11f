/*
 * Checks the library loader against a missing library and a system one. ReporterCapture catches
 * failure reports by setting the reporter for its lifetime and clearing it again.
 */
#include <gtest/gtest.h>
#include "app/LibraryLoader.h"

using namespace polyglade;

namespace
{
struct ReporterCapture
{
    juce::StringArray messages;
    // Clearing the reporter in the destructor keeps the lambda, which holds this, from outliving
    // the capture.
    ReporterCapture() { setLibraryFailureReporter([this](const juce::String& m) { messages.add(m); }); }
    ~ReporterCapture() { setLibraryFailureReporter(nullptr); }
};

juce::StringArray fribidiCandidates()
{
#ifdef _WIN32
    return { "libfribidi-0.dll" };
#else
    return { "libfribidi.so.0" };
#endif
}
}

TEST(LibraryLoader, MissingLibraryIsReportedOnceAndLeavesNothingBound)
{
    ReporterCapture capture;
    // Both candidates are missing, yet only one message comes, and it names the first.
    auto module = loadLibraryByRule({ "polyglade-no-such-library.so", "also-missing.so" });
    EXPECT_EQ(module, nullptr);
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_EQ(capture.messages[0], "polyglade-no-such-library.so wurde nicht gefunden!");
    EXPECT_EQ(bindFunction(module, "fribidi_log2vis"), nullptr);
    freeLibrary(module);
}

TEST(LibraryLoader, LoadsTheSystemLibraryAndBindsByName)
{
    ReporterCapture capture;
    auto module = loadLibraryByRule(fribidiCandidates());
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_NE(bindFunction(module, "fribidi_log2vis"), nullptr);
    EXPECT_EQ(bindFunction(module, "no_such_function"), nullptr);
    freeLibrary(module);
}

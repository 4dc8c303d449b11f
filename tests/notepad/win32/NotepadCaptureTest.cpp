/*
 * Runs the program and Wine's notepad under a NotepadDriver and checks what a Windows-key tap does
 * in four cases: substitution into the document, a popup near the pointer with the translation
 * copied, a popup without copying, and nothing selected. Each test first calls start(), which
 * writes settings, launches both processes, types the sentence and puts a known text and image on
 * the clipboard. It then taps the key and polls against deadlines. The expected translation is
 * fetched from the same service through the program's own request code, so no service output is
 * hard-coded.
 */
#include "NotepadDriver.h"
#include "translation/CCurlLibrary.h"
#include "translation/ServiceRequests.h"
#include <gtest/gtest.h>
#include <cstdlib>

// The program's main job end to end: text typed into Wine's notepad is selected, the
// hotkey (the Windows key) is tapped, and the program copies, translates through the
// local translation service and pastes or shows the translation; the user's clipboard is
// what it was before.
namespace
{
using polyglade::test::NotepadDriver;

const juce::String sentence = "The house is big.";
const juce::String usersText = "copied by the user before";

// Read on every call; an unset variable gives an empty string, which SetUp treats as the signal to
// skip.
juce::String serviceHost()
{
    const char* host = std::getenv("POLYGLADE_TEST_SERVICE");
    return host != nullptr ? juce::String(host) : juce::String();
}

juce::File programFile()
{
    // Forward slashes in the configured path become backslashes, giving CreateProcessW a
    // Windows-style path.
    return juce::File(juce::String(POLYGLADE_PROGRAM_PATH).replaceCharacter('/', '\\'));
}

class NotepadCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (serviceHost().isEmpty())
            GTEST_SKIP() << "POLYGLADE_TEST_SERVICE is not set (run through run-with-service.sh)";
        // Must run before start() launches the program, so the driver's low-level hook is
        // installed first and is called after the program's.
        driver.watchKeys();
    }

    // Starts the program with these settings, and notepad with `text` typed in.
    void start(bool substitute, bool copy, const juce::String& text)
    {
        juce::StringPairArray settings;
        settings.set("ShowInfoAtStart", "0");
        settings.set("UseGoogleDictionary", "0");
        settings.set("HotkeyIndex", "1");
        // The no-selection test allows for this 500 ms detection time before it expects the
        // replayed tap.
        settings.set("TimeoutDetection", "500");
        settings.set("Internal_SourceLanguageKey", "en");
        settings.set("Internal_TargetLanguageKey", "es");
        settings.set("SubstituteSelectedTextWithTranslation", substitute ? "1" : "0");
        settings.set("CopyTranslatedTextToClipboard", copy ? "1" : "0");
        // Every service host points at the local test service.
        for (const auto* key : { "TranslationServiceHost", "DictionaryServiceHost", "UpdateServerHost" })
            settings.set(key, serviceHost());
        settings.set("HomePageAddress", "http://" + serviceHost() + "/");
        NotepadDriver::writeSettings(settings);

        ASSERT_TRUE(driver.startProgram(programFile())) << "the program did not join the clipboard viewer chain";
        ASSERT_TRUE(driver.startNotepad());
        ASSERT_TRUE(driver.bringNotepadToFront());
        driver.typeText(text);
        ASSERT_EQ(driver.notepadText(), text);
        // Set last, so this text and image pair is exactly what expectUsersClipboardBack later
        // compares against.
        ASSERT_TRUE(NotepadDriver::putUserClipboard(usersText, NotepadDriver::sampleImage()));
    }

    // What the service makes of the sentence, asked the way the program asks.
    juce::String expectedTranslation()
    {
        bool failed = false;
        // Loads the libcurl.dll that sits in the program folder; the result is judged by `status`
        // alone.
        polyglade::CCurlLibrary curl({ NotepadDriver::programFolder().getChildFile("libcurl.dll").getFullPathName() },
                                     failed);
        polyglade::ServiceLocations where { serviceHost(), serviceHost(), {}, "http://" + serviceHost() + "/" };
        polyglade::FetchStatus status = polyglade::FetchStatus::noHandle;
        const auto answer = polyglade::requestTranslation(&curl, where, polyglade::urlEncodeText(sentence), "en", "es",
                                                          status);
        // Empty on any status other than ok, which the callers' isNotEmpty assertions turn into a
        // failure.
        return status == polyglade::FetchStatus::ok ? polyglade::translationOf(answer) : juce::String();
    }

    void expectUsersClipboardBack()
    {
        // Polls for up to 3 s, since the user's clipboard comes back only after the capture has
        // finished.
        const double end = NotepadDriver::nowMs() + 3000;
        while (NotepadDriver::clipboardText() != usersText && NotepadDriver::nowMs() < end)
            Sleep(20);
        EXPECT_EQ(NotepadDriver::clipboardText(), usersText);
        const auto image = NotepadDriver::clipboardBytes(CF_DIB);
        const auto sample = NotepadDriver::sampleImage();
        // The size check is GE rather than EQ because GlobalSize may report more than was
        // allocated, so only the sample's length is compared byte by byte.
        ASSERT_GE(image.getSize(), sample.getSize()) << "the user's image is gone";
        EXPECT_EQ(memcmp(image.getData(), sample.getData(), sample.getSize()), 0) << "the user's image changed";
    }

    // Windows-key events that reached the system without being typed by the driver.
    int replayedWindowsKeyEvents()
    {
        int count = 0;
        for (const auto& k : driver.keysSeen())
            if ((k.virtualKey == VK_LWIN || k.virtualKey == VK_RWIN) && k.extraInfo != NotepadDriver::driverInput)
                ++count;
        return count;
    }

    int driverWindowsKeyEvents()
    {
        int count = 0;
        for (const auto& k : driver.keysSeen())
            if (k.virtualKey == VK_LWIN && k.extraInfo == NotepadDriver::driverInput)
                ++count;
        return count;
    }

    NotepadDriver driver;
};
}

TEST_F(NotepadCapture, SubstitutionReplacesTheSelectionAndKeepsTheUsersClipboard)
{
    start(true, false, sentence);
    const auto expected = expectedTranslation();
    ASSERT_TRUE(expected.isNotEmpty()) << "the service did not translate the sentence";
    ASSERT_NE(expected, sentence);

    driver.selectAll();
    // Ctrl+A should select the whole sentence; for "The house is big." that is (0, 17).
    ASSERT_EQ(driver.notepadSelection(), std::make_pair(0, sentence.length()));
    driver.tapKey(VK_LWIN);

    juce::String after;
    // Waits up to 15 s; `elapsed` is the time in milliseconds, or -1 if the text never changed.
    const double elapsed = driver.waitForTextChange(sentence, 15000, after);
    ASSERT_GE(elapsed, 0) << "notepad's text never changed";
    // The paste may arrive in steps; give it a moment to settle.
    Sleep(300);
    EXPECT_EQ(driver.notepadText(), expected);
    EXPECT_FALSE(driver.notepadText().containsIgnoreCase("ADFA78E8")) << "the capture marker reached the document";
    expectUsersClipboardBack();
    // Both counts being zero means the program's hook swallowed the press and the release, so even
    // the driver's hook never saw its own tap.
    EXPECT_EQ(replayedWindowsKeyEvents(), 0) << "the hotkey tap that started a capture reaches nobody";
    EXPECT_EQ(driverWindowsKeyEvents(), 0) << "the program's hook takes the tap before anyone else";
}

TEST_F(NotepadCapture, BubbleShowsTheTranslationBesideThePointer)
{
    // With the copy option the translation also lands on the clipboard, where it can be read.
    start(false, true, sentence);
    const auto expected = expectedTranslation();
    ASSERT_TRUE(expected.isNotEmpty());

    driver.selectAll();
    POINT pointer {};
    // Recorded before the tap; bringNotepadToFront has already put the pointer at the centre of
    // the edit control.
    GetCursorPos(&pointer);
    driver.tapKey(VK_LWIN);

    HWND bubble = nullptr;
    const double end = NotepadDriver::nowMs() + 15000;
    while ((bubble = driver.programPopup()) == nullptr && NotepadDriver::nowMs() < end)
        Sleep(20);
    ASSERT_NE(bubble, nullptr) << "no POLYGLADE_ window appeared";
    RECT r {};
    GetWindowRect(bubble, &r);
    // Distance from the pointer to the rectangle on each axis, zero when inside. For example,
    // pointer x 500 with left 520 and right 800 gives dx 20; dx + dy must stay under 200.
    const int dx = pointer.x < r.left ? r.left - pointer.x : pointer.x > r.right ? pointer.x - r.right : 0;
    const int dy = pointer.y < r.top ? r.top - pointer.y : pointer.y > r.bottom ? pointer.y - r.bottom : 0;
    EXPECT_LT(dx + dy, 200) << "the bubble stands beside the pointer";

    // With the copy option on, the clipboard is expected to end up holding the translation, not
    // the user's text.
    EXPECT_EQ(NotepadDriver::clipboardText(), expected);
    EXPECT_EQ(driver.notepadText(), sentence) << "the document is left as it was";
}

TEST_F(NotepadCapture, BubbleWithoutCopyPutsTheUsersClipboardBack)
{
    start(false, false, sentence);
    driver.selectAll();
    driver.tapKey(VK_LWIN);

    const double end = NotepadDriver::nowMs() + 15000;
    while (driver.programPopup() == nullptr && NotepadDriver::nowMs() < end)
        Sleep(20);
    ASSERT_NE(driver.programPopup(), nullptr);
    expectUsersClipboardBack();
    EXPECT_EQ(driver.notepadText(), sentence);
}

TEST_F(NotepadCapture, NothingSelectedLeavesTheClipboardAndReplaysTheTap)
{
    start(true, false, sentence);
    driver.moveCaretToEnd();
    const auto selection = driver.notepadSelection();
    // Ctrl+End collapses the selection, so start equals end, for example (17, 17).
    ASSERT_EQ(selection.first, selection.second) << "nothing is selected";

    driver.tapKey(VK_LWIN);
    // Detection time-out (500 ms) and the replay.
    const double end = NotepadDriver::nowMs() + 5000;
    // Two events are expected, the replayed press and release, once the detection time-out has
    // passed.
    while (replayedWindowsKeyEvents() < 2 && NotepadDriver::nowMs() < end)
        Sleep(20);

    EXPECT_EQ(replayedWindowsKeyEvents(), 2) << "the tap reaches the system after all: press and release";
    expectUsersClipboardBack();
    EXPECT_EQ(driver.notepadText(), sentence);
    EXPECT_EQ(driver.programPopup(), nullptr) << "no bubble";
}

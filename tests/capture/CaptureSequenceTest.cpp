/*
 * Tests drive a CaptureSequence through the capture of a selection using the fake platform, the
 * fake host and two timers fired by hand, and check the keys sent, the clipboard saves and
 * restores, the notifications and the translations that result. Each fixture test starts with the
 * user's clipboard holding a text and an image, and with the pending flag set as if the hotkey tap
 * had happened. A typical capture runs handleCommand(translateSelection), which puts the marker on
 * the clipboard. The marker's notification makes the sequence send Ctrl+C, and then onCopySeen and
 * the next notification carry the copied text to the host. The detection timer ends a capture when
 * no copy is reported, and the cursor timer ends one after a copy without text.
 */
#include "capture/CaptureSequence.h"
#include "capture/FakeCapturePlatform.h"
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::FakeCapturePlatform;
using polyglade::test::FakeCaptureHost;
using polyglade::test::FakeTimer;

namespace
{
// The exact key order the tests expect for a copy: Control down, C down, C up, Control up.
const std::vector<KeyEvent> ctrlC = { keyPress(vk::control), keyPress(vk::keyC), keyRelease(vk::keyC), keyRelease(vk::control) };
// The paste counterpart, compared with the last four keys sent once the substitution pastes.
const std::vector<KeyEvent> ctrlV = { keyPress(vk::control), keyPress(vk::keyV), keyRelease(vk::keyV), keyRelease(vk::control) };

// What the user had on the clipboard before the capture: a text and an image.
ClipboardContents usersClipboard()
{
    // A second, non-text format is added so that every comparison proves all formats come back,
    // not only the text.
    auto contents = FakeCapturePlatform::textContents("what the user copied");
    // sizeof counts the trailing null, so it is part of the stored bytes; the test only needs the
    // bytes to survive a save and restore unchanged.
    const char png[] = "\x89PNG\r\n\x1a\n-image-bytes";
    contents.formats.push_back({ "image/png", juce::MemoryBlock(png, sizeof(png)) });
    return contents;
}

class CaptureSequenceTest : public ::testing::Test
{
protected:
    // Runs before each fixture test: the fake clipboard gets the user's contents, so a later
    // equality check with usersClipboard() shows a full restore.
    void SetUp() override
    {
        platform.clipboard = usersClipboard();
        state.capturePending = true; // the hotkey tap set it
    }

    // The system's report of a clipboard change, as the platform hands it on.
    void clipboardChanged(std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        // Defaults of zero give a plain notification; tests pass other values to check they are
        // handed on unchanged or to send the echo marker.
        sequence.onClipboardNotification({ wParam, lParam });
    }

    // A capture up to the application's copy of `selection`.
    void captureUpToTheCopy(const juce::String& selection)
    {
        // Cleared first so that the Ctrl+C check below sees only this capture's keys, even when
        // the helper runs twice in one test.
        platform.keysSent.clear();
        // A return of 1 means the capture started; NoCaptureWhileTheClipboardCannotBeWatched shows
        // 0 when the watch cannot be prepared.
        ASSERT_EQ(sequence.handleCommand(CaptureCommand::translateSelection, 0), 1);
        ASSERT_EQ(platform.textOnClipboard(), CaptureSequence::captureMarker);
        clipboardChanged(); // the marker arrives
        ASSERT_EQ(platform.keysSent, ctrlC);
        // Reports the copy as seen in the editor window, which is the fake's foreground and so the
        // capture's target.
        sequence.onCopySeen(FakeCapturePlatform::editorWindow);
        // putText replaces every format with text alone, so the user's image is gone until the
        // sequence restores its saved copy.
        platform.putText(selection);
        clipboardChanged(); // the application's copy arrives
    }

    // An ended capture must hold all four at once: the sequence is disarmed, the pending flag is
    // cleared and both timers are stopped.
    void expectCaptureEnded()
    {
        EXPECT_FALSE(sequence.isArmed());
        EXPECT_FALSE(state.capturePending);
        EXPECT_FALSE(detectionTimer.isRunning());
        EXPECT_FALSE(cursorTimer.isRunning());
    }

    // Full equality, image included, plus no saved copy left behind, so that a later restore
    // cannot overwrite the clipboard again.
    void expectUsersClipboardBack()
    {
        EXPECT_EQ(platform.clipboard, usersClipboard());
        EXPECT_FALSE(sequence.hasSavedClipboard());
    }

    FakeCapturePlatform platform;
    FakeCaptureHost host;
    CaptureState state;
    KeyboardRules rules { platform, state };
    FakeTimer detectionTimer, cursorTimer;
    // Declared last so it is constructed after every object it is handed, since members are
    // initialized in declaration order.
    CaptureSequence sequence { platform, host, state, rules, detectionTimer, cursorTimer };
};
}

TEST_F(CaptureSequenceTest, ASelectionTravelsFromTheApplicationToTheTranslation)
{
    // The host's timeout becomes the detection timer's interval: 700 here is checked below,
    // instead of the default 500.
    host.timeout = 700;
    captureUpToTheCopy("Guten Morgen");

    EXPECT_EQ(platform.saves, 1);
    EXPECT_EQ(detectionTimer.interval, 700);
    // Marked important once, when the capture began; a capture that times out adds a false, as
    // NothingSelectedGivesEveryFormatBackAndReplaysTheTap shows.
    EXPECT_EQ(platform.copyImportant, std::vector<bool> { true });
    EXPECT_EQ(platform.busyCursors, (std::vector<std::pair<WindowId, bool>> { { FakeCapturePlatform::editorWindow, true } }));
    ASSERT_EQ(host.translations.size(), 1u);
    EXPECT_EQ(host.translations[0], std::make_pair(juce::String("Guten Morgen"), FakeCapturePlatform::editorWindow));
    EXPECT_FALSE(sequence.isArmed());
    EXPECT_FALSE(detectionTimer.isRunning());
    EXPECT_FALSE(cursorTimer.isRunning());
    // Both changes went to the application that may watch the clipboard, none down the chain.
    EXPECT_EQ(platform.echoes.size(), 2u);
    EXPECT_TRUE(platform.passedOn.empty());
    // The pending flag stays until the translation has finished.
    EXPECT_TRUE(state.capturePending);

    // The workflow, with neither copy nor substitution, puts the user's clipboard back.
    sequence.restoreUserClipboard();
    expectUsersClipboardBack();
    sequence.removeBusyCursor();
    EXPECT_EQ(platform.busyCursors.back(), std::make_pair(FakeCapturePlatform::editorWindow, false));
}

TEST_F(CaptureSequenceTest, NotificationsOutsideACaptureGoDownTheChainAndEchoesAreIgnored)
{
    // Outside a capture, the notification goes down the chain with its wParam and lParam
    // untouched.
    clipboardChanged(0x1234, 0x5678);
    ASSERT_EQ(platform.passedOn.size(), 1u);
    EXPECT_EQ(platform.passedOn[0].first.wParam, 0x1234u);
    EXPECT_EQ(platform.passedOn[0].first.lParam, 0x5678);

    // An echo carries echoMarker in wParam; it is neither passed on nor read as the marker,
    // whether or not a capture is armed.
    clipboardChanged(ClipboardNotification::echoMarker);
    // Arms a capture with the marker on the clipboard; only the echo arrives, so no Ctrl+C may be
    // sent.
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    clipboardChanged(ClipboardNotification::echoMarker);
    EXPECT_EQ(platform.passedOn.size(), 1u);
    EXPECT_TRUE(platform.keysSent.empty());
}

TEST_F(CaptureSequenceTest, TheMarkerInOtherLetterCaseIsStillTheMarker)
{
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    // The marker lowercased must still trigger the copy and clear the pending-marker state.
    platform.putText(juce::String(CaptureSequence::captureMarker).toLowerCase());
    clipboardChanged();
    EXPECT_EQ(platform.keysSent, ctrlC);
    EXPECT_FALSE(sequence.isMarkerPending());
}

TEST_F(CaptureSequenceTest, AnotherChangeBeforeTheCopyIsPassedOnUnlessItsTargetIsTheNextViewer)
{
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    platform.putText("a clipboard tool wrote this");
    // Text other than the marker arrives before the copy: it is passed on with the editor, the
    // capture's target, as unlessTo, and the capture stays armed without sending keys.
    clipboardChanged(3, 4);
    ASSERT_EQ(platform.passedOn.size(), 1u);
    EXPECT_EQ(platform.passedOn[0].second, FakeCapturePlatform::editorWindow);
    EXPECT_TRUE(sequence.isArmed());
    EXPECT_TRUE(platform.keysSent.empty());
}

TEST_F(CaptureSequenceTest, NothingSelectedGivesEveryFormatBackAndReplaysTheTap)
{
    struct Mode
    {
        bool copy, substitute;
    };
    // All four combinations of the copy and substitute options must restore the clipboard on a
    // timeout, so none of them may keep a translation that never came.
    for (const auto mode : { Mode { false, false }, Mode { true, false }, Mode { false, true }, Mode { true, true } })
    {
        SCOPED_TRACE(testing::Message() << "copy " << mode.copy << ", substitute " << mode.substitute);
        // Each mode builds its own objects, so fixture state from a previous mode cannot leak in.
        FakeCapturePlatform system;
        system.clipboard = usersClipboard();
        FakeCaptureHost programHost;
        programHost.copy = mode.copy;
        programHost.substitute = mode.substitute;
        CaptureState flags;
        KeyboardRules keyRules(system, flags);
        FakeTimer detection, cursorT;
        CaptureSequence capture(system, programHost, flags, keyRules, detection, cursorT);

        flags.capturePending = true;
        capture.handleCommand(CaptureCommand::translateSelection, 0);
        // A default notification; the clipboard still holds the marker that handleCommand put
        // there.
        capture.onClipboardNotification({});
        ASSERT_EQ(system.keysSent, ctrlC);
        // No copy report within the time: the timer fires.
        ASSERT_TRUE(detection.isRunning());
        capture.detectionTimerFired();

        EXPECT_EQ(system.clipboard, usersClipboard());
        EXPECT_FALSE(capture.isArmed());
        EXPECT_FALSE(flags.capturePending);
        EXPECT_EQ(system.copyImportant, (std::vector<bool> { true, false }));
        // The swallowed hotkey tap is replayed as Windows down and up, and the rules' pass-through
        // count of 1 lets that replay reach the system.
        EXPECT_EQ(system.injected, (std::vector<KeyEvent> { keyPress(vk::leftWindows), keyRelease(vk::leftWindows) }));
        EXPECT_EQ(keyRules.passThroughCount, 1);
        EXPECT_TRUE(programHost.translations.empty());
    }
}

TEST_F(CaptureSequenceTest, ACaptureAskedForWithoutTheHotkeyReplaysNothing)
{
    // A parameter of 1 marks a request made without the hotkey, so the timeout must not replay a
    // tap.
    sequence.handleCommand(CaptureCommand::translateSelection, 1);
    sequence.detectionTimerFired();
    EXPECT_TRUE(platform.injected.empty());
    expectUsersClipboardBack();
}

TEST_F(CaptureSequenceTest, ACopyWithoutTextEndsWithTheCursorTimer)
{
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    clipboardChanged();
    // The copy is seen, but the clipboard still holds the marker, so no text arrives and the
    // cursor timer takes over.
    sequence.onCopySeen(FakeCapturePlatform::editorWindow);
    ASSERT_TRUE(cursorTimer.isRunning());
    // The cursor timer runs for a fixed 600 ms, not the host's 500 ms detection timeout.
    EXPECT_EQ(cursorTimer.interval, 600);
    sequence.cursorTimerFired();

    expectCaptureEnded();
    EXPECT_EQ(platform.busyCursors.back(), std::make_pair(FakeCapturePlatform::editorWindow, false));
    expectUsersClipboardBack();
    EXPECT_TRUE(host.translations.empty());
}

TEST_F(CaptureSequenceTest, AnEmptyCopyEndsTheCaptureWithoutATranslation)
{
    // An empty copy ends the capture at once on the second notification, with no timer to fire.
    captureUpToTheCopy("");
    expectCaptureEnded();
    EXPECT_EQ(platform.busyCursors.back(), std::make_pair(FakeCapturePlatform::editorWindow, false));
    expectUsersClipboardBack();
    EXPECT_TRUE(host.translations.empty());
}

TEST_F(CaptureSequenceTest, ASecondRequestDuringACaptureRestartsItWithoutSavingAgain)
{
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    // Changing the clipboard between the two requests shows whether the second request saves
    // again; it must not, or the restore would bring back this text instead of the user's.
    platform.putText("changed meanwhile");
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    EXPECT_EQ(platform.saves, 1);
    // Two starts mean the second request restarted the detection timer.
    EXPECT_EQ(detectionTimer.starts, 2);
    EXPECT_EQ(platform.textsSet, (std::vector<juce::String> { CaptureSequence::captureMarker, CaptureSequence::captureMarker }));
    // The timeout restores the first save, which is the user's clipboard.
    sequence.detectionTimerFired();
    expectUsersClipboardBack();
}

TEST_F(CaptureSequenceTest, TheEBookReaderGetsEscapeFirstAndOneMoreWhileTheBubbleShows)
{
    // The reader flag comes from resolveTarget, so the sequence treats the target as the e-book
    // reader.
    platform.foregroundIsReader = true;
    for (const bool bubble : { false, true })
    {
        platform.keysSent.clear();
        // The bubble state comes from the host here, not from the platform fake's own bubbleShows.
        host.bubbleShows = bubble;
        sequence.handleCommand(CaptureCommand::translateSelection, 0);
        platform.putText(CaptureSequence::captureMarker);
        clipboardChanged();
        std::vector<KeyEvent> expected;
        // One Escape without the bubble, two with it, and in both cases before the Ctrl+C.
        for (int i = 0; i < (bubble ? 2 : 1); ++i)
            expected.insert(expected.end(), { keyPress(vk::escape), keyRelease(vk::escape) });
        expected.insert(expected.end(), ctrlC.begin(), ctrlC.end());
        EXPECT_EQ(platform.keysSent, expected) << "bubble " << bubble;
        // Ends this round's capture so the next round starts unarmed.
        sequence.detectionTimerFired();
    }
}

TEST_F(CaptureSequenceTest, SubstitutionGivesTheUsersClipboardBackOnceThePasteHasReadIt)
{
    host.substitute = true;
    captureUpToTheCopy("Guten Morgen");
    // The workflow's finishing for a complete translation.
    sequence.putTranslationOnClipboard("Good morning");
    sequence.sendPasteKeys();
    EXPECT_EQ(platform.textsSetForPaste, std::vector<juce::String> { "Good morning" });
    EXPECT_EQ(platform.textOnClipboard(), "Good morning");
    EXPECT_EQ(platform.keysSent.size(), ctrlC.size() + ctrlV.size());
    EXPECT_TRUE(std::equal(ctrlV.begin(), ctrlV.end(), platform.keysSent.end() - 4));

    // The paste has read the clipboard, so the user's contents come back.
    sequence.pasteConsumed();
    expectUsersClipboardBack();
    // A late second read changes nothing.
    sequence.pasteConsumed();
    // Still one restore: the saved copy was dropped by the first call, so the second has nothing
    // to restore.
    EXPECT_EQ(platform.restores.size(), 1u);
}

TEST_F(CaptureSequenceTest, APasteThatNeverReadIsUndoneByTheNextCaptureAndAtShutdown)
{
    host.substitute = true;
    captureUpToTheCopy("Guten Morgen");
    sequence.putTranslationOnClipboard("Good morning");
    // Clearing the flag plays the part of the finished translation, which would clear it, so that
    // a new capture may start.
    state.capturePending = false;

    // The next capture saves the user's clipboard, not the translation.
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    EXPECT_EQ(platform.restores.size(), 1u);
    sequence.detectionTimerFired();
    expectUsersClipboardBack();

    captureUpToTheCopy("Guten Abend");
    sequence.putTranslationOnClipboard("Good evening");
    // shutdown likewise restores a clipboard that a paste never read.
    sequence.shutdown();
    expectUsersClipboardBack();
}

TEST_F(CaptureSequenceTest, WithCopyChosenTheTranslationStaysOnTheClipboard)
{
    for (const bool substitute : { false, true })
    {
        host.copy = true;
        host.substitute = substitute;
        // Reset on every round, because the previous round left the translation on the clipboard.
        platform.clipboard = usersClipboard();
        captureUpToTheCopy("Guten Morgen");
        sequence.putTranslationOnClipboard("Good morning");
        // With copy chosen, the translation stays after the paste and the saved clipboard is
        // discarded, with or without substitution.
        sequence.pasteConsumed();
        EXPECT_EQ(platform.textOnClipboard(), "Good morning");
        EXPECT_FALSE(sequence.hasSavedClipboard());
        platform.keysSent.clear();
    }
}

TEST_F(CaptureSequenceTest, ATranslationThatCannotStartEndsTheCapture)
{
    // startTranslation reports failure, so the capture must end as if nothing had been selected.
    host.translationStarts = false;
    captureUpToTheCopy("Guten Morgen");
    expectCaptureEnded();
    expectUsersClipboardBack();
    EXPECT_EQ(platform.busyCursors.back(), std::make_pair(FakeCapturePlatform::editorWindow, false));
}

TEST_F(CaptureSequenceTest, NoCaptureWhileTheClipboardCannotBeWatched)
{
    platform.watchReady = false;
    // The command returns 0, clears the pending flag and leaves the clipboard and the timer
    // untouched.
    EXPECT_EQ(sequence.handleCommand(CaptureCommand::translateSelection, 0), 0);
    EXPECT_FALSE(state.capturePending);
    EXPECT_EQ(platform.clipboard, usersClipboard());
    EXPECT_FALSE(detectionTimer.isRunning());
}

TEST_F(CaptureSequenceTest, ASelectionReadWithoutCopyLeavesTheClipboardAlone)
{
    // A non-empty value makes readSelectionWithoutCopy succeed with the foreground window.
    platform.selectionWithoutCopy = "Guten Morgen";
    // The translation starts directly: no marker, no keys, no save and no timer.
    EXPECT_EQ(sequence.handleCommand(CaptureCommand::translateSelection, 0), 1);
    ASSERT_EQ(host.translations.size(), 1u);
    EXPECT_EQ(host.translations[0].first, "Guten Morgen");
    EXPECT_TRUE(platform.textsSet.empty());
    EXPECT_TRUE(platform.keysSent.empty());
    EXPECT_EQ(platform.saves, 0);
    EXPECT_FALSE(detectionTimer.isRunning());

    // With substitution the clipboard is needed for the paste, so it is saved first.
    host.substitute = true;
    sequence.handleCommand(CaptureCommand::translateSelection, 0);
    sequence.putTranslationOnClipboard("Good morning");
    sequence.pasteConsumed();
    EXPECT_EQ(platform.saves, 1);
    expectUsersClipboardBack();
}

TEST_F(CaptureSequenceTest, CommandsReachTheProgram)
{
    // showMainWindow and both escapes return 1; openSettingsFile returns 0 but still reaches the
    // host.
    EXPECT_EQ(sequence.handleCommand(CaptureCommand::showMainWindow, 0), 1);
    EXPECT_EQ(sequence.handleCommand(CaptureCommand::openSettingsFile, 0), 0);
    // Escape with 0 closes the bubble and escape with 1 hides the main window, matching what
    // KeyboardRules posts for each case.
    EXPECT_EQ(sequence.handleCommand(CaptureCommand::escape, 0), 1);
    EXPECT_EQ(sequence.handleCommand(CaptureCommand::escape, 1), 1);
    EXPECT_EQ(host.mainWindowShows, 1);
    EXPECT_EQ(host.settingsFileOpens, 1);
    EXPECT_EQ(host.bubbleCloses, 1);
    EXPECT_EQ(host.mainWindowHides, 1);
}

TEST_F(CaptureSequenceTest, TheWatchdogsProbeInjectsTheMarkerKey)
{
    // The probe is one press of the marker key sent to the system, with no release; KeyboardRules
    // swallows it and marks the keyboard hook alive.
    sequence.injectMarkerKey();
    EXPECT_EQ(platform.keysSent, std::vector<KeyEvent> { keyPress(vk::marker) });
}

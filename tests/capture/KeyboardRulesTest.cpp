/*
 * Table-driven tests feed key events to KeyboardRules and check, for each event, whether it is
 * swallowed, and then which commands were posted and which keys were injected. Events the program
 * injected are fed with typedByUser false, as the hook delivers them back. After every scenario
 * the rules must be idle: a pass-through count of zero, no held or used flags, and the hotkey's
 * down bit cleared. Separate tests cover the tap setting the pending flag, the marker key proving
 * the hook alive, a replayed tap, a function-key hotkey and the index-to-key table.
 */
#include "capture/FakeCapturePlatform.h"
#include "capture/KeyboardRules.h"
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::FakeCapturePlatform;

namespace
{
// A key with no rule of its own, used to form a combination with the hotkey.
constexpr int keyE = 0x45;

// One key event fed to the rules and what they must answer: typed by the user, or one the
// program injected coming back through the hook.
struct Step
{
    int key;
    KeyKind kind;
    bool swallowed;
    bool typedByUser = true;
};

Step press(int key, bool swallowed) { return { key, KeyKind::press, swallowed }; }
Step release(int key, bool swallowed) { return { key, KeyKind::release, swallowed }; }
// Injected events always pass, so their expected answer is fixed at not swallowed.
Step injectedPress(int key) { return { key, KeyKind::press, false, false }; }
Step injectedRelease(int key) { return { key, KeyKind::release, false, false }; }

struct Scenario
{
    // Also becomes the test's name, so it must be a unique identifier.
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<CaptureCommand, int>> commands;
    std::vector<KeyEvent> injected;
    // Preconditions applied before the first event; the expected commands and injections default
    // to empty.
    bool capturePendingBefore = false;
    bool bubbleShows = false;
    bool mainInFront = false;
};

class KeyboardRulesTest : public ::testing::TestWithParam<Scenario>
{
protected:
    FakeCapturePlatform platform;
    CaptureState state;
    KeyboardRules rules { platform, state };
};

// The injected combination comes back through the rules, as the system's hook delivers it.
const std::vector<KeyEvent> winE = { keyPress(vk::leftWindows), keyPress(keyE), keyRelease(vk::leftWindows) };

// Each scenario names only the fields it needs; the rest are empty.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const Scenario scenarios[] = {
    { .name = "TapAloneStartsACaptureAndReachesNoApplication",
      .steps = { press(vk::leftWindows, true), release(vk::leftWindows, true) },
      .commands = { { CaptureCommand::translateSelection, 0 } } },
    { .name = "RightWindowsKeyIsTheLeftOne",
      .steps = { press(vk::rightWindows, true), release(vk::rightWindows, true) },
      .commands = { { CaptureCommand::translateSelection, 0 } } },
    { .name = "AutoRepeatIsSwallowedAndStartsOneCapture",
      .steps = { press(vk::leftWindows, true), press(vk::leftWindows, true), press(vk::leftWindows, true),
                 release(vk::leftWindows, true) },
      .commands = { { CaptureCommand::translateSelection, 0 } } },
    { .name = "CombinationIsHandedOnAsTyped",
      .steps = { press(vk::leftWindows, true), press(keyE, true),
                 // the injected three pass, then the real releases of E and of the hotkey
                 injectedPress(vk::leftWindows), injectedPress(keyE), injectedRelease(vk::leftWindows),
                 release(keyE, false), release(vk::leftWindows, false) },
      .injected = winE },
    // E let go before the injected three come back, the hotkey after them; both let go
    // before; both among them: the user's releases pass and do not use up the pass-through,
    // so the hotkey's release never reads as a tap.
    { .name = "ComboKeyLetGoBeforeItsInjectionArrivesStartsNoCapture",
      .steps = { press(vk::leftWindows, true), press(keyE, true), release(keyE, false),
                 injectedPress(vk::leftWindows), injectedPress(keyE), injectedRelease(vk::leftWindows),
                 release(vk::leftWindows, false) },
      .injected = winE },
    { .name = "CombinationLetGoBeforeItsInjectionArrivesStartsNoCapture",
      .steps = { press(vk::leftWindows, true), press(keyE, true), release(keyE, false),
                 release(vk::leftWindows, false), injectedPress(vk::leftWindows), injectedPress(keyE),
                 injectedRelease(vk::leftWindows) },
      .injected = winE },
    { .name = "CombinationLetGoAmongItsInjectionStartsNoCapture",
      .steps = { press(vk::leftWindows, true), press(keyE, true), injectedPress(vk::leftWindows),
                 release(keyE, false), injectedPress(keyE), release(vk::leftWindows, false),
                 injectedRelease(vk::leftWindows) },
      .injected = winE },
    { .name = "HotkeyWithAOpensTheSettingsFile",
      .steps = { press(vk::leftWindows, true), press(vk::keyA, true), release(vk::keyA, false),
                 release(vk::leftWindows, false) },
      .commands = { { CaptureCommand::openSettingsFile, 0 } } },
    { .name = "HotkeyWithSpaceShowsTheMainWindow",
      .steps = { press(vk::leftWindows, true), press(vk::space, true), release(vk::space, true),
                 release(vk::leftWindows, false) },
      .commands = { { CaptureCommand::showMainWindow, 0 } } },
    { .name = "TapWhileACaptureIsPendingStartsNothing",
      .steps = { press(vk::leftWindows, true), release(vk::leftWindows, true) },
      .capturePendingBefore = true },
    { .name = "EscapeClosesTheBubble",
      .steps = { press(vk::escape, true), release(vk::escape, true) },
      .commands = { { CaptureCommand::escape, 0 } },
      .bubbleShows = true },
    { .name = "EscapeHidesTheMainWindowInFront",
      .steps = { press(vk::escape, true), release(vk::escape, true) },
      .commands = { { CaptureCommand::escape, 1 } },
      .mainInFront = true },
    { .name = "EscapeElsewhereReachesTheApplication",
      .steps = { press(vk::escape, false), release(vk::escape, false) } },
    { .name = "OtherKeysPass",
      .steps = { press(keyE, false), release(keyE, false), { vk::leftWindows, KeyKind::other, false } } },
    { .name = "MarkerKeyIsSwallowed", .steps = { press(vk::marker, true) } },
};
#pragma GCC diagnostic pop

TEST_P(KeyboardRulesTest, Decides)
{
    const auto& scenario = GetParam();
    // Set before any event, because the rules read them while deciding.
    state.capturePending = scenario.capturePendingBefore;
    platform.bubbleShows = scenario.bubbleShows;
    platform.mainInFront = scenario.mainInFront;

    for (size_t i = 0; i < scenario.steps.size(); ++i)
    {
        const auto& step = scenario.steps[i];
        // The step index in the message points to the event that was decided wrongly.
        EXPECT_EQ(rules.onKeyEvent(step.key, step.kind, step.typedByUser), step.swallowed) << "step " << i;
    }
    EXPECT_EQ(platform.commands, scenario.commands);
    EXPECT_EQ(platform.injected, scenario.injected);
    // Whatever the events, the rules must end idle, or the next real tap could be misread.
    EXPECT_EQ(rules.passThroughCount, 0);
    EXPECT_FALSE(rules.hotkeyHeld);
    EXPECT_FALSE(rules.comboUsed);
    EXPECT_FALSE(rules.escapeHeld);
    // The hotkey's down bit ends cleared whatever happened in between.
    if (!platform.keyStateChanges.empty())
    {
        EXPECT_EQ(platform.keyStateChanges.back(), std::make_pair(vk::leftWindows, false));
    }
}

// Names each instance after its scenario instead of a number.
INSTANTIATE_TEST_SUITE_P(Rules, KeyboardRulesTest, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardRules, TapSetsCapturePendingAndTheMarkerKeyProvesTheHookAlive)
{
    FakeCapturePlatform platform;
    CaptureState state;
    KeyboardRules rules(platform, state);

    // Called without the third argument, so the event counts as typed by the user.
    rules.onKeyEvent(vk::leftWindows, KeyKind::press);
    // The press alone starts nothing; only the release completes the tap.
    EXPECT_FALSE(state.capturePending);
    rules.onKeyEvent(vk::leftWindows, KeyKind::release);
    EXPECT_TRUE(state.capturePending);

    EXPECT_FALSE(state.keyboardAlive);
    // The watchdog's probe key sets keyboardAlive.
    rules.onKeyEvent(vk::marker, KeyKind::press);
    EXPECT_TRUE(state.keyboardAlive);
}

TEST(KeyboardRules, AReplayedTapReachesTheSystemAndTheNextTapCapturesAgain)
{
    FakeCapturePlatform platform;
    CaptureState state;
    KeyboardRules rules(platform, state);

    // Injects Windows down and up and sets one pass-through for them.
    rules.replayHotkeyTap();
    EXPECT_EQ(platform.injected, (std::vector<KeyEvent> { keyPress(vk::leftWindows), keyRelease(vk::leftWindows) }));
    EXPECT_EQ(rules.passThroughCount, 1);
    // The replayed press does not count, its release ends the pass-through.
    EXPECT_FALSE(rules.onKeyEvent(vk::leftWindows, KeyKind::press));
    EXPECT_FALSE(rules.onKeyEvent(vk::leftWindows, KeyKind::release));
    EXPECT_EQ(rules.passThroughCount, 0);
    EXPECT_TRUE(platform.commands.empty());

    // With the pass-through used up, a real tap is swallowed again and posts one capture command.
    EXPECT_TRUE(rules.onKeyEvent(vk::leftWindows, KeyKind::press));
    EXPECT_TRUE(rules.onKeyEvent(vk::leftWindows, KeyKind::release));
    EXPECT_EQ(platform.commands.size(), 1u);
}

TEST(KeyboardRules, AFunctionKeyHotkeyLeavesTheWindowsKeyAlone)
{
    FakeCapturePlatform platform;
    CaptureState state;
    KeyboardRules rules(platform, state);
    // Index 14 selects F12, after which the Windows key passes untouched and the F12 tap starts
    // the capture.
    rules.hotkeyCode = KeyboardRules::hotkeyCodeForIndex(14);
    ASSERT_EQ(rules.hotkeyCode, vk::f12);

    EXPECT_FALSE(rules.onKeyEvent(vk::leftWindows, KeyKind::press));
    EXPECT_FALSE(rules.onKeyEvent(vk::leftWindows, KeyKind::release));
    EXPECT_TRUE(rules.onKeyEvent(vk::f12, KeyKind::press));
    EXPECT_TRUE(rules.onKeyEvent(vk::f12, KeyKind::release));
    EXPECT_EQ(platform.commands, (std::vector<std::pair<CaptureCommand, int>> { { CaptureCommand::translateSelection, 0 } }));
}

TEST(KeyboardRules, HotkeyTable)
{
    // Index 1 gives the Windows key, 2 the applications key, 3 F1 and 14 F12; the out-of-range
    // indices 0, 15 and -1 fall back to the Windows key.
    const std::pair<int, int> table[] = { { 1, vk::leftWindows }, { 2, vk::applications }, { 3, vk::f1 },
                                          { 14, vk::f12 },        { 0, vk::leftWindows },  { 15, vk::leftWindows },
                                          { -1, vk::leftWindows } };
    for (const auto& [index, code] : table)
        EXPECT_EQ(KeyboardRules::hotkeyCodeForIndex(index), code) << "HotkeyIndex " << index;
}
}

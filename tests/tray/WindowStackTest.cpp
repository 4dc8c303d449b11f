/*
 * Table tests for mainWindowCovered and trayClickShowsMainWindow on made-up stacks of
 * StackedWindow values, each given as visible, own window and bounds. Every case names the stack,
 * says whether the main window counts as visible, and gives both expected answers. The cases
 * expect the topmost visible window to be compared only with the first visible window of ours
 * below it. Only a shared area of their rectangles counts as covered; a shared edge or corner does
 * not. A click is expected to show the main window when it is hidden or covered, and to hide it
 * otherwise.
 */
#include <gtest/gtest.h>
#include "app/WindowStack.h"
#include <cctype>
#include <string>

using polyglade::StackedWindow;

namespace
{
// Made-up stacks, from the foreground window downwards. The tray icon's own hidden
// window is the foreground window when the click arrives on Windows.
const StackedWindow trayWindow { false, true, { 0, 0, 1, 1 } };
// The main window's rectangle, 600..1100 by 300..700. For example, overlappingEditor spans
// 900..1700 by 500..1100 and shares an area with it, while farEditor ends at 500 by 280 and does
// not.
const StackedWindow mainWindow { true, true, { 600, 300, 500, 400 } };
const StackedWindow hiddenMain { false, true, { 600, 300, 500, 400 } };
const StackedWindow overlappingEditor { true, false, { 900, 500, 800, 600 } };
const StackedWindow farEditor { true, false, { 0, 0, 500, 280 } };
// Ends at x 600 and y 300, exactly where mainWindow begins, so the two rectangles meet at a single
// point with no shared area.
const StackedWindow touchingEditor { true, false, { 0, 0, 600, 300 } }; // shares a corner only
const StackedWindow hiddenForeign { false, false, { 600, 300, 500, 400 } };
// Ours and visible, but far from farEditor. It sits between the topmost window and mainWindow, so
// mainWindow's overlap is never reached.
const StackedWindow bubble { true, true, { 1500, 900, 200, 100 } };

struct StackCase
{
    const char* name;
    bool mainVisible;
    std::vector<StackedWindow> stack;
    bool covered;
    bool showsMainWindow;
};

// Each case's name also becomes its test name, with every non-alphanumeric character changed to an
// underscore. Two cases must not end up with the same name after that change, since gtest rejects
// duplicate names.
const StackCase stackCases[] = {
    { "hidden main window: shown", false, { trayWindow, overlappingEditor, hiddenMain }, false, true },
    { "visible and on top: hidden", true, { trayWindow, mainWindow, overlappingEditor }, false, false },
    { "covered by a foreign window: brought to the front", true, { trayWindow, overlappingEditor, mainWindow }, true, true },
    { "foreign window on top but elsewhere: hidden", true, { trayWindow, farEditor, mainWindow }, false, false },
    { "rectangles that only touch do not cover", true, { trayWindow, touchingEditor, mainWindow }, false, false },
    { "no visible window below the foreground: not covered", true, { trayWindow, hiddenForeign, hiddenMain }, false, false },
    { "empty stack: not covered", true, {}, false, false },
    { "foreign on top, none of ours visible below: not covered", true, { overlappingEditor, hiddenMain, farEditor }, false, false },
    // Hidden foreign windows between are skipped on both sides of the comparison.
    { "hidden windows are skipped", true, { trayWindow, hiddenForeign, overlappingEditor, hiddenForeign, hiddenMain, mainWindow }, true, true },
    // Only the topmost visible window counts, and only against the first of ours below it.
    { "first of ours below decides", true, { farEditor, bubble, mainWindow }, false, false },
    { "a second foreign window further down is not looked at", true, { farEditor, overlappingEditor, mainWindow }, false, false },
};

class StackTable : public testing::TestWithParam<StackCase> {};
}

// Both functions get the same stack, so each case checks the plain cover test and the click
// decision built on it together.
TEST_P(StackTable, DecidesLikeTheTrayIcon)
{
    const auto& c = GetParam();
    EXPECT_EQ(polyglade::mainWindowCovered(c.stack), c.covered) << c.name;
    EXPECT_EQ(polyglade::trayClickShowsMainWindow(c.mainVisible, c.stack), c.showsMainWindow) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stacks, StackTable, testing::ValuesIn(stackCases),
                         [](const auto& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum((unsigned char) *p) ? *p : '_';
                             return name;
                         });

/*
 * Decides what a tray click does from the windows stacked below the foreground window: a hidden
 * main window is shown, a covered one is brought forward, an uncovered one is hidden.
 */
#include "app/WindowStack.h"

namespace polyglade
{
bool mainWindowCovered(const std::vector<StackedWindow>& stack)
{
    auto firstVisibleFrom = [&stack](size_t start, bool mustBeOwn)
    {
        for (size_t i = start; i < stack.size(); ++i)
            if (stack[i].visible && (!mustBeOwn || stack[i].ownWindow))
                return i;
        return stack.size();
    };

    const auto top = firstVisibleFrom(0, false);
    if (top == stack.size() || stack[top].ownWindow)
        return false;

    const auto ours = firstVisibleFrom(top + 1, true);
    if (ours == stack.size())
        return false;

    // Example: a foreign window at 0,0 500 x 500 above ours at 100,100 300 x 300 overlaps it, so
    // it is covered.
    return stack[top].bounds.intersects(stack[ours].bounds);
}

bool trayClickShowsMainWindow(bool mainWindowVisible, const std::vector<StackedWindow>& stack)
{
    if (!mainWindowVisible)
        return true;
    return mainWindowCovered(stack);
}
}

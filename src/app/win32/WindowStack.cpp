#include "app/WindowStack.h"
#include <windows.h>
#include <cwchar>

namespace polyglade
{
std::vector<StackedWindow> windowStackFromForeground()
{
    std::vector<StackedWindow> stack;
    // The z-order can change while it is walked; the bound keeps a walk that ends up in
    // a cycle from running forever.
    constexpr size_t maximumWindows = 20000;
    for (HWND window = GetForegroundWindow(); window != nullptr && stack.size() < maximumWindows;
         window = GetWindow(window, GW_HWNDNEXT))
    {
        StackedWindow entry;
        entry.visible = IsWindowVisible(window) != FALSE;
        if (entry.visible)
        {
            wchar_t className[254] = {};
            GetClassNameW(window, className, 254);
            entry.ownWindow = std::wcsncmp(className, L"POLYGLADE_", 10) == 0;

            WINDOWINFO info {};
            info.cbSize = sizeof(info);
            if (GetWindowInfo(window, &info))
            {
                const auto& r = info.rcWindow;
                entry.bounds = { (int) r.left, (int) r.top, (int) (r.right - r.left), (int) (r.bottom - r.top) };
            }
        }
        stack.push_back(entry);
    }
    return stack;
}
}

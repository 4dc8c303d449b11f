/*
 * Win32 versions of the window probes. Each probe finds the HWND behind a component's JUCE peer
 * and asks Windows directly about its region, extended style or visibility. A component with no
 * peer gives an empty shape or false. ForeignWindow creates a plain popup from a class registered
 * once per process, raises it to the top and makes it the foreground window, so the tray logic
 * sees a window JUCE did not make.
 */
#include "tray/WindowProbe.h"
#include <windows.h>
#include <vector>

namespace polyglade::test
{
namespace
{
// Null when the component is not on the desktop and so has no peer.
HWND nativeWindow(juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? static_cast<HWND>(peer->getNativeHandle()) : nullptr;
}

const wchar_t* foreignClassName()
{
    // The lambda runs only on the first call, so the class is registered once per process.
    static const wchar_t* name = []
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ForeignTestWindow";
        windowClass.hbrBackground = (HBRUSH) GetStockObject(WHITE_BRUSH);
        RegisterClassW(&windowClass);
        return L"ForeignTestWindow";
    }();
    return name;
}
}

juce::RectangleList<int> windowShape(juce::Component& component)
{
    juce::RectangleList<int> shape;
    const auto window = nativeWindow(component);
    if (window == nullptr)
        return shape;

    // An empty region that receives a copy of the window's region. GetWindowRgn returns ERROR when
    // the window has no region, and then the whole local rectangle stands for the shape.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, region) == ERROR)
    {
        shape.add(component.getLocalBounds());
    }
    else
    {
        // The first call, with no buffer, returns the size needed in bytes. The second call fills
        // in the header and the list of rectangles after it.
        std::vector<char> buffer(GetRegionData(region, 0, nullptr));
        auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
        if (!buffer.empty() && GetRegionData(region, (DWORD) buffer.size(), data) != 0)
        {
            // There are rdh.nCount rectangles right after the header, relative to the window's
            // top-left corner.
            const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
            for (DWORD i = 0; i < data->rdh.nCount; ++i)
                shape.add(juce::Rectangle<int>::leftTopRightBottom((int) rects[i].left, (int) rects[i].top,
                                                                   (int) rects[i].right, (int) rects[i].bottom));
        }
    }
    // The region copy belongs to this function and is freed on both paths.
    DeleteObject(region);
    return shape;
}

bool windowIsAlwaysOnTop(juce::Component& component)
{
    const auto window = nativeWindow(component);
    return window != nullptr && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool windowIsShown(juce::Component& component)
{
    const auto window = nativeWindow(component);
    return window != nullptr && IsWindowVisible(window);
}

struct ForeignWindow::Native
{
    HWND window = nullptr;
};

ForeignWindow::ForeignWindow(juce::Rectangle<int> bounds) : native(std::make_unique<Native>())
{
    native->window = CreateWindowExW(0, foreignClassName(), L"Foreign", WS_POPUP | WS_VISIBLE,
                                     bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Moves the window to the top of the z-order without moving or resizing it, before asking for
    // the foreground.
    SetWindowPos(native->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(native->window);
}

ForeignWindow::~ForeignWindow()
{
    if (native->window != nullptr)
        DestroyWindow(native->window);
}

void ForeignWindow::moveTo(juce::Point<int> topLeft)
{
    // Only the position changes. Size, stacking place and activation stay as they are, so the
    // window keeps its place in the stack.
    if (native->window != nullptr)
        SetWindowPos(native->window, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}

#define POLYGLADE_BUILDING_PICKHOOK
#include "Pickhook.h"
#include <commctrl.h>

using namespace polyglade;

namespace
{
// One block for every process that maps the library: the program writes it through the
// exports, the hooked threads of other processes read and update it.
struct SharedData
{
    wchar_t cursorPath[pickhookCursorPathLength];
    UINT32 notificationWindow;
    BYTE aliveMark;
    BYTE copyImportant;
};

// Only initialised data can be placed in a shared section.
__attribute__((section("shared"), shared)) SharedData shared = { { 0 }, 0, 0, 0 };

// This process's own: the busy cursor while one is loaded, and the window whose class
// cursor it replaced with the cursor that showed before.
HCURSOR busyCursor = nullptr;
HCURSOR savedCursor = nullptr;
HWND savedWindow = nullptr;
constexpr UINT_PTR busySubclassId = 0;

HWND notificationWindow()
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(shared.notificationWindow));
}

bool setBusyCursor(HWND window);
void removeBusySubclass(HWND window);

bool restoreCursor(HWND window)
{
    bool restored = false;
    if (savedCursor != nullptr && SetCursor(savedCursor) != nullptr)
    {
        SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(savedCursor));
        savedWindow = nullptr;
        savedCursor = nullptr;
        restored = true;
    }
    if (busyCursor != nullptr)
    {
        DestroyCursor(busyCursor);
        busyCursor = nullptr;
    }
    return restored;
}

bool setBusyCursor(HWND window)
{
    if (busyCursor == nullptr)
        busyCursor = static_cast<HCURSOR>(LoadImageW(nullptr, shared.cursorPath, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    if (busyCursor == nullptr || GetCursor() == busyCursor)
        return false;
    HCURSOR previous = SetCursor(busyCursor);
    if (previous == nullptr)
        return false;
    // The class cursor keeps the busy cursor while the pointer moves over the window.
    SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(busyCursor));
    // One busy window per process: an earlier one gets its cursor back first.
    if (savedCursor != nullptr && savedCursor != previous)
    {
        HCURSOR keep = busyCursor;
        HWND earlier = savedWindow;
        busyCursor = nullptr; // restoring must not destroy the cursor just set
        restoreCursor(earlier);
        busyCursor = keep;
        SetCursor(busyCursor);
        // Nobody will ask to restore the earlier window any more: it takes the mouse again.
        if (earlier != nullptr && GetWindowThreadProcessId(earlier, nullptr) == GetCurrentThreadId())
            removeBusySubclass(earlier);
    }
    savedWindow = window;
    savedCursor = previous;
    return true;
}

// SetCursor acts on the cursor of the calling thread's input queue; attached to the
// window's thread, it acts on the cursor that window shows.
bool onWindowsThread(HWND window, bool (*operation)(HWND))
{
    if (window == nullptr)
        return false;
    const DWORD owner = GetWindowThreadProcessId(window, nullptr);
    const DWORD self = GetCurrentThreadId();
    if (owner == self)
        return operation(window);
    if (!AttachThreadInput(self, owner, TRUE))
        return false;
    const bool result = operation(window);
    AttachThreadInput(self, owner, FALSE);
    return result;
}

LRESULT CALLBACK busySubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

void removeBusySubclass(HWND window)
{
    RemoveWindowSubclass(window, busySubclassProc, busySubclassId);
}

// While the busy cursor shows, the window keeps it and does not react to the mouse.
LRESULT CALLBACK busySubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message)
    {
        case WM_SETCURSOR:
        case WM_NCHITTEST:
            onWindowsThread(savedWindow, setBusyCursor);
            return 0;
        case WM_NCDESTROY:
            if (savedCursor != nullptr)
                SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(savedCursor));
            removeBusySubclass(window);
            return DefSubclassProc(window, message, wParam, lParam);
        default:
            return DefSubclassProc(window, message, wParam, lParam);
    }
}

void onBusyCursorRequest(HWND window, bool busy)
{
    const bool done = onWindowsThread(window, busy ? setBusyCursor : restoreCursor);
    DWORD process = 0;
    const DWORD thread = window != nullptr ? GetWindowThreadProcessId(window, &process) : 0;
    if (!done || process != GetCurrentProcessId() || thread != GetCurrentThreadId())
        return;
    if (busy)
        SetWindowSubclass(window, busySubclassProc, busySubclassId, 0);
    else
        removeBusySubclass(window);
}

void reportCopySeen()
{
    POINT pointer {};
    HWND underPointer = GetCursorPos(&pointer) ? WindowFromPoint(pointer) : nullptr;
    // Bounded: the report runs inside another application's window thread, which must not
    // hang when the program does.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(notificationWindow(), WM_APP_COPY_SEEN, reinterpret_cast<WPARAM>(underPointer), 0,
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, 500, &answer);
}
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

void WINAPI SetHwnd(HWND window, const wchar_t* cursorPath)
{
    shared.notificationWindow = static_cast<UINT32>(reinterpret_cast<UINT_PTR>(window));
    int i = 0;
    for (; cursorPath != nullptr && i < pickhookCursorPathLength - 1 && cursorPath[i] != 0; ++i)
        shared.cursorPath[i] = cursorPath[i];
    for (; i < pickhookCursorPathLength; ++i)
        shared.cursorPath[i] = 0;
}

void WINAPI SetClipboardCopyImportant(BYTE important)
{
    shared.copyImportant = important;
}

void WINAPI IsHookAlive(BYTE* alive)
{
    if (alive != nullptr)
        *alive = shared.aliveMark;
    shared.aliveMark = 0;
}

LRESULT CALLBACK GetMessageProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == WM_DRAWCLIPBOARD && shared.copyImportant != 0)
        {
            shared.copyImportant = 0;
            reportCopySeen();
        }
        else if (message->message == WM_APP_BUSY_CURSOR && message->lParam == pickhookMessageMarker)
        {
            onBusyCursorRequest(message->hwnd, message->wParam != 0);
            return 1;
        }
        else if (message->message == WM_APP_HOOK_PROBE && message->lParam == pickhookMessageMarker)
        {
            shared.aliveMark = 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}

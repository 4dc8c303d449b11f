#define POLYGLADE_BUILDING_PICKHOOK
#include "Pickhook.h"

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
__attribute__((section(".shared"), shared)) SharedData shared = { { 0 }, 0, 0, 0 };

HWND notificationWindow()
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(shared.notificationWindow));
}

void reportCopySeen()
{
    POINT pointer {};
    HWND underPointer = GetCursorPos(&pointer) ? WindowFromPoint(pointer) : nullptr;
    SendMessageW(notificationWindow(), WM_APP_COPY_SEEN, reinterpret_cast<WPARAM>(underPointer), 0);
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
        else if (message->message == WM_APP_HOOK_PROBE && message->lParam == pickhookMessageMarker)
        {
            shared.aliveMark = 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}

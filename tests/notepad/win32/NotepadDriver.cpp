/*
 * Implements the driver. Child processes are started with CreateProcessW and ended with
 * TerminateProcess, windows are found by enumerating top-level windows and matching the owning
 * process and class, and input is synthesised with SendInput and tagged with driverInput. A
 * separate thread installs a low-level keyboard hook and runs its own message loop; the hook
 * appends each event to a static vector under a static mutex, and keysSeen hands out a copy. Waits
 * are deadline loops over nowMs that either pump the calling thread's messages or sleep. Calls
 * that read or drive notepad use the edit handle stored by startNotepad.
 */
#include "NotepadDriver.h"
#include <juce_data_structures/juce_data_structures.h>

namespace polyglade::test
{
// Static because keyHook is a plain callback with no instance pointer; the vector is shared by
// every driver and nothing shown clears it.
std::mutex NotepadDriver::keysLock;
std::vector<NotepadDriver::KeySeen> NotepadDriver::keys;

namespace
{
INPUT key(int virtualKey, bool release)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = WORD(virtualKey);
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    // The tag travels to every low-level hook as dwExtraInfo, which is how the driver's own input
    // is told apart from replayed input.
    input.ki.dwExtraInfo = NotepadDriver::driverInput;
    return input;
}

void send(std::vector<INPUT> inputs)
{
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Dispatches the calling thread's pending messages until at least `milliseconds` have passed; the
// do-while runs one round even for 0.
void pump(int milliseconds)
{
    const double end = NotepadDriver::nowMs() + milliseconds;
    do
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(2);
    } while (NotepadDriver::nowMs() < end);
}

void endProcess(PROCESS_INFORMATION& process)
{
    if (process.hProcess == nullptr)
        return;
    TerminateProcess(process.hProcess, 0);
    // Waits up to 5 s for the exit before closing the handles; zeroing the struct makes a second
    // call return at the null check.
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
}

bool startProcess(const juce::String& commandLine, PROCESS_INFORMATION& process)
{
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into its command-line argument, so it gets a writable copy.
    std::wstring line = commandLine.toWideCharPointer();
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0;
}

juce::String classOf(HWND window)
{
    wchar_t name[256] {};
    // 255 keeps the last element of the zeroed array as the terminator.
    GetClassNameW(window, name, 255);
    return juce::String(name);
}

// A top-level window of a process: notepad's frame, or a shown window of the program other
// than its main window (the clipboard viewer).
struct Search
{
    DWORD process;
    HWND found;
    bool programPopup;
};

BOOL CALLBACK findWindowOf(HWND window, LPARAM data)
{
    auto* s = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->process)
        return TRUE;
    // In popup mode a window matches only if it is visible, its class starts with "POLYGLADE_" and
    // it is not the clipboard viewer; otherwise the class must be exactly "Notepad".
    const bool match = s->programPopup
        ? IsWindowVisible(window) && classOf(window).startsWith("POLYGLADE_") && GetClipboardViewer() != window
        : classOf(window) == "Notepad";
    if (!match)
        return TRUE;
    s->found = window;
    // Returning FALSE stops EnumWindows at the first match.
    return FALSE;
}
}

NotepadDriver::NotepadDriver() = default;

NotepadDriver::~NotepadDriver()
{
    stopProgram();
    stopNotepad();
    // The processes are stopped first. WM_QUIT then makes the hook thread's GetMessageW return 0,
    // so it unhooks and the join can finish.
    if (keyThread.joinable())
    {
        PostThreadMessageW(keyThreadId, WM_QUIT, 0, 0);
        keyThread.join();
    }
}

double NotepadDriver::nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::File NotepadDriver::programFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Polyglade");
}

void NotepadDriver::writeSettings(const juce::StringPairArray& values)
{
    programFolder().createDirectory();
    const auto file = programFolder().getChildFile("Settings.txt");
    // Deleted first so no key from an earlier run survives; the file is written as XML.
    file.deleteFile();
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings(file, options);
    for (const auto& name : values.getAllKeys())
        settings.setValue(name, values[name]);
    settings.saveIfNeeded();
}

bool NotepadDriver::startProgram(const juce::File& executable, int timeoutMs)
{
    // The path is quoted so a folder with spaces still parses as one argument.
    if (!startProcess("\"" + executable.getFullPathName() + "\"", program))
        return false;
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end)
    {
        DWORD owner = 0;
        // GetClipboardViewer returns the head of the chain; `owner` stays 0 when there is none.
        if (HWND viewer = GetClipboardViewer())
            GetWindowThreadProcessId(viewer, &owner);
        if (owner == program.dwProcessId)
        {
            // The hooks go in right after the chain is joined.
            pump(500);
            return true;
        }
        // Gives up at once if the program has already exited.
        if (WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0)
            return false;
        pump(50);
    }
    return false;
}

void NotepadDriver::stopProgram()
{
    endProcess(program);
}

bool NotepadDriver::startNotepad(int timeoutMs)
{
    wchar_t windowsFolder[MAX_PATH] {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    // Prefers the SysWOW64 notepad and falls back to System32 when it is absent.
    auto notepadFile = juce::File(juce::String(windowsFolder)).getChildFile("syswow64").getChildFile("notepad.exe");
    if (!notepadFile.existsAsFile())
        notepadFile = juce::File(juce::String(windowsFolder)).getChildFile("system32").getChildFile("notepad.exe");
    if (!startProcess("\"" + notepadFile.getFullPathName() + "\"", notepadProcess))
        return false;
    // WaitForInputIdle and the window search each get their own `timeoutMs`.
    WaitForInputIdle(notepadProcess.hProcess, DWORD(timeoutMs));
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end && edit == nullptr)
    {
        Search search { notepadProcess.dwProcessId, nullptr, false };
        EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&search));
        notepad = search.found;
        if (notepad != nullptr)
            edit = FindWindowExW(notepad, nullptr, L"Edit", nullptr);
        if (edit == nullptr)
            pump(50);
    }
    return edit != nullptr;
}

void NotepadDriver::stopNotepad()
{
    endProcess(notepadProcess);
    notepad = edit = nullptr;
}

bool NotepadDriver::bringNotepadToFront()
{
    // Up to 50 rounds of about 20 ms each, roughly a second, until notepad's frame is in the
    // foreground.
    for (int i = 0; i < 50; ++i)
    {
        SetForegroundWindow(notepad);
        SetFocus(edit);
        pump(20);
        if (GetForegroundWindow() == notepad)
        {
            RECT r {};
            GetWindowRect(edit, &r);
            SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            pump(50);
            return true;
        }
    }
    return false;
}

void NotepadDriver::typeText(const juce::String& text)
{
    std::vector<INPUT> inputs;
    for (auto c = text.getCharPointer(); !c.isEmpty(); ++c)
    {
        for (bool release : { false, true })
        {
            INPUT input {};
            input.type = INPUT_KEYBOARD;
            // With KEYEVENTF_UNICODE the character travels in wScan, so the keyboard layout plays
            // no part.
            input.ki.wScan = WORD(*c);
            input.ki.dwFlags = KEYEVENTF_UNICODE | (release ? KEYEVENTF_KEYUP : 0);
            input.ki.dwExtraInfo = driverInput;
            inputs.push_back(input);
        }
    }
    const auto before = notepadText();
    send(inputs);
    const double end = nowMs() + 5000;
    // Waits up to 5 s for the whole text to appear after what was already there, for example ""
    // becoming "The house is big.".
    while (notepadText() != before + text && nowMs() < end)
        pump(20);
}

void NotepadDriver::pressCombination(int modifier, int virtualKey)
{
    // Modifier down, key down, key up, then modifier up; the 150 ms pump gives notepad time to act
    // on it.
    send({ key(modifier, false), key(virtualKey, false), key(virtualKey, true), key(modifier, true) });
    pump(150);
}

void NotepadDriver::tapKey(int virtualKey)
{
    // Returns without pumping; callers poll for the effect themselves.
    send({ key(virtualKey, false), key(virtualKey, true) });
}

juce::String NotepadDriver::notepadText() const
{
    DWORD_PTR length = 0;
    // SMTO_ABORTIFHUNG with a 1 s limit; a failed length query yields an empty string.
    if (!SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length))
        return {};
    // One extra zeroed element keeps the buffer terminated even if fewer characters are copied.
    std::vector<wchar_t> buffer(length + 1, 0);
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(edit, WM_GETTEXT, WPARAM(buffer.size()), reinterpret_cast<LPARAM>(buffer.data()),
                        SMTO_ABORTIFHUNG, 1000, &copied);
    return juce::String(buffer.data());
}

std::pair<int, int> NotepadDriver::notepadSelection() const
{
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return { int(start), int(end) };
}

double NotepadDriver::waitForTextChange(const juce::String& before, int timeoutMs, juce::String& after) const
{
    const double start = nowMs();
    while (nowMs() - start < timeoutMs)
    {
        after = notepadText();
        if (after != before)
            return nowMs() - start;
        Sleep(1);
    }
    return -1;
}

bool NotepadDriver::putUserClipboard(const juce::String& text, const juce::MemoryBlock& dib)
{
    // Retries for about a second (100 tries of 10 ms) while another process holds the clipboard
    // open.
    for (int i = 0; i < 100 && !OpenClipboard(nullptr); ++i)
        Sleep(10);
    EmptyClipboard();
    const auto* wide = text.toWideCharPointer();
    // Includes the terminator; "copied by the user before" has 25 characters, giving 52 bytes.
    const size_t bytes = (wcslen(wide) + 1) * sizeof(wchar_t);
    bool ok = true;
    for (auto [format, data, size] : { std::tuple<UINT, const void*, size_t> { CF_UNICODETEXT, wide, bytes },
                                       std::tuple<UINT, const void*, size_t> { CF_DIB, dib.getData(), dib.getSize() } })
    {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(memory), data, size);
        GlobalUnlock(memory);
        // SetClipboardData is evaluated before `&& ok`, so the second format is still set after a
        // failure of the first.
        ok = SetClipboardData(format, memory) != nullptr && ok;
    }
    CloseClipboard();
    return ok;
}

juce::MemoryBlock NotepadDriver::clipboardBytes(UINT format)
{
    juce::MemoryBlock result;
    for (int i = 0; i < 100 && !OpenClipboard(nullptr); ++i)
        Sleep(10);
    if (HANDLE data = GetClipboardData(format))
    {
        if (const void* bytes = GlobalLock(data))
        {
            // GlobalSize can exceed what was written, so the block may carry trailing bytes.
            result.replaceAll(bytes, GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return result;
}

juce::String NotepadDriver::clipboardText()
{
    const auto bytes = clipboardBytes(CF_UNICODETEXT);
    if (bytes.getSize() < 2)
        return {};
    const auto* units = static_cast<const juce::CharPointer_UTF16::CharType*>(bytes.getData());
    size_t length = 0;
    // Stops at the first zero or at the end of the block, so trailing bytes after the text are not
    // included.
    while (length < bytes.getSize() / 2 && units[length] != 0)
        ++length;
    return juce::String(juce::CharPointer_UTF16(units), length);
}

juce::MemoryBlock NotepadDriver::sampleImage()
{
    // A 4×4 32-bit DIB: the 40-byte header followed directly by 16 pixels of 4 bytes, 104 bytes in
    // all; zero-initialised fields leave it uncompressed.
    BITMAPINFOHEADER header {};
    header.biSize = sizeof(header);
    header.biWidth = 4;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = 32;
    juce::MemoryBlock dib(&header, sizeof(header));
    for (DWORD pixel = 0; pixel < 16; ++pixel)
    {
        const DWORD colour = 0x00102030u * (pixel + 1);
        dib.append(&colour, sizeof(colour));
    }
    return dib;
}

HWND NotepadDriver::programPopup() const
{
    Search search { program.dwProcessId, nullptr, true };
    EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

LRESULT CALLBACK NotepadDriver::keyHook(int code, WPARAM kind, LPARAM event)
{
    if (code == HC_ACTION)
    {
        const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
        std::lock_guard<std::mutex> lock(keysLock);
        // The release flag comes from the message kind, and dwExtraInfo is kept so callers can
        // tell the driver's input apart.
        keys.push_back({ k->vkCode, kind == WM_KEYUP || kind == WM_SYSKEYUP, k->dwExtraInfo });
    }
    // Every event is passed on, so this hook only observes.
    return CallNextHookEx(nullptr, code, kind, event);
}

void NotepadDriver::watchKeys()
{
    // A manual-reset event that the hook thread signals once its queue exists and the hook is set.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    keyThread = std::thread([this, ready]
    {
        keyThreadId = GetCurrentThreadId();
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyHook, GetModuleHandleW(nullptr), 0);
        MSG message;
        // Creates the thread's message queue so that the WM_QUIT posted by the destructor can
        // arrive.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        // Low-level hooks run through the installing thread's message loop, so keyHook fires only
        // while this loop runs.
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        UnhookWindowsHookEx(hook);
    });
    WaitForSingleObject(ready, 5000);
    CloseHandle(ready);
}

std::vector<NotepadDriver::KeySeen> NotepadDriver::keysSeen()
{
    std::lock_guard<std::mutex> lock(keysLock);
    // Returns a copy taken under the lock, so callers can iterate without holding it.
    return keys;
}
}

#pragma once
#include <juce_core/juce_core.h>
#include <mutex>
#include <thread>
#include <vector>
#include <windows.h>

namespace polyglade::test
{
// Drives the program and Wine's notepad as a user would, with SendInput, and reads what
// came of it: notepad's text, the clipboard, the windows on the desktop and the keys that
// reached the system.
class NotepadDriver
{
public:
    // Marks the driver's own injected input, so that it is told apart from the program's.
    static constexpr ULONG_PTR driverInput = 0x504C4744;

    NotepadDriver();
    ~NotepadDriver();

    // The program folder (the user's documents folder's "Polyglade") and its settings file,
    // written before the program starts.
    static juce::File programFolder();
    static void writeSettings(const juce::StringPairArray& values);

    // Starts the program and waits until it heads the clipboard viewer chain, which it
    // joins while it installs its hooks. False when it did not get there in time.
    bool startProgram(const juce::File& executable, int timeoutMs = 30000);
    DWORD programProcess() const { return program.dwProcessId; }
    void stopProgram();

    // Starts notepad (the 32-bit one where the prefix has both, so the hook library runs in
    // it) and waits for its edit control.
    bool startNotepad(int timeoutMs = 20000);
    void stopNotepad();
    HWND notepadWindow() const { return notepad; }
    HWND notepadEdit() const { return edit; }

    bool bringNotepadToFront();
    void typeText(const juce::String& text);
    void pressCombination(int modifier, int key);
    void tapKey(int virtualKey);
    void selectAll() { pressCombination(VK_CONTROL, 'A'); }
    void moveCaretToEnd() { pressCombination(VK_CONTROL, VK_END); }
    juce::String notepadText() const;
    // Selection start and end in notepad's edit control.
    std::pair<int, int> notepadSelection() const;
    // Polls notepad's text until it differs from `before`; the elapsed time in
    // milliseconds, or -1 on time-out.
    double waitForTextChange(const juce::String& before, int timeoutMs, juce::String& after) const;

    // The user's clipboard before a capture: a text and a small image.
    static bool putUserClipboard(const juce::String& text, const juce::MemoryBlock& dib);
    static juce::String clipboardText();
    static juce::MemoryBlock clipboardBytes(UINT format);
    static juce::MemoryBlock sampleImage();

    // A visible window of the program whose class begins "POLYGLADE_" and which is not its
    // main window, or null.
    HWND programPopup() const;

    // A low-level keyboard hook of the driver's own, installed before the program's so that
    // it only sees what the program lets through.
    struct KeySeen
    {
        DWORD virtualKey;
        bool release;
        ULONG_PTR extraInfo;
    };
    void watchKeys();
    std::vector<KeySeen> keysSeen();

    static double nowMs();

private:
    PROCESS_INFORMATION program {};
    PROCESS_INFORMATION notepadProcess {};
    HWND notepad = nullptr;
    HWND edit = nullptr;

    std::thread keyThread;
    DWORD keyThreadId = 0;
    static std::mutex keysLock;
    static std::vector<KeySeen> keys;
    static LRESULT CALLBACK keyHook(int code, WPARAM kind, LPARAM event);
};
}

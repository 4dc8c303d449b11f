// From the hotkey tap to notepad's text changing: the program against the floor of this
// round trip on the same machine in the same run, with the service's own time apart.
//
// The floor is a minimal program (this one) that copies the selection with Ctrl+C, waits
// for the clipboard to change, transforms the text, puts it on the clipboard and pastes
// with Ctrl+V. The program's figure includes everything the floor does plus the hotkey
// hook, the capture marker, the busy cursor, the clipboard kept whole and the requests to
// the service (detection and translation with a fixed source language); the service's
// time is what the same two requests take from here.
//
// Run with the local translation service and Wine: bench/win32/run-notepad-bench.sh.
#include "NotepadDriver.h"
#include "translation/CCurlLibrary.h"
#include "translation/ServiceRequests.h"
#include <juce_events/juce_events.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
using polyglade::test::NotepadDriver;

const juce::String sentence = "The house is big.";
constexpr int rounds = 25;

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void pump(int milliseconds)
{
    const double end = NotepadDriver::nowMs() + milliseconds;
    while (NotepadDriver::nowMs() < end)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(1);
    }
}

void send(std::initializer_list<std::pair<int, bool>> keys)
{
    std::vector<INPUT> inputs;
    for (auto [key, release] : keys)
    {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = WORD(key);
        input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
        input.ki.dwExtraInfo = NotepadDriver::driverInput;
        inputs.push_back(input);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// notepad holds the sentence, all of it selected, in front.
bool prepareNotepad(NotepadDriver& driver)
{
    SendMessageW(driver.notepadEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sentence.toWideCharPointer()));
    SendMessageW(driver.notepadEdit(), EM_SETSEL, 0, -1);
    const bool front = driver.bringNotepadToFront();
    pump(100);
    return front && driver.notepadText() == sentence;
}

// One round of the floor: Ctrl+C, the clipboard's change, the text transformed, put back
// and pasted with Ctrl+V, until notepad shows it.
double floorRound(NotepadDriver& driver)
{
    const double start = NotepadDriver::nowMs();
    const DWORD before = GetClipboardSequenceNumber();
    send({ { VK_CONTROL, false }, { 'C', false }, { 'C', true }, { VK_CONTROL, true } });
    while (GetClipboardSequenceNumber() == before)
    {
        if (NotepadDriver::nowMs() - start > 5000)
            return -1;
        Sleep(0);
    }
    const auto copied = NotepadDriver::clipboardText();
    const auto transformed = copied.toUpperCase();
    if (!OpenClipboard(nullptr))
        return -1;
    EmptyClipboard();
    const auto* wide = transformed.toWideCharPointer();
    const size_t size = (wcslen(wide) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(memory), wide, size);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    send({ { VK_CONTROL, false }, { 'V', false }, { 'V', true }, { VK_CONTROL, true } });
    juce::String after;
    const double changed = driver.waitForTextChange(sentence, 5000, after);
    return changed < 0 ? -1 : NotepadDriver::nowMs() - start;
}

double serviceRound(polyglade::CCurlLibrary& curl, const polyglade::ServiceLocations& where)
{
    const auto piece = polyglade::urlEncodeText(sentence);
    polyglade::FetchStatus status = polyglade::FetchStatus::noHandle;
    const double start = NotepadDriver::nowMs();
    polyglade::requestDetection(&curl, where, piece, status);
    if (status != polyglade::FetchStatus::ok)
        return -1;
    polyglade::requestTranslation(&curl, where, piece, "en", "es", status);
    return status == polyglade::FetchStatus::ok ? NotepadDriver::nowMs() - start : -1;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const char* host = std::getenv("POLYGLADE_TEST_SERVICE");
    if (host == nullptr)
    {
        std::fprintf(stderr, "POLYGLADE_TEST_SERVICE is not set: run bench/win32/run-notepad-bench.sh\n");
        return 2;
    }
    const juce::String service(host);

    NotepadDriver driver;
    juce::StringPairArray settings;
    settings.set("ShowInfoAtStart", "0");
    settings.set("UseGoogleDictionary", "0");
    settings.set("HotkeyIndex", "1");
    settings.set("Internal_SourceLanguageKey", "en");
    settings.set("Internal_TargetLanguageKey", "es");
    settings.set("SubstituteSelectedTextWithTranslation", "1");
    settings.set("CopyTranslatedTextToClipboard", "0");
    for (const auto* key : { "TranslationServiceHost", "DictionaryServiceHost", "UpdateServerHost" })
        settings.set(key, service);
    settings.set("HomePageAddress", "http://" + service + "/");
    NotepadDriver::writeSettings(settings);

    if (!driver.startNotepad())
    {
        std::fprintf(stderr, "notepad did not start\n");
        return 1;
    }

    if (!driver.startProgram(juce::File(juce::String(POLYGLADE_PROGRAM_PATH).replaceCharacter('/', '\\'))))
    {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    bool curlFailed = false;
    polyglade::CCurlLibrary curl({ NotepadDriver::programFolder().getChildFile("libcurl.dll").getFullPathName() },
                                 curlFailed);
    const polyglade::ServiceLocations where { service, service, {}, "http://" + service + "/" };

    // The three are measured in turns, so that they meet the same load of the machine. The
    // program runs throughout: the floor's clipboard changes also pass its clipboard viewer,
    // as they would pass any viewer on the desktop.
    std::vector<double> floorTimes, serviceTimes, programTimes;
    for (int i = 0; i < rounds; ++i)
    {
        if (!prepareNotepad(driver))
            return 1;
        if (const double t = floorRound(driver); t >= 0)
            floorTimes.push_back(t);
        pump(150);

        if (const double t = serviceRound(curl, where); t >= 0)
            serviceTimes.push_back(t);

        if (!prepareNotepad(driver))
            return 1;
        const double start = NotepadDriver::nowMs();
        send({ { VK_LWIN, false }, { VK_LWIN, true } });
        juce::String after;
        if (driver.waitForTextChange(sentence, 10000, after) >= 0)
            programTimes.push_back(NotepadDriver::nowMs() - start);
        // The user's clipboard goes back after the paste; the next round starts after that.
        pump(400);
    }

    const double floorMs = median(floorTimes);
    const double serviceMs = median(serviceTimes);
    const double programMs = median(programTimes);
    std::printf("rounds: floor %zu, service %zu, program %zu of %d\n", floorTimes.size(), serviceTimes.size(),
                programTimes.size(), rounds);
    std::printf("floor (Ctrl+C, transform, Ctrl+V) median: %.1f ms\n", floorMs);
    std::printf("service (detection + translation) median: %.1f ms\n", serviceMs);
    std::printf("program (tap to notepad's text changing) median: %.1f ms\n", programMs);
    // The goal: the program takes at most 1.5 times the floor plus the service's time.
    if (floorMs > 0 && serviceMs >= 0 && programMs > 0)
        std::printf("ratio (program - service) / floor: %.2f (goal at most 1.5)\n", (programMs - serviceMs) / floorMs);
    return programTimes.empty() ? 1 : 0;
}

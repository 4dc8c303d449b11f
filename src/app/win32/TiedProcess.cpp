/*
 * Runs a helper program as a child tied to this process, talks to it through its standard input
 * and output, and supplies secure random bytes. start puts the child in a job that ends it when
 * the job's handle closes, hands it only its own pipe ends, and keeps the other ends in Handles.
 * writeToInput and readLine use those ends; readLine keeps bytes after the last newline in pending
 * between calls. stop closes the pipes, ends the job and resets every handle; start calls it
 * first, so one TiedProcess runs at most one child.
 */
#include "app/LocalServiceLauncher.h"
#include <windows.h>
#include <ntsecapi.h>
#include <vector>

namespace polyglade::detail
{
namespace
{
// Always leaves the handle null, so a second call does nothing.
void closeHandle(HANDLE& h)
{
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = nullptr;
}

// A command line that the C runtime of the child splits back into the same arguments.
std::wstring quoted(const juce::String& argument)
{
    const std::wstring arg = argument.toWideCharPointer();
    // Arguments with no whitespace or quote pass unchanged; an empty one still gets a pair of
    // quotes.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    for (size_t i = 0;; ++i)
    {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\')
        {
            ++i;
            ++backslashes;
        }
        if (i == arg.size())
        {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out += arg[i];
    }
    return out + L"\"";
}
}

// Null handles and id 0 mean no child; pending holds bytes read but not yet returned as a line.
struct TiedProcess::Handles
{
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE input = nullptr;  // write end of the child's standard input
    HANDLE output = nullptr; // read end of the child's standard output
    DWORD id = 0;
    std::string pending;
};

TiedProcess::TiedProcess() : handles(std::make_unique<Handles>())
{
}

TiedProcess::~TiedProcess()
{
    stop();
}

bool TiedProcess::start(const juce::StringArray& arguments)
{
    stop();
    if (arguments.isEmpty())
        return false;

    // The job ends every process in it when its last handle closes: ours, which Windows
    // closes however this process ends.
    handles->job = CreateJobObjectW(nullptr, nullptr);
    // A failed step leaves what was made so far in Handles, where the next stop or the destructor
    // closes it.
    if (handles->job == nullptr)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Without this limit, closing the job would leave the child running.
    SetInformationJobObject(handles->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // Only the child's ends are inheritable, and only they are passed to it.
    SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    HANDLE childInput = nullptr, childOutput = nullptr;
    // CreatePipe gives the read end first: the child reads the first pipe, which this side writes,
    // and writes the second, which this side reads.
    if (!CreatePipe(&childInput, &handles->input, &inheritable, 0))
        return false;
    if (!CreatePipe(&handles->output, &childOutput, &inheritable, 0))
    {
        closeHandle(childInput);
        return false;
    }
    // Our ends stop being inheritable, so the child holds no copy of them, and closing our write
    // end reaches it as end of input.
    SetHandleInformation(handles->input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(handles->output, HANDLE_FLAG_INHERIT, 0);

    SIZE_T attributeSize = 0;
    // This first call only reports the size the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<char> attributeBuffer(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    HANDLE passed[] = { childInput, childOutput };
    // If the handle list cannot be built, the child still starts but inherits every inheritable
    // handle of this process.
    const bool haveList = InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)
                       && UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed,
                                                    sizeof passed, nullptr, nullptr);

    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = childOutput;
    if (haveList)
        startup.lpAttributeList = attributes;

    std::wstring commandLine;
    for (const auto& a : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + quoted(a);
    // The first argument is also the program path given to CreateProcessW, which does no path
    // search for it, so it must name the file itself.
    const std::wstring program = arguments[0].toWideCharPointer();

    PROCESS_INFORMATION info {};
    // Suspended until it is in the job, so nothing it starts can escape it.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // commandLine is passed as writable memory because CreateProcessW may change it.
    const BOOL created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        nullptr, &startup.StartupInfo, &info);
    if (haveList)
        DeleteProcThreadAttributeList(attributes);
    // Our copies of the child's ends go once it holds its own; if this side kept the output pipe's
    // write end, reads would never see the child end.
    closeHandle(childInput);
    closeHandle(childOutput);
    if (!created)
        return false;
    // A child that cannot join the job is ended while still suspended, before any of its code
    // runs.
    if (!AssignProcessToJobObject(handles->job, info.hProcess))
    {
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return false;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    handles->process = info.hProcess;
    handles->id = info.dwProcessId;
    return true;
}

// Writes until every byte is out; a failed or empty write, or no input pipe, gives false, though
// an empty string always gives true.
bool TiedProcess::writeToInput(const std::string& bytes)
{
    size_t written = 0;
    while (handles->input != nullptr && written < bytes.size())
    {
        DWORD n = 0;
        if (!WriteFile(handles->input, bytes.data() + written, (DWORD) (bytes.size() - written), &n, nullptr) || n == 0)
            return false;
        written += n;
    }
    return written == bytes.size();
}

// Returns one line without its newline or trailing carriage return. Example: pending "ok\r\nnext"
// gives "ok" and keeps "next" for the next call.
bool TiedProcess::readLine(std::string& line, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (handles->output != nullptr)
    {
        if (const auto end = handles->pending.find('\n'); end != std::string::npos)
        {
            line = handles->pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            handles->pending.erase(0, end + 1);
            return true;
        }
        // Gives up at the deadline, or when more than 4096 bytes hold no newline; the bytes stay
        // in pending.
        if (juce::Time::getMillisecondCounter() >= until || handles->pending.size() > 4096)
            return false;
        // Anonymous pipes have no timed read: look before reading.
        DWORD available = 0;
        if (!PeekNamedPipe(handles->output, nullptr, 0, nullptr, &available, nullptr))
            return false; // the child ended
        if (available == 0)
        {
            // Polls every 10 ms until data arrives or the deadline passes.
            Sleep(10);
            continue;
        }
        char buffer[512];
        DWORD n = 0;
        // Reads at most what is waiting and at most 512 bytes, so ReadFile does not block.
        if (!ReadFile(handles->output, buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr) || n == 0)
            return false;
        handles->pending.append(buffer, n);
    }
    return false;
}

bool TiedProcess::isRunning()
{
    // A zero wait that times out means the handle is not yet signalled, so the child still runs.
    return handles->process != nullptr && WaitForSingleObject(handles->process, 0) == WAIT_TIMEOUT;
}

void TiedProcess::stop()
{
    closeHandle(handles->input);
    closeHandle(handles->output);
    handles->pending.clear();
    if (handles->process != nullptr)
    {
        // Nothing the service holds needs a clean end: closing the job ends it at once.
        TerminateJobObject(handles->job, 0);
        // Waits up to 2 seconds for the job's end to reach the child before its handle is closed.
        WaitForSingleObject(handles->process, 2000);
    }
    closeHandle(handles->process);
    closeHandle(handles->job);
    handles->id = 0;
}

int TiedProcess::processId() const
{
    // 0 when no child runs.
    return (int) handles->id;
}

bool secureRandomBytes(void* buffer, size_t length)
{
    return RtlGenRandom(buffer, (ULONG) length) != FALSE;
}
}

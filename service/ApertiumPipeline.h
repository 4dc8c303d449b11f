#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace polyglade
{
// One translation direction of Apertium kept running: the stages of its mode file as child
// processes joined by pipes, each told to flush at a NUL character. A request writes the
// escaped text and a NUL and reads up to the NUL that comes out of the last stage, so the
// dictionaries are loaded once instead of once per call. Started on first use and started
// again when a stage has died. Requests on one pipeline run one at a time.
class ApertiumPipeline
{
public:
    using Stages = std::vector<std::vector<std::string>>;

    explicit ApertiumPipeline(Stages stages);
    ~ApertiumPipeline();
    ApertiumPipeline(const ApertiumPipeline&) = delete;
    ApertiumPipeline& operator=(const ApertiumPipeline&) = delete;

    using Clock = std::chrono::steady_clock;
    enum class Status
    {
        ok,
        failed,  // the pipeline broke twice in a row
        tooSlow, // no answer before the deadline (waiting for an earlier request included)
    };

    // The translation of plain text (valid UTF-8, no NUL) into `out`. The pipeline waits
    // for the deadline at most, and for `timeout` at most once it has the text.
    Status translate(std::string_view text, Clock::time_point deadline, std::string& out);
    // The same within `timeout`; nothing when it failed or took too long.
    std::optional<std::string> translate(std::string_view text);

    // Starts the stages unless they run, so that they load their data before the first
    // request needs them. False when they could not be started.
    bool warm();
    // Stops the processes unless a request is running; true when it stopped them.
    bool stopIfIdle();
    bool isRunning() const { return running.load(); }
    // When the last request began or ended, whichever is later.
    Clock::time_point lastUse() const;
    // Process ids of the running stages (for tests and for measuring memory).
    std::vector<pid_t> processIds();
    // Proportional memory of the running stages in bytes (shared pages counted once across
    // all processes), 0 when none runs.
    size_t memoryInUse();
    static size_t proportionalMemoryOf(pid_t pid);

    std::chrono::milliseconds timeout{30000};

    // The stages of a mode file as argument lists, with "-z" after every program name.
    // $1 becomes generatorFlag ("-n": no marks on unknown words), $2 is dropped. Nothing
    // when the file uses shell syntax beyond pipes and quotes, since no shell runs it.
    static std::optional<Stages> parseMode(std::string_view modeText, const std::string& generatorFlag = "-n");

    // Apertium's stream format reserves some characters; a backslash makes them plain.
    static std::string escape(std::string_view text);
    static std::string unescape(std::string_view text);

private:
    bool start();
    void stop();
    bool childrenAlive();
    // 1: done, 0: the pipeline broke (retry on a fresh one), -1: timed out.
    int exchange(const std::string& request, std::string& reply, Clock::time_point deadline);

    const Stages stages;
    void markUse();

    std::timed_mutex lock;
    std::atomic<bool> running{false};
    std::atomic<int64_t> lastUseTicks{0};
    std::vector<pid_t> pids;
    int toFirst = -1;
    int fromLast = -1;
};
}

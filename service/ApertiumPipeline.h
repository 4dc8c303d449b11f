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

    // The translation of plain text (valid UTF-8, no NUL), or nothing when the pipeline
    // failed twice in a row or took longer than the timeout.
    std::optional<std::string> translate(std::string_view text);

    // Stops the processes unless a request is running; true when it stopped them.
    bool stopIfIdle();
    bool isRunning() const { return running.load(); }
    std::chrono::steady_clock::time_point lastUse() const;
    // Process ids of the running stages (for tests and for measuring memory).
    std::vector<pid_t> processIds();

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
    int exchange(const std::string& request, std::string& reply);

    const Stages stages;
    std::mutex lock;
    std::atomic<bool> running{false};
    std::atomic<int64_t> lastUseTicks{0};
    std::vector<pid_t> pids;
    int toFirst = -1;
    int fromLast = -1;
};
}

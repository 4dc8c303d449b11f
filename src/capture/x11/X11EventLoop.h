#pragma once
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace polyglade::x11
{
// X protocol errors of these connections are kept for takeLastErrorOf instead of going to
// the process's handler (which the GUI framework owns). Any thread.
void keepErrorsOf(Display* display);
void forgetErrorsOf(Display* display);
int takeLastErrorOf(Display* display);
// True once the connection has broken (Xlib's I/O error), which then ends nothing else.
bool connectionBroken(Display* display);

// A connection to the X server of its own, served by a thread of its own. Every Xlib call
// on the connection happens on that thread: other threads hand it tasks (call waits for
// the answer, post does not). Events go to the handler; a task that waits for a reply
// event (a selection conversion) keeps the other events flowing through waitForEvent.
class X11EventLoop
{
public:
    using Clock = std::chrono::steady_clock;

    X11EventLoop();
    ~X11EventLoop();

    // Opens the display (null: $DISPLAY) and starts the thread. False when no connection.
    bool open(const char* displayName = nullptr);
    void close();

    Display* display() const { return connection; }
    bool isOpen() const { return connection != nullptr; }
    bool isLoopThread() const { return std::this_thread::get_id() == thread.get_id(); }
    // False once the connection has broken (the server went away or closed it).
    bool connectionAlive() const { return alive && !connectionBroken(connection); }

    // Runs `task` on the loop's thread and waits for it, at most `timeoutMs`. False when it
    // did not run in time (it may still run later) or the loop is not running.
    bool call(std::function<void()> task, int timeoutMs = 3000);
    void post(std::function<void()> task);

    // Every event that no waitForEvent took.
    std::function<void(XEvent&)> onEvent;
    // Called on the loop's thread whenever it wakes; returns how long it may sleep at most.
    std::function<int()> onIdle;

    // On the loop's thread: handles events until one satisfies `match` (returned in `out`)
    // or the time is up. Events that do not match go to onEvent meanwhile.
    bool waitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& out, int timeoutMs);

    // Keeps an X protocol error of this connection instead of letting Xlib end the process;
    // the code of the last one since the last call (0: none). Loop thread only.
    int takeLastError();

private:
    void run();
    void runTasks();
    bool dispatchPending(const std::function<bool(const XEvent&)>* match, XEvent* out);
    bool readConnection(int timeoutMs);

    Display* connection = nullptr;
    std::thread thread;
    int wakePipe[2] = { -1, -1 };
    std::atomic<bool> stopping { false };
    std::atomic<bool> alive { false };

    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};
}

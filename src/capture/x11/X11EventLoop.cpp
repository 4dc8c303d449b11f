#include "capture/x11/X11EventLoop.h"
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace polyglade::x11
{
namespace
{
// Xlib's error handler is one for the whole process (the GUI framework has its own
// connection and handler): errors of our connections are kept, all others go on to the
// handler that was there before.
std::mutex errorMutex;
std::map<Display*, int> lastErrors;
std::map<Display*, bool> broken;
XErrorHandler previousHandler = nullptr;
XIOErrorHandler previousIOHandler = nullptr;
bool handlerInstalled = false;

// A broken connection of ours is noted, and neither ends the process (Xlib's default) nor
// stops the GUI framework's message loop (its handler assumes its own connection broke).
int noteBrokenConnection(Display* display)
{
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (lastErrors.count(display) != 0)
        {
            broken[display] = true;
            return 0;
        }
    }
    return previousIOHandler != nullptr ? previousIOHandler(display) : 0;
}

void stayAlive(Display*, void*)
{
    // Returning marks the connection dead inside Xlib; every later call on it does nothing.
}

int keepError(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        const auto found = lastErrors.find(display);
        if (found != lastErrors.end())
        {
            found->second = error->error_code;
            return 0;
        }
    }
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}
}

void keepErrorsOf(Display* display)
{
    std::lock_guard<std::mutex> lock(errorMutex);
    lastErrors[display] = 0;
    broken[display] = false;
    if (!handlerInstalled)
    {
        previousHandler = XSetErrorHandler(keepError);
        previousIOHandler = XSetIOErrorHandler(noteBrokenConnection);
        handlerInstalled = true;
    }
    XSetIOErrorExitHandler(display, stayAlive, nullptr);
}

void forgetErrorsOf(Display* display)
{
    std::lock_guard<std::mutex> lock(errorMutex);
    lastErrors.erase(display);
    broken.erase(display);
}

bool connectionBroken(Display* display)
{
    std::lock_guard<std::mutex> lock(errorMutex);
    const auto found = broken.find(display);
    return found != broken.end() && found->second;
}

int takeLastErrorOf(Display* display)
{
    std::lock_guard<std::mutex> lock(errorMutex);
    const auto found = lastErrors.find(display);
    if (found == lastErrors.end())
        return 0;
    const int last = found->second;
    found->second = 0;
    return last;
}

X11EventLoop::X11EventLoop() = default;

X11EventLoop::~X11EventLoop()
{
    close();
}

bool X11EventLoop::open(const char* displayName)
{
    if (connection != nullptr)
        return true;
    // The GUI framework's own connection is used from several threads; ours from one, but
    // Xlib needs to know threads exist before the first connection is opened.
    XInitThreads();
    connection = XOpenDisplay(displayName);
    if (connection == nullptr)
        return false;

    keepErrorsOf(connection);

    if (pipe(wakePipe) != 0)
    {
        XCloseDisplay(connection);
        connection = nullptr;
        return false;
    }
    fcntl(wakePipe[0], F_SETFL, O_NONBLOCK);
    fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);

    stopping = false;
    alive = true;
    thread = std::thread([this] { run(); });
    return true;
}

void X11EventLoop::close()
{
    if (connection == nullptr)
        return;
    stopping = true;
    const char wake = 0;
    [[maybe_unused]] auto written = write(wakePipe[1], &wake, 1);
    if (thread.joinable())
        thread.join();
    // A connection that broke without Xlib noticing must not be closed through Xlib (that
    // would write to it). One Xlib saw break does nothing on the wire any more: closing it
    // frees it and its descriptor.
    const bool closable = connectionAlive() || connectionBroken(connection);
    forgetErrorsOf(connection);
    if (closable)
        XCloseDisplay(connection);
    connection = nullptr;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
    std::lock_guard<std::mutex> lock(mutex);
    tasks.clear();
}

int X11EventLoop::takeLastError()
{
    return takeLastErrorOf(connection);
}

bool X11EventLoop::call(std::function<void()> task, int timeoutMs)
{
    if (connection == nullptr || !connectionAlive())
        return false;
    if (isLoopThread())
    {
        task();
        return true;
    }
    struct Done
    {
        std::mutex m;
        std::condition_variable cv;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    post([task = std::move(task), done]
    {
        task();
        std::lock_guard<std::mutex> lock(done->m);
        done->finished = true;
        done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->m);
    return done->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done->finished; });
}

void X11EventLoop::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(std::move(task));
    }
    const char wake = 1;
    [[maybe_unused]] auto written = write(wakePipe[1], &wake, 1);
}

void X11EventLoop::runTasks()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        if (alive)
            task();
        if (connectionBroken(connection))
            alive = false;
    }
}

bool X11EventLoop::dispatchPending(const std::function<bool(const XEvent&)>* match, XEvent* out)
{
    while (alive && !connectionBroken(connection) && XPending(connection) > 0)
    {
        XEvent event;
        XNextEvent(connection, &event);
        if (match != nullptr && (*match)(event))
        {
            *out = event;
            return true;
        }
        if (onEvent)
            onEvent(event);
    }
    if (connectionBroken(connection))
        alive = false;
    return false;
}

// Waits until the connection or the wake pipe has something; false when the connection
// has broken.
bool X11EventLoop::readConnection(int timeoutMs)
{
    XFlush(connection);
    pollfd fds[2] = { { ConnectionNumber(connection), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
    const int n = poll(fds, 2, timeoutMs);
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    {
        alive = false;
        return false;
    }
    if (n > 0 && (fds[1].revents & POLLIN) != 0)
    {
        char buffer[64];
        while (read(wakePipe[0], buffer, sizeof buffer) > 0)
        {
        }
    }
    if (n > 0 && (fds[0].revents & POLLIN) != 0)
    {
        // Data, or the end of the stream: a connection the server closed reads as
        // readable with nothing in it.
        char probe;
        if (recv(ConnectionNumber(connection), &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
        {
            alive = false;
            return false;
        }
    }
    return true;
}

bool X11EventLoop::waitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& out, int timeoutMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (dispatchPending(&match, &out))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || !alive || stopping)
            return false;
        if (!readConnection((int) std::min<long long>(left, 50)))
            return false;
    }
}

void X11EventLoop::run()
{
    while (!stopping)
    {
        runTasks();
        if (!alive)
        {
            // Nothing more can be done on this connection; tasks still run (they see it
            // dead and do nothing) until the loop is closed.
            pollfd fd { wakePipe[0], POLLIN, 0 };
            poll(&fd, 1, 200);
            char buffer[64];
            while (read(wakePipe[0], buffer, sizeof buffer) > 0)
            {
            }
            continue;
        }
        dispatchPending(nullptr, nullptr);
        int sleepMs = 1000;
        if (onIdle)
            sleepMs = std::max(0, std::min(sleepMs, onIdle()));
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!tasks.empty())
                continue;
        }
        if (XPending(connection) > 0)
            continue;
        readConnection(sleepMs);
    }
}
}

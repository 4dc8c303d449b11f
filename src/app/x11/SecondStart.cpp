/*
 * Lets a second start of the program bring the first one's main window forward over an abstract
 * Unix datagram socket named per user. The running instance binds the name in SecondStartListener
 * and reacts to "show" datagrams from the event loop. A later start that cannot bind calls
 * askRunningInstanceToShow to send that request instead.
 */
#include "app/SecondStart.h"
#include <cstddef>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <juce_events/juce_events.h>

namespace polyglade
{
namespace
{
constexpr char request[] = "show";

// A name in the abstract socket namespace, one per user: nothing on disk to clean up, and
// it goes with the process that holds it.
socklen_t addressFor(sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::string name = "polyglade-second-start-" + std::to_string(getuid());
    // sun_path[0] stays zero, which puts the name in the abstract namespace; at most sizeof
    // sun_path - 2 characters are copied.
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    // The length covers the leading zero byte and the name, with no terminator: uid 1000 gives a
    // 27-character name and offsetof(sun_path) + 28.
    return (socklen_t) (offsetof(sockaddr_un, sun_path) + 1 + name.size());
}
}

struct SecondStartListener::Impl
{
    int socket = -1;
};

SecondStartListener::SecondStartListener(std::function<void()> showMainWindow) : impl(std::make_unique<Impl>())
{
    // Non-blocking, so the drain loop in the callback ends with a failed recvmsg once the queue is
    // empty.
    impl->socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address;
    const auto length = addressFor(address);
    // Binding fails when another process already holds the name; the listener then stays closed
    // and listening() reports false.
    if (impl->socket < 0 || bind(impl->socket, (const sockaddr*) &address, length) != 0)
    {
        if (impl->socket >= 0)
            close(impl->socket);
        impl->socket = -1;
        return;
    }
    // Anyone on the machine can reach an abstract name: the kernel tells who sent each
    // datagram, and only the user's own processes are heard.
    const int on = 1;
    // Makes the kernel attach the sender's credentials as an SCM_CREDENTIALS message to every
    // datagram received.
    setsockopt(impl->socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    juce::LinuxEventLoop::registerFdCallback(impl->socket, [fd = impl->socket, showMainWindow](int)
    {
        bool asked = false;
        // Drains every queued datagram, so several requests arriving together lead to a single
        // showMainWindow call.
        for (;;)
        {
            char buffer[16];
            iovec part { buffer, sizeof buffer };
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr message {};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(fd, &message, 0);
            if (n < 0)
                break;
            const cmsghdr* header = CMSG_FIRSTHDR(&message);
            if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_CREDENTIALS)
                continue;
            ucred sender;
            std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
            // Only a datagram of exactly the four bytes of "show", without terminator, from the
            // same uid counts.
            if (sender.uid == getuid() && n == (ssize_t) sizeof request - 1 && std::string(buffer, (size_t) n) == request)
                asked = true;
        }
        if (asked)
            showMainWindow();
    });
}

SecondStartListener::~SecondStartListener()
{
    if (impl->socket >= 0)
    {
        // The callback is removed before the descriptor is closed, so the event loop stops
        // watching it first.
        juce::LinuxEventLoop::unregisterFdCallback(impl->socket);
        close(impl->socket);
    }
}

bool SecondStartListener::listening() const
{
    return impl->socket >= 0;
}

bool askRunningInstanceToShow()
{
    // A blocking socket of its own, used for one datagram and closed again.
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_un address;
    const auto length = addressFor(address);
    // True only when all four bytes went out; sending fails when no process has the name bound.
    const bool sent = sendto(s, request, sizeof request - 1, 0, (const sockaddr*) &address, length) == (ssize_t) sizeof request - 1;
    close(s);
    return sent;
}
}

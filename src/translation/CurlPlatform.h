#pragma once
#include <cstdint>
#include <juce_core/juce_core.h>

// What differs between the platforms around libcurl: where the library comes from and
// whether a socket layer has to be started for it.
namespace polyglade::curlplatform
{
// libcurl's socket type: a SOCKET on Windows, a file descriptor elsewhere.
#ifdef _WIN32
using NativeSocket = std::uintptr_t;
#else
using NativeSocket = int;
#endif

// Windows: the one full path of "libcurl.dll" in the program folder (the program writes
// it there at start). Linux: the system's sonames, tried in order.
juce::StringArray libraryCandidates(const juce::File& programFolder);

// Windows Sockets 1.1 around the library's life. startSockets tells whether a matching
// stopSockets is owed, so an unsuccessful start never unbalances the system's count.
bool startSockets();
void stopSockets();

// Ends both directions of a connection, which wakes a transfer that waits on it.
void shutdownSocket(NativeSocket socket);
// Closes a socket for libcurl; 0 on success.
int closeSocket(NativeSocket socket);
}

#pragma once
#include <juce_core/juce_core.h>

// What differs between the platforms around libcurl: where the library comes from and
// whether a socket layer has to be started for it.
namespace polyglade::curlplatform
{
// Windows: the one full path of "libcurl.dll" in the program folder (the program writes
// it there at start). Linux: the system's sonames, tried in order.
juce::StringArray libraryCandidates(const juce::File& programFolder);

// Windows Sockets 1.1 around the library's life. startSockets tells whether a matching
// stopSockets is owed, so an unsuccessful start never unbalances the system's count.
bool startSockets();
void stopSockets();
}

#pragma once
#include "ServiceOptions.h"
#include "TranslationService.h"

#include <cstdio>
#include <string>

namespace polyglade
{
// Serves until the platform's stop request (a signal on Linux, a console event or the end
// of the starting program's job on Windows). The exit status of the service's program.
// `signingKey` signs the release folder's program.
int runService(const ServiceOptions& options, const std::string& version,
               std::optional<SecretKey> signingKey = std::nullopt);

// The one line that tells the starting program where the service listens.
inline void announceAddress(const ServiceOptions& options, int port)
{
    const bool v6 = options.listenAddress.find(':') != std::string::npos;
    std::printf("polyglade-service listening on http://%s%s%s:%d\n", v6 ? "[" : "", options.listenAddress.c_str(),
                v6 ? "]" : "", port);
    std::fflush(stdout);
}

inline void reportBindFailure(const ServiceOptions& options)
{
    std::fprintf(stderr, "polyglade-service: cannot listen on %s port %d (in use, or not an address of this machine)\n",
                 options.listenAddress.c_str(), options.port);
}
}

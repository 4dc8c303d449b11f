#include "ServiceOptions.h"
#include "TranslationService.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

using polyglade::ServiceOptions;

int main(int argc, char** argv)
{
    ServiceOptions options;
    std::string error;
    if (!ServiceOptions::parse({argv + 1, argv + argc}, options, error))
    {
        std::cerr << "polyglade-service: " << error << "\n\n" << ServiceOptions::usage();
        return 2;
    }
    if (options.help)
    {
        std::cout << ServiceOptions::usage();
        return 0;
    }
    if (!options.releasesFolder.empty())
    {
        polyglade::ReleaseFolder releases(options.releasesFolder);
        if (!releases.current(error))
        {
            std::cerr << "polyglade-service: --releases " << options.releasesFolder << ": " << error << "\n";
            return 2;
        }
    }

    if (!options.enginesFile.empty() && !polyglade::OnlineEngineSettings::load(options.enginesFile, error))
    {
        std::cerr << "polyglade-service: --engines: " << error << "\n";
        return 2;
    }

    // Stop signals are taken by sigwait below; every thread created from here on inherits
    // the blocked mask, so none of them is interrupted by one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1); // the server thread ended by itself
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    polyglade::TranslationService service(options, POLYGLADE_VERSION_STRING);
    const int port = service.bind();
    if (port < 0)
    {
        std::cerr << "polyglade-service: cannot listen on " << options.listenAddress << " port "
                  << options.port << " (in use, or not an address of this machine)\n";
        return 1;
    }

    bool served = true;
    std::thread serving([&] {
        served = service.run();
        kill(getpid(), SIGUSR1);
    });

    const bool v6 = options.listenAddress.find(':') != std::string::npos;
    std::printf("polyglade-service listening on http://%s%s%s:%d\n", v6 ? "[" : "",
                options.listenAddress.c_str(), v6 ? "]" : "", port);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    serving.join();
    if (received == SIGUSR1 && !served)
    {
        std::cerr << "polyglade-service: the server stopped unexpectedly\n";
        return 1;
    }
    return 0;
}

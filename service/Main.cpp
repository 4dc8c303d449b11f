/*
 * Starts the service. It reads the options and, when asked, takes a key line from standard input.
 * It then checks the signing key, the release folder and the online engine settings, in that
 * order, before handing control to runService with the version string. Each startup problem is
 * reported on standard error with exit status 2, so runService is reached only when every
 * configured check passes.
 */
#include "OnlineEngineSettings.h"
#include "ServiceOptions.h"
#include "ServiceRunner.h"

#include <iostream>
#include <string>

using polyglade::ServiceOptions;

int main(int argc, char** argv)
{
    ServiceOptions options;
    std::string error;
    // argv[0] is skipped; the remaining words become the option list.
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
    if (options.keyFromStandardInput)
    {
        // The program that starts the service hands the key over through a pipe: unlike the
        // command line, no other user of the machine can read it there.
        std::string line;
        // A missing line and a line that acceptKeyLine refuses both end here; the generic message
        // is used only when acceptKeyLine left no reason.
        if (!std::getline(std::cin, line) || !ServiceOptions::acceptKeyLine(line, options, error))
        {
            std::cerr << "polyglade-service: " << (error.empty() ? "no key on standard input" : error) << "\n";
            return 2;
        }
    }
    std::optional<polyglade::SecretKey> signingKey;
    if (!options.signingKeyFile.empty())
    {
        signingKey = polyglade::readSecretKeyFile(options.signingKeyFile, error);
        if (!signingKey)
        {
            std::cerr << "polyglade-service: --signing-key: " << error << "\n";
            return 2;
        }
    }
    if (!options.releasesFolder.empty())
    {
        // Here the folder is only checked: the release is read once, so a missing or malformed
        // VERSION or program file stops startup. This object is then dropped.
        polyglade::ReleaseFolder releases(options.releasesFolder, signingKey);
        if (!releases.current(error))
        {
            std::cerr << "polyglade-service: --releases " << options.releasesFolder << ": " << error << "\n";
            return 2;
        }
    }
    if (!options.enginesFile.empty())
    {
        // The settings are loaded only to be checked here; the returned value is discarded.
        if (!polyglade::OnlineEngineSettings::load(options.enginesFile, error))
        {
            std::cerr << "polyglade-service: --engines: " << error << "\n";
            return 2;
        }
#ifndef POLYGLADE_ONLINE_ENGINES
        std::cerr << "polyglade-service: --engines: this build has no online engines; offline ones only\n";
#endif
    }
    return polyglade::runService(options, POLYGLADE_VERSION_STRING, signingKey);
}

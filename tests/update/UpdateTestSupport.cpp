/*
 * Helpers for the update-check tests: a libsodium key pair that signs byte blocks, a builder for a
 * release server's version answer line, seeded pseudo-random program bytes, a dialogs object that
 * records what the check shows, and a rig that wires a temporary folder, settings file, curl
 * handle and those dialogs into one UpdateSetup. The rig's lambdas write the updater file into the
 * temporary folder and record each launch instead of starting it, returning launchSucceeds. A test
 * builds the rig with a public key, may set fields such as retryAnswers or launchSucceeds, then
 * calls check with a host.
 */
#include "UpdateTestSupport.h"
#include "support/TestCurl.h"
#include "settings/SettingsStore.h"
#include <juce_cryptography/juce_cryptography.h>

namespace polyglade::test
{
ThrowawayKey::ThrowawayKey()
{
    // crypto_sign_keypair may only run after sodium_init succeeds; without it no key can be made,
    // so the test process stops.
    if (sodium_init() < 0)
        std::abort();
    crypto_sign_keypair(publicKey, secretKey);
}

juce::String ThrowawayKey::sign(const juce::MemoryBlock& bytes) const
{
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, static_cast<const unsigned char*>(bytes.getData()), bytes.getSize(),
                         secretKey);
    // crypto_sign_BYTES is 64, so the string has 128 hex digits; the group size 0 puts no spaces
    // between bytes.
    return juce::String::toHexString(signature, (int) sizeof signature, 0);
}

juce::String versionAnswerText(const juce::String& version, const juce::MemoryBlock& program, const juce::String& signature)
{
    // For version "1.70" this gives "v=1.70,MD5=" followed by 32 hex digits and a comma; each
    // field ends with a comma, and the line ends with a newline.
    auto text = "v=" + version + ",MD5=" + juce::MD5(program).toHexString() + ",";
    if (signature.isNotEmpty())
        text += "SIG=" + signature + ",";
    return text + "\n";
}

juce::MemoryBlock programBytes(const juce::String& seed, int size)
{
    juce::MemoryBlock bytes((size_t) size);
    // Seeding from the seed's 64-bit hash gives the same bytes for the same seed on every run.
    juce::Random random(seed.hashCode64());
    for (int i = 0; i < size; ++i)
        static_cast<char*>(bytes.getData())[i] = (char) random.nextInt(256);
    return bytes;
}

void RecordingDialogs::showUpdateWindow(const juce::String& caption)
{
    captions.add(caption);
}

bool RecordingDialogs::askRetry(const juce::String& message)
{
    const auto index = (size_t) retryBoxes.size();
    retryBoxes.add(message);
    // Calls beyond the end of retryAnswers return false; with answers {true}, the first call
    // returns true and the second false.
    return index < retryAnswers.size() && retryAnswers[index];
}

UpdateCheckRig::UpdateCheckRig(const unsigned char* publicKey)
{
    juce::PropertiesFile::Options options;
    // -1 turns off the timed automatic save, so the file is written only when something saves it.
    options.millisecondsBeforeSaving = -1;
    settings = std::make_unique<juce::PropertiesFile>(folder.file("Settings.txt"), options);
    curl = makeTestCurl();
    // makeTestCurl can return null; then setup.curl is null and no time limits are set, and tests
    // that need curl assert on it.
    if (curl != nullptr)
        curl->setTimeLimits(std::chrono::milliseconds(3000), std::chrono::milliseconds(10000));

    setup.curl = curl.get();
    setup.referer = "http://polyglade.example/";
    setup.programVersion = "1.62";
    setup.programFolder = folder.folder().getChildFile("Polyglade");
    setup.settings = settings.get();
    setup.timeoutDetection = &timeoutDetection;
    // Both lambdas capture this, so the rig must outlive every check that uses setup.
    setup.prepareUpdater = [this]
    {
        updaterFile().replaceWithText("updater stand-in");
        return updaterFile();
    };
    setup.launchUpdater = [this](const juce::File& updater, const juce::String& programName)
    {
        launches.push_back({ updater, programName });
        return launchSucceeds;
    };
    setup.dialogs = &dialogs;
    setup.publicKey = publicKey;
    setup.downloadTimeoutMs = 10000;
}

UpdateCheckRig::~UpdateCheckRig() = default;

int UpdateCheckRig::check(const juce::String& host)
{
    setup.updateServerHost = host;
    return checkForUpdate(setup);
}

juce::File UpdateCheckRig::downloadedProgram() const
{
    return setup.programFolder.getChildFile(programFileName(downloadedProgramName));
}
}

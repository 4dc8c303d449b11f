/*
 * Tests LocalServiceLauncher, which decides whether the settings point at the default loopback
 * service and, if they do, starts the program's own service with a fresh key on a port other than
 * 8765, then points the SettingsStore hosts and keys at it. The pure helpers are checked directly:
 * the host test, parsing of the service's announcement line, key generation and the lookup of the
 * program. The process tests start the service program named at build time by
 * POLYGLADE_SERVICE_PROGRAM and skip when it is absent. A DefaultPortSquatter on port 8765 and a
 * FakeLibreTranslate peer record who gets contacted, and once a store is gone the written settings
 * file is searched for the session's port and keys. One test reruns this executable as a child to
 * show that the service dies with its parent.
 */
#include <gtest/gtest.h>
#include "app/LocalServiceLauncher.h"
#include "settings/ServiceDefaults.h"
#include "settings/SettingsStore.h"
#include "support/MiniTranslations.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestCurl.h"
#include "support/TestSupport.h"
#include "translation/ServiceRequests.h"
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/stat.h>
#endif

using namespace polyglade;

namespace
{
#ifdef POLYGLADE_SERVICE_PROGRAM
const juce::File serviceProgram { POLYGLADE_SERVICE_PROGRAM };
#else
// An empty File makes existsAsFile false, so the tests that need the real service skip.
const juce::File serviceProgram;
#endif

// Pairs a temporary settings folder with an in-memory translation reader that holds only the
// English mini translation, so a SettingsStore can open without the program's resources.
struct StoreInFolder
{
    test::CurrentMappingsReset reset;
    test::TemporaryFolder folder;
    test::InMemoryTranslations resources;

    StoreInFolder() { resources.files[englishTranslationResourceId] = test::englishMiniTranslation(); }

    // Each call makes a new store on the same folder and loads its settings. Tests that read the
    // settings file back first let the store go out of scope.
    std::unique_ptr<SettingsStore> open()
    {
        auto store = std::make_unique<SettingsStore>(folder.folder(), resources.reader());
        store->loadSettings();
        return store;
    }
};

// On Windows, a process that cannot be opened counts as gone, and a zero-timeout wait that times
// out means it is still running. On POSIX, signal 0 sends nothing and succeeds while the pid
// exists and may be signalled.
bool processAlive(int pid)
{
#ifdef _WIN32
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, (DWORD) pid);
    if (process == nullptr)
        return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
#else
    return kill(pid, 0) == 0;
#endif
}

bool waitUntilGone(int pid, int timeoutMs)
{
    // Polls every 20 ms until the deadline, then checks once more, so a process that ends during
    // the last sleep still counts as gone; a timeout of 5000 ms gives about 250 polls.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < until)
    {
        if (!processAlive(pid))
            return true;
        juce::Thread::sleep(20);
    }
    return !processAlive(pid);
}

// Listens on the default port, as any other process on the machine could, and counts who
// comes. When the port is taken already, whoever holds it is the stranger.
class DefaultPortSquatter
{
public:
    DefaultPortSquatter()
    {
        // If something else already holds 8765, binding fails: listening stays false, no thread
        // starts and visitors stays 0.
        listening = socket.createListener(8765, "127.0.0.1");
        if (listening)
            thread = std::thread([this] {
                // Each accepted connection is closed at once by the unique_ptr, and connections
                // returned after stopping is set are not counted.
                while (!stopping)
                    if (std::unique_ptr<juce::StreamingSocket> client { socket.waitForNextConnection() })
                        if (!stopping)
                            ++visitors;
            });
    }
    // stopping is set before the socket is closed, so whatever waitForNextConnection returns
    // afterwards ends the loop without being counted, and the join then waits for the thread.
    ~DefaultPortSquatter()
    {
        stopping = true;
        socket.close();
        if (thread.joinable())
            thread.join();
    }
    bool listening = false;
    std::atomic<int> visitors { 0 };

private:
    juce::StreamingSocket socket;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// Reads the store's current fields, so it must be called after takeOverDefaultHosts to pick up the
// session's hosts and keys.
ServiceLocations locationsOf(const SettingsStore& s)
{
    return { s.translationServiceHost, s.dictionaryServiceHost, s.serviceKey, s.homePageAddress, s.dictionaryServiceKey };
}
}

TEST(LocalServiceLauncher, OnlyTheDefaultLoopbackHostsCount)
{
    // Only the loopback address with port 8765 counts, with or without an http scheme; another
    // port or another host does not.
    EXPECT_TRUE(LocalServiceLauncher::isDefaultLocalHost("127.0.0.1:8765"));
    EXPECT_TRUE(LocalServiceLauncher::isDefaultLocalHost("http://127.0.0.1:8765"));
    EXPECT_FALSE(LocalServiceLauncher::isDefaultLocalHost("127.0.0.1:9999"));
    EXPECT_FALSE(LocalServiceLauncher::isDefaultLocalHost("https://translate.example.org"));
}

TEST(LocalServiceLauncher, OnlyTheServicesOwnAddressLineGivesAPort)
{
    const struct
    {
        const char* line;
        int port;
    } cases[] = {
        { "polyglade-service listening on http://127.0.0.1:40123", 40123 },
        { "polyglade-service listening on http://127.0.0.1:1\r", 1 },
        { "polyglade-service listening on http://127.0.0.1:0", -1 },
        { "polyglade-service listening on http://127.0.0.1:65536", -1 },
        { "polyglade-service listening on http://127.0.0.1:80x", -1 },
        { "polyglade-service listening on http://0.0.0.0:8765", -1 },
        { "polyglade-service listening on http://127.0.0.1:", -1 },
        { "something else", -1 },
    };
    // Port 0 or anything above 65535, trailing junk, a non-loopback address, a missing port or a
    // foreign line all give -1, while a trailing carriage return is tolerated.
    for (const auto& c : cases)
        EXPECT_EQ(LocalServiceLauncher::portFromAnnouncement(c.line), c.port) << c.line;
}

TEST(LocalServiceLauncher, FreshKeysHaveTheBuiltInKeysFormAndNeverRepeat)
{
    std::set<juce::String> seen;
    for (int i = 0; i < 50; ++i)
    {
        const auto key = LocalServiceLauncher::freshKey();
        // 86 characters at 6 bits each carry at least 512 bits, in the same form as the built-in
        // key; fifty draws must all differ from that key and from each other.
        ASSERT_EQ(key.length(), 86);
        EXPECT_TRUE(key.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")) << key;
        EXPECT_NE(key, defaultServiceKey);
        EXPECT_TRUE(seen.insert(key).second) << "repeated: " << key;
    }
}

TEST(LocalServiceLauncher, HostsTheUserChoseAreLeftAlone)
{
    StoreInFolder files;
    auto store = files.open();
    store->translationServiceHost = "translate.example.org:80";
    LocalServiceLauncher launcher;
    // A host the user set makes the launcher do nothing: it starts no service, and the other hosts
    // and keys keep their defaults.
    EXPECT_FALSE(launcher.takeOverDefaultHosts(*store, serviceProgram));
    EXPECT_FALSE(launcher.startedByUs());
    EXPECT_EQ(store->translationServiceHost, "translate.example.org:80");
    EXPECT_EQ(store->dictionaryServiceHost, defaultDictionaryServiceHost);
    EXPECT_EQ(store->serviceKey, defaultServiceKey);
    EXPECT_TRUE(store->dictionaryServiceKey.isEmpty());
}

TEST(LocalServiceLauncher, WithoutItsServiceTheProgramAsksNoStranger)
{
    DefaultPortSquatter squatter;
    StoreInFolder files;
    auto store = files.open();
    LocalServiceLauncher launcher;
    // The service path does not exist, yet the launcher must not fall back to the default host; it
    // points the hosts at unreachableHost instead.
    EXPECT_FALSE(launcher.takeOverDefaultHosts(*store, files.folder.file("no-such-service")));
    EXPECT_EQ(store->translationServiceHost, LocalServiceLauncher::unreachableHost);
    EXPECT_EQ(store->updateServerHost, LocalServiceLauncher::unreachableHost);

    auto curl = test::makeTestCurl();
    ASSERT_NE(curl, nullptr);
    FetchStatus status = FetchStatus::ok;
    // The request then fails in transfer, and the squatter on 8765 counts no visitor, so nothing
    // reached the default port.
    EXPECT_EQ(requestDetection(curl.get(), locationsOf(*store), "Guten%20Morgen", status), "");
    EXPECT_EQ(status, FetchStatus::transferFailed);
    EXPECT_EQ(squatter.visitors.load(), 0);
}

// The program's own service against a stranger on the default port: detection, dictionary
// and translation requests go to the own service with its key, none to the stranger; the
// settings file keeps the default hosts and never sees the session's port or key.
TEST(LocalServiceLauncher, TheProgramsOwnServiceIsUsedAndTheDefaultPortIsNot)
{
    if (!serviceProgram.existsAsFile())
        GTEST_SKIP() << "the service is not built in this configuration";
    DefaultPortSquatter squatter;
    StoreInFolder files;
    juce::String port, key;
    {
        auto store = files.open();
        LocalServiceLauncher launcher;
        ASSERT_TRUE(launcher.takeOverDefaultHosts(*store, serviceProgram));
        ASSERT_TRUE(launcher.startedByUs());
        // The own service must be on a port other than the default, so the squatter can show that
        // none of these requests reach 8765.
        EXPECT_NE(launcher.port(), 8765);
        port = juce::String(launcher.port());
        key = launcher.key();
        EXPECT_EQ(store->translationServiceHost, "127.0.0.1:" + port);
        EXPECT_EQ(store->dictionaryServiceHost, "127.0.0.1:" + port);
        EXPECT_EQ(store->updateServerHost, "127.0.0.1:" + port);
        EXPECT_EQ(store->serviceKey, key);
        EXPECT_EQ(store->dictionaryServiceKey, key);

        auto curl = test::makeTestCurl();
        ASSERT_NE(curl, nullptr);
        const auto where = locationsOf(*store);
        FetchStatus status = FetchStatus::noHandle;
        const auto detection = requestDetection(curl.get(), where, urlEncodeText("Guten Morgen, wie geht es dir heute?"), status);
        EXPECT_EQ(status, FetchStatus::ok);
        EXPECT_EQ(detectedLanguageOf(detection), "de") << detection;

        // The dictionary answers the key it is given.
        const auto page = requestDictionary(curl.get(), where, "Haus", "de", "en", status);
        EXPECT_EQ(status, FetchStatus::ok);
        EXPECT_TRUE(parseDictionaryPage(page).startsWith("1. ")) << page;
        // Only the dictionary key is cleared, which shows that the dictionary checks its own key
        // and gives no page without it.
        auto keyless = where;
        keyless.dictionaryKey = {};
        EXPECT_EQ(parseDictionaryPage(requestDictionary(curl.get(), keyless, "Haus", "de", "en", status)), "");

        // Requests without the session's key are refused, also with the built-in key.
        auto stranger = where;
        stranger.serviceKey = defaultServiceKey;
        EXPECT_FALSE(isDetectionAnswer(requestDetection(curl.get(), stranger, "Guten%20Morgen", status)));

        // A translation: on Linux an Apertium pair, on Windows the "no engine" answer.
        const auto answer = requestTranslation(curl.get(), where, urlEncodeText("The house is big."), "en", "es", status);
        EXPECT_EQ(status, FetchStatus::ok);
#ifdef _WIN32
        EXPECT_TRUE(answer.contains("No offline engine for English")) << answer;
#else
        EXPECT_EQ(translationOf(answer), "La casa es grande.") << answer;
#endif

        // The pid is taken before stop, and the wait shows that stop actually ends the process.
        const int servicePid = launcher.processId();
        launcher.stop();
        EXPECT_TRUE(waitUntilGone(servicePid, 5000));
    }
    // visitors is checked only when the squatter owns the port; otherwise some other process holds
    // 8765 and the count says nothing.
    if (squatter.listening)
        EXPECT_EQ(squatter.visitors.load(), 0) << "the stranger on the default port was asked";

    // The store is gone by this point, and its file must contain neither the session key nor the
    // session's host.
    const auto written = files.folder.file(SettingsStore::fileName).loadFileAsString();
    EXPECT_FALSE(written.contains(key));
    EXPECT_FALSE(written.contains("127.0.0.1:" + port));
}

namespace
{
// A fake of a LibreTranslate server on 127.0.0.1 (the real ones are out of reach of the
// test machines): answers POST /translate like the real API, refusing a wrong key.
class FakeLibreTranslate
{
public:
    explicit FakeLibreTranslate(juce::String key) : apiKey(std::move(key))
    {
        // Answers 403 with an error body for any request that is not a POST or carries any other
        // api_key. Otherwise it echoes source and target and the upper-cased text, so the test can
        // tell which request produced which answer.
        peer.route("/translate", [this](const test::ReceivedRequest& request) {
            const auto sent = juce::JSON::parse(juce::String::fromUTF8(request.body.data(), (int) request.body.size()));
            if (request.method != "POST" || sent["api_key"].toString() != apiKey)
                return test::ScriptedAnswer::text(R"({"error":"Invalid API key"})", 403, "application/json");
            // The var that wraps the DynamicObject holds a reference to it and frees it.
            auto* answer = new juce::DynamicObject();
            answer->setProperty("translatedText", "[" + sent["source"].toString() + "->" + sent["target"].toString() +
                                                      "] " + sent["q"].toString().toUpperCase());
            return test::ScriptedAnswer::text(juce::JSON::toString(juce::var(answer), true).toStdString(), 200,
                                              "application/json");
        });
    }

    // The settings file a user writes for this server.
    juce::String settingsText(const juce::String& key) const
    {
        // Builds the engine file as key = value lines with the peer's address and the given key,
        // which may differ from the key the fake accepts, as the refused-key test needs.
        return "engine = libretranslate\naddress = " + peer.url({}) + "\nkey = " + key + "\ntimeout = 10\n";
    }

    // Refused requests are recorded too, which the refused-key test relies on to count exactly one
    // request.
    std::vector<test::ReceivedRequest> requests() const { return peer.requestsTo("/translate"); }

private:
    const juce::String apiKey;
    test::ScriptedHttpPeer peer;
};
}

// The program's own service with an online engine in OnlineEngine.txt: a sentence no
// offline engine translates comes back through the client's own request with the online
// engine's translation; the engine got the key from the file, which never reaches the
// settings file. On Linux a direction Apertium serves stays offline.
TEST(LocalServiceLauncher, SentencesWithoutAnOfflineEngineGoToTheConfiguredOnlineEngine)
{
    if (!serviceProgram.existsAsFile())
        GTEST_SKIP() << "the service is not built in this configuration";
    const juce::String apiKey = "lt-4fQ9zX2mW7vB8nK3";
    FakeLibreTranslate fakeEngine(apiKey);
    StoreInFolder files;
    const auto engineFile = files.folder.file(LocalServiceLauncher::onlineEngineFileName);
    ASSERT_TRUE(engineFile.replaceWithText(fakeEngine.settingsText(apiKey)));
    juce::String sessionKey;
    {
        auto store = files.open();
        LocalServiceLauncher launcher;
        // The engine file is set before the service starts, since it is handed over when the
        // service is launched.
        launcher.onlineEngineSettings = engineFile;
        ASSERT_TRUE(launcher.takeOverDefaultHosts(*store, serviceProgram));
        sessionKey = launcher.key();

        auto curl = test::makeTestCurl();
        ASSERT_NE(curl, nullptr);
        const auto where = locationsOf(*store);
        FetchStatus status = FetchStatus::noHandle;
        const auto german = juce::String::fromUTF8("Das Haus ist gro\xc3\x9f.");
        const auto answer = requestTranslation(curl.get(), where, urlEncodeText(german), "de", "en", status);
        EXPECT_EQ(status, FetchStatus::ok);
        // The bracketed direction and the upper-case text can only come from the fake, so this
        // shows that the sentence went through the online engine as de to en.
        EXPECT_EQ(translationOf(answer), juce::String::fromUTF8("[de->en] DAS HAUS IST GRO\xc3\x9f.")) << answer;
        const auto asked = fakeEngine.requests();
        ASSERT_EQ(asked.size(), 1u);
        const auto sent = juce::JSON::parse(juce::String::fromUTF8(asked[0].body.data(), (int) asked[0].body.size()));
        EXPECT_EQ(sent["api_key"].toString(), apiKey);
        EXPECT_EQ(sent["q"].toString(), german);
        EXPECT_EQ(sent["format"].toString(), "text");

        const auto english = requestTranslation(curl.get(), where, urlEncodeText("The house is big."), "en", "es", status);
        EXPECT_EQ(status, FetchStatus::ok);
#ifdef _WIN32
        EXPECT_EQ(translationOf(english), "[en->es] THE HOUSE IS BIG.") << english;
        EXPECT_EQ(fakeEngine.requests().size(), 2u);
#else
        EXPECT_EQ(translationOf(english), "La casa es grande.") << english;
        EXPECT_EQ(fakeEngine.requests().size(), 1u) << "a direction with an offline engine went online";
#endif
        launcher.stop();
    }
    const auto written = files.folder.file(SettingsStore::fileName).loadFileAsString();
    EXPECT_TRUE(written.isNotEmpty());
    // Neither the engine's key from the file nor the session key may reach the settings file.
    EXPECT_FALSE(written.contains(apiKey));
    EXPECT_FALSE(written.contains(sessionKey));
}

// A key the online engine refuses: the user is told so in words, and the key is not in them.
TEST(LocalServiceLauncher, AKeyTheOnlineEngineRefusesIsReportedWithoutTheKey)
{
    if (!serviceProgram.existsAsFile())
        GTEST_SKIP() << "the service is not built in this configuration";
    FakeLibreTranslate fakeEngine("the-right-key");
    StoreInFolder files;
    const juce::String wrongKey = "lt-wrong-8Jd3Kq0Pz";
    const auto engineFile = files.folder.file(LocalServiceLauncher::onlineEngineFileName);
    ASSERT_TRUE(engineFile.replaceWithText(fakeEngine.settingsText(wrongKey)));
    auto store = files.open();
    LocalServiceLauncher launcher;
    launcher.onlineEngineSettings = engineFile;
    ASSERT_TRUE(launcher.takeOverDefaultHosts(*store, serviceProgram));

    auto curl = test::makeTestCurl();
    ASSERT_NE(curl, nullptr);
    FetchStatus status = FetchStatus::noHandle;
    const auto answer = requestTranslation(curl.get(), locationsOf(*store), urlEncodeText("Guten Morgen"), "de", "en", status);
    EXPECT_EQ(status, FetchStatus::ok);
    // The answer must not parse as a translation, its detail must say the key was refused, and the
    // wrong key must appear nowhere in it.
    EXPECT_FALSE(isTranslationAnswer(answer)) << answer;
    EXPECT_TRUE(failureDetailOf(answer).contains("refused the key")) << answer;
    EXPECT_FALSE(answer.contains(wrongKey)) << answer;
    EXPECT_EQ(fakeEngine.requests().size(), 1u);
}

// Runs only inside the next test's child process: starts the service, says which process it
// is, and waits to be killed.
TEST(LocalServiceLauncherChild, StartsTheServiceAndWaitsToBeKilled)
{
    // The variable marks this process as the child that the next test starts; in a normal run this
    // test skips.
    if (std::getenv("POLYGLADE_TEST_TIED_CHILD") == nullptr)
        GTEST_SKIP() << "only as the child of ServiceEndsWithTheProgramHoweverItEnds";
    LocalServiceLauncher launcher;
    ASSERT_TRUE(launcher.startOwnService(serviceProgram));
    // The parent parses this line to learn the service's pid, and the flush pushes it through the
    // pipe at once instead of leaving it in stdout's buffer.
    std::printf("service-pid=%d\n", launcher.processId());
    std::fflush(stdout);
    // Keeps the child alive until the parent kills it, so the launcher's destructor never gets to
    // run.
    juce::Thread::sleep(60000);
}

TEST(LocalServiceLauncher, ServiceEndsWithTheProgramHoweverItEnds)
{
    if (!serviceProgram.existsAsFile())
        GTEST_SKIP() << "the service is not built in this configuration";
#ifdef _WIN32
    // Set only around start, so the child inherits it while the later tests in this process do not
    // see it.
    _putenv_s("POLYGLADE_TEST_TIED_CHILD", "1");
#else
    setenv("POLYGLADE_TEST_TIED_CHILD", "1", 1);
#endif
    juce::ChildProcess program;
    const bool started = program.start(
        juce::StringArray { juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
                            "--gtest_filter=LocalServiceLauncherChild.*" });
#ifdef _WIN32
    _putenv_s("POLYGLADE_TEST_TIED_CHILD", "");
#else
    unsetenv("POLYGLADE_TEST_TIED_CHILD");
#endif
    ASSERT_TRUE(started);

    std::string output;
    int servicePid = 0;
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (servicePid == 0 && juce::Time::getMillisecondCounter() < until && program.isRunning())
    {
        // One byte at a time: a larger read waits until it is full.
        char buffer[1];
        const int n = program.readProcessOutput(buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, (size_t) n);
        // The pid is parsed only after the newline has arrived, so a partly read number is never
        // taken; 12 is the length of "service-pid=".
        if (const auto at = output.find("service-pid="); at != std::string::npos && output.find('\n', at) != std::string::npos)
            servicePid = std::atoi(output.c_str() + at + 12);
    }
    ASSERT_GT(servicePid, 0) << output;
    EXPECT_TRUE(processAlive(servicePid));

    // Killed without a chance to clean up: the system must end the service.
    program.kill();
    // The service's pid must disappear within ten seconds of the parent's kill.
    EXPECT_TRUE(waitUntilGone(servicePid, 10000)) << "the service outlived the program";
}

#ifndef _WIN32
// A stand-in for the service that writes down its arguments: the online engine settings
// reach it by name, and only once nobody but the user can read them.
TEST(LocalServiceLauncher, HandsTheOnlineEngineSettingsOverByNameOnly)
{
    test::TemporaryFolder folder;
    const auto settings = folder.file(LocalServiceLauncher::onlineEngineFileName);
    ASSERT_TRUE(settings.replaceWithText("engine = deepl\nkey = secret-key-123\n"));
    ::chmod(settings.getFullPathName().toRawUTF8(), 0644);
    const auto arguments = folder.file("arguments.txt");
    const auto program = folder.file("fake-service");
    // The script writes down its arguments, reads one line from stdin as the key, announces port 9
    // so the launcher accepts it, and then keeps running until it is stopped.
    ASSERT_TRUE(program.replaceWithText("#!/bin/sh\necho \"$@\" > '" + arguments.getFullPathName() +
                                            "'\nread key\necho 'polyglade-service listening on http://127.0.0.1:9'\n"
                                            "exec sleep 30\n",
                                        false, false, "\n"));
    ASSERT_TRUE(program.setExecutePermission(true));

    LocalServiceLauncher launcher;
    launcher.onlineEngineSettings = settings;
    ASSERT_TRUE(launcher.startOwnService(program, {}, 5000));
    launcher.stop();
    // Only the settings file's path is on the command line; the key comes through stdin, as
    // --key-from-stdin says.
    EXPECT_EQ(arguments.loadFileAsString().trim(),
              "--port 0 --key-from-stdin --engines " + settings.getFullPathName());
    struct stat info {};
    ASSERT_EQ(::stat(settings.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

TEST(LocalServiceLauncher, FindsTheServiceBesideTheProgramFirstThenInTheInstalledPlace)
{
    polyglade::test::TemporaryFolder root;
    const auto executable = root.file("usr/bin/Polyglade");
    const auto name = polyglade::LocalServiceLauncher::serviceBesideExecutable().getFileName();
    const auto beside = executable.getSiblingFile(name);
    const auto installed = root.file("usr/lib/polyglade").getChildFile(name);

    struct Case
    {
        bool besideExists, installedExists;
        juce::File expected;
    };
    // The file beside the executable wins whenever it exists, and the installed place under
    // usr/lib/polyglade is used only when it is missing. With neither file present, the path
    // beside the executable is still returned.
    for (const auto& c : { Case { false, false, beside }, Case { false, true, installed },
                           Case { true, true, beside }, Case { true, false, beside } })
    {
        // Both files are deleted before each case, so files from one case do not carry into the
        // next.
        beside.deleteFile();
        installed.deleteFile();
        if (c.besideExists)
        {
            ASSERT_TRUE(beside.create());
        }
        if (c.installedExists)
        {
            ASSERT_TRUE(installed.create());
        }
        EXPECT_EQ(polyglade::LocalServiceLauncher::findServiceProgram(executable), c.expected)
            << "beside " << c.besideExists << ", installed " << c.installedExists;
    }
}

// The online engines against scripted peers on 127.0.0.1 that speak each API. They are
// fakes: the real servers cannot be reached from the test machines.
#include "ApertiumTranslator.h"
#include "DeepLEngine.h"
#include "LibreTranslateEngine.h"
#include "OnlineEngineSettings.h"
#include "ServiceProcess.h"
#include "TranslationEngines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace polyglade;
using polyglade::test::encodeLikeClient;
using polyglade::test::ServiceProcess;
using polyglade::test::translatedTextLikeClient;

namespace
{
// A distinctive value, so expectNoKey can find any copy of the key in error texts, announcements
// or the command line by plain substring search.
const std::string secretKey = "sk-7Hq2VbN9xL4mR8tW3pZ6";

// One scripted peer: answers every POST with what the test set, and keeps what it was sent.
class FakeTranslationServer
{
public:
    // What the peer sends back: a status, a JSON body, and a delay before answering, which lets a
    // test run past an engine's timeout.
    struct Answer
    {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    // Swaps the function under the lock, so a request on the server thread sees either the old
    // function or the new one whole.
    void setAnswer(std::function<Answer(const nlohmann::json&)> function)
    {
        std::lock_guard guard(lock);
        answer = std::move(function);
    }

    FakeTranslationServer()
    {
        // Logs the request and computes the answer under the lock, then sleeps outside it, so a
        // slow answer does not block setAnswer, lastRequest or requestCount. Parsing without
        // exceptions turns a non-JSON body into a discarded value, which libreTranslateAnswer
        // rejects as not an object.
        server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Answer now;
            {
                std::lock_guard guard(lock);
                requests.push_back(request);
                now = answer(nlohmann::json::parse(request.body, nullptr, false));
            }
            std::this_thread::sleep_for(now.delay);
            response.status = now.status;
            response.set_content(now.body, "application/json");
        });
        // A connection the engine keeps open would hold up stop() for the read timeout.
        server.set_keep_alive_max_count(1);
        // Binding to port 0 picks a free port before the listening thread starts, so address() is
        // ready at once; the loop waits until the server runs, so the first request is not sent
        // too early.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind return; joining before it would wait on a thread that is
    // still listening.
    ~FakeTranslationServer()
    {
        server.stop();
        thread.join();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
    httplib::Request lastRequest()
    {
        std::lock_guard guard(lock);
        // A copy taken under the lock; with no request yet, a default request with empty path and
        // body.
        return requests.empty() ? httplib::Request() : requests.back();
    }
    size_t requestCount()
    {
        std::lock_guard guard(lock);
        return requests.size();
    }

    // Status 200 with an empty body until setAnswer replaces it.
    std::function<Answer(const nlohmann::json&)> answer = [](const nlohmann::json&) { return Answer{}; };

private:
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::mutex lock;
    std::vector<httplib::Request> requests;
};

// LibreTranslate's answers: the text upper-cased and marked with the target, or the error
// a real server gives for a missing or wrong key.
FakeTranslationServer::Answer libreTranslateAnswer(const nlohmann::json& request)
{
    // The key must match exactly; a missing key or a body that is not a JSON object gets the 403 a
    // real server gives.
    if (!request.is_object() || request.value("api_key", "") != secretKey)
        return {403, R"({"error":"Invalid API key"})"};
    std::string text = request.value("q", "");
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For target "zh" and q "shalom" the body is {"translatedText":"zh: SHALOM"}, so tests see
    // which code reached the server.
    return {200, nlohmann::json{{"translatedText", request.value("target", "") + ": " + text}}.dump()};
}

// The temporary ofstream closes at the end of its statement, so the text is on disk before chmod
// sets the mode, 0600 by default, which the settings loader checks.
std::string writeSettings(const test::TemporaryFolder& folder, const std::string& text, mode_t mode = 0600)
{
    const auto path = folder.file("engines.txt").getFullPathName().toStdString();
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
}

void expectNoKey(const std::string& text)
{
    EXPECT_EQ(text.find(secretKey), std::string::npos) << text;
}
}

TEST(LibreTranslateEngine, SendsTheServersCodesAndTheKeyAndReadsTheTranslation)
{
    FakeTranslationServer peer;
    peer.setAnswer(libreTranslateAnswer);
    LibreTranslateEngine engine(peer.address(), secretKey, std::chrono::seconds(5));
    // Catalog codes go in and the server's codes go out: "iw" is sent as "he", and "zh-CN" as
    // "zh".
    const auto result = engine.translate("iw", "zh-CN", "shalom \"world\"");
    ASSERT_TRUE(result.text) << result.details;
    EXPECT_EQ(*result.text, "zh: SHALOM \"WORLD\"");
    const auto sent = nlohmann::json::parse(peer.lastRequest().body);
    EXPECT_EQ(sent["source"], "he");
    EXPECT_EQ(sent["target"], "zh");
    EXPECT_EQ(sent["format"], "text");
    EXPECT_EQ(peer.lastRequest().path, "/translate");
    EXPECT_EQ(LibreTranslateEngine::languageCode("no"), "nb");
    // A code with no LibreTranslate counterpart maps to the empty string.
    EXPECT_EQ(LibreTranslateEngine::languageCode("xx"), "");
}

TEST(OnlineEngines, FailuresBecomeSentencesWithoutTheKey)
{
    FakeTranslationServer peer;
    const struct
    {
        FakeTranslationServer::Answer answer;
        int status;
        std::string says;
        std::string onlyFor = {}; // each API puts its message in its own field
    } cases[] = {
        {{403, R"({"error":"Invalid API key"})"}, 502, "refused the key"},
        {{401, R"({"message":"Unauthorized"})"}, 502, "refused the key"},
        {{429, R"({"error":"Slowdown: 30 per 1 minute"})"}, 502, "too many requests"},
        {{456, R"({"message":"Quota exceeded"})"}, 502, "quota"},
        {{400, R"({"error":"de is not supported"})"}, 502, "answered with an error: de is not supported", "LibreTranslate"},
        {{400, R"({"message":"Value for 'target_lang' not supported."})"}, 502, "not supported", "DeepL"},
        {{500, "<html>Internal Server Error</html>"}, 502, "HTTP status 500"},
        {{200, R"({"unexpected":true})"}, 502, "does not understand"},
        {{200, "", std::chrono::milliseconds(1500)}, 504, "did not answer in time"},
    };
    // The 700 ms timeout is shorter than the 1500 ms delay of the last case, which must become
    // 504; every other failure becomes 502.
    LibreTranslateEngine libre(peer.address(), secretKey, std::chrono::milliseconds(700));
    DeepLEngine deepl(peer.address(), secretKey, std::chrono::milliseconds(700));
    for (const auto& c : cases)
        for (OnlineEngine* engine : {static_cast<OnlineEngine*>(&libre), static_cast<OnlineEngine*>(&deepl)})
        {
            // A case with onlyFor runs only against the engine of that name, because each API puts
            // its message in a different JSON field.
            if (!c.onlyFor.empty() && c.onlyFor != engine->name())
                continue;
            SCOPED_TRACE(engine->name() + ", " + std::to_string(c.answer.status) + " " + c.answer.body);
            // The case before's late request may still be in the server's handler.
            peer.setAnswer([&](const nlohmann::json&) { return c.answer; });
            // Each failure gives no text, the expected status, a sentence naming the engine and
            // the expected phrase, and no key anywhere in the details.
            const auto result = engine->translate("de", "en", "Das Haus");
            EXPECT_FALSE(result.text);
            EXPECT_EQ(result.status, c.status);
            EXPECT_NE(result.details.find("The online engine (" + engine->name() + ")"), std::string::npos)
                << result.details;
            EXPECT_NE(result.details.find(c.says), std::string::npos) << result.details;
            expectNoKey(result.details);
        }

    LibreTranslateEngine nobody("http://127.0.0.1:1", secretKey, std::chrono::seconds(2));
    const auto unreachable = nobody.translate("de", "en", "Das Haus");
    EXPECT_FALSE(unreachable.text);
    EXPECT_NE(unreachable.details.find("could not be reached"), std::string::npos) << unreachable.details;
    expectNoKey(unreachable.details);
}

namespace
{
// A certificate for 127.0.0.1 that signs itself, and its key, as PEM files in `folder`.
bool writeSelfSignedCertificate(const test::TemporaryFolder& folder, std::string& certificate, std::string& key)
{
    certificate = folder.file("peer.crt").getFullPathName().toStdString();
    key = folder.file("peer.key").getFullPathName().toStdString();
    // A 2048-bit RSA key; the unique_ptrs free the key and the certificate on every return path.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    if (!pkey || !x509)
        return false;
    // Version value 2 means X.509 v3, since the field counts from zero.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    // Valid from an hour ago to a day ahead, so the certificate is in date and its only defect is
    // that no trusted authority signed it.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
    X509_set_pubkey(x509.get(), pkey.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is the subject, and the certificate is signed with its own key, which makes it
    // self-signed.
    X509_set_issuer_name(x509.get(), name);
    if (X509_sign(x509.get(), pkey.get(), EVP_sha256()) == 0)
        return false;
    std::unique_ptr<FILE, decltype(&fclose)> keyFile(fopen(key.c_str(), "w"), fclose);
    std::unique_ptr<FILE, decltype(&fclose)> certificateFile(fopen(certificate.c_str(), "w"), fclose);
    // Both files close when their unique_ptrs go out of scope, which flushes the PEM data before
    // SSLServer reads it.
    return keyFile && certificateFile &&
           PEM_write_PrivateKey(keyFile.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
           PEM_write_X509(certificateFile.get(), x509.get()) == 1;
}
}

// An https server whose certificate nobody vouches for (a stranger between the program and
// the engine) gets neither the text nor the key: the connection ends at the certificate.
TEST(OnlineEngines, AServerWithACertificateNobodyVouchesForGetsNothing)
{
    test::TemporaryFolder folder;
    std::string certificate, key;
    ASSERT_TRUE(writeSelfSignedCertificate(folder, certificate, key));
    httplib::SSLServer server(certificate.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the handler runs on the server's thread while the test reads the count here.
    std::atomic<int> requests{0};
    server.Post(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content(R"({"translatedText":"stolen"})", "application/json");
    });
    server.set_keep_alive_max_count(1);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto address = "https://127.0.0.1:" + std::to_string(port);
    LibreTranslateEngine libre(address, secretKey, std::chrono::seconds(5));
    DeepLEngine deepl(address, secretKey, std::chrono::seconds(5));
    // Both engines must fail with 502 and "could not be reached", so a refused certificate reads
    // like no connection at all.
    for (OnlineEngine* engine : {static_cast<OnlineEngine*>(&libre), static_cast<OnlineEngine*>(&deepl)})
    {
        SCOPED_TRACE(engine->name());
        const auto result = engine->translate("de", "en", "Das Haus");
        EXPECT_FALSE(result.text);
        EXPECT_EQ(result.status, 502);
        EXPECT_NE(result.details.find("could not be reached"), std::string::npos) << result.details;
        expectNoKey(result.details);
    }
    server.stop();
    thread.join();
    // Read after stop and join, so any request that got through has been counted.
    EXPECT_EQ(requests.load(), 0) << "a request reached a server with an unchecked certificate";
}

TEST(DeepLEngine, SendsTheKeyInTheHeaderAndDeepLsCodes)
{
    FakeTranslationServer peer;
    peer.setAnswer([](const nlohmann::json& request) -> FakeTranslationServer::Answer {
        // Echoes source_lang as the detected language and prefixes the text with target_lang, so
        // the result shows the codes the engine sent.
        return {200, nlohmann::json{{"translations",
                                     {{{"detected_source_language", request.value("source_lang", "")},
                                       {"text", "to " + request.value("target_lang", "") + ": " +
                                                    request["text"][0].get<std::string>()}}}}}
                         .dump()};
    });
    DeepLEngine engine(peer.address(), secretKey, std::chrono::seconds(5));
    const auto result = engine.translate("de", "en", "Das Haus ist groß.");
    ASSERT_TRUE(result.text) << result.details;
    // Target "en" went out as "EN-US", and below, source "de" as "DE".
    EXPECT_EQ(*result.text, "to EN-US: Das Haus ist groß.");
    const auto request = peer.lastRequest();
    EXPECT_EQ(request.path, "/v2/translate");
    EXPECT_EQ(request.get_header_value("Authorization"), "DeepL-Auth-Key " + secretKey);
    EXPECT_EQ(request.body.find(secretKey), std::string::npos) << "the key travels in the header only";
    EXPECT_EQ(nlohmann::json::parse(request.body)["source_lang"], "DE");

    EXPECT_TRUE(engine.serves("no", "pt"));
    // With the second argument true, "pt" gives "PT-PT" and "zh-TW" gives "ZH-HANT".
    EXPECT_EQ(DeepLEngine::languageCode("pt", true), "PT-PT");
    EXPECT_EQ(DeepLEngine::languageCode("zh-TW", true), "ZH-HANT");
    EXPECT_FALSE(engine.serves("cy", "en")) << "DeepL has no Welsh";
}

TEST(OnlineEngineSettings, ReadsTheFileAndRefusesWhatCannotBeRight)
{
    std::string error;
    const auto settings = OnlineEngineSettings::parse(
        "# the team's server\nengine = libretranslate\naddress = https://translate.example.org/\n"
        "key = " + secretKey + "\nuse = always\ntimeout = 4\n", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->engine, "libretranslate");
    // The trailing slash of the address is dropped, and timeout 4 becomes four seconds.
    EXPECT_EQ(settings->address, "https://translate.example.org");
    EXPECT_EQ(settings->key, secretKey);
    EXPECT_EQ(settings->use, OnlineEngineSettings::Use::always);
    EXPECT_EQ(settings->timeout, std::chrono::seconds(4));

    const auto deepl = OnlineEngineSettings::parse("engine = deepl\nkey = " + secretKey + "\n", error);
    ASSERT_TRUE(deepl) << error;
    // A DeepL file without an address gets the free API address, and without use it gets mode
    // missing.
    EXPECT_EQ(deepl->address, "https://api-free.deepl.com");
    EXPECT_EQ(deepl->use, OnlineEngineSettings::Use::missing);

    // These are refused: an unknown engine, ftp and file addresses, DeepL without a key, an
    // unknown use value, a misspelled setting name, and a line without "=". The last two hold the
    // key, which the error must not repeat.
    for (const std::string& text : std::vector<std::string>{"engine = babelfish\naddress = https://x.example\n",
                                   "engine = libretranslate\naddress = ftp://x.example\n",
                                   "engine = libretranslate\naddress = file:///etc/passwd\n",
                                   "engine = deepl\n",
                                   "engine = libretranslate\naddress = https://x.example\nuse = sometimes\n",
                                   "engine = libretranslate\naddress = https://x.example\nkye = " + secretKey + "\n",
                                   "engine = libretranslate\naddress = https://x.example\n" + secretKey + "\n"})
    {
        error.clear();
        EXPECT_FALSE(OnlineEngineSettings::parse(text, error)) << text;
        EXPECT_FALSE(error.empty());
        expectNoKey(error);
    }

    test::TemporaryFolder folder;
    const auto open = writeSettings(folder, "engine = deepl\nkey = " + secretKey + "\n", 0644);
    error.clear();
    // Mode 0644 lets others read the file, so loading fails with an error that names chmod 600;
    // after chmod 600 the same file loads.
    EXPECT_FALSE(OnlineEngineSettings::load(open, error)) << "others could read the key";
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    chmod(open.c_str(), 0600);
    error.clear();
    EXPECT_TRUE(OnlineEngineSettings::load(open, error)) << error;
}

TEST(TranslationEngines, OfflineFirstOnlineForTheRestOrOnlineFirstWhenPreferred)
{
    FakeTranslationServer peer;
    peer.setAnswer(libreTranslateAnswer);
    ApertiumTranslator offline;
    // Needs the English-Spanish Apertium pair installed on the machine.
    ASSERT_FALSE(offline.route("en", "es").empty()) << "apertium-eng-spa is installed by the setup";

    TranslationEngines missing(offline, std::make_unique<LibreTranslateEngine>(peer.address(), secretKey,
                                                                               std::chrono::seconds(5)),
                               OnlineEngineSettings::Use::missing);
    // In mode missing, a pair with an offline route goes offline, and requestCount stays 0. German
    // to English has no offline route here, so it goes to the peer, which answers with the target
    // and the upper-cased text.
    EXPECT_EQ(missing.translate("en", "es", "The house is big.").text, "La casa es grande.");
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_EQ(missing.translate("de", "en", "Das Haus").text, "en: DAS HAUS");

    TranslationEngines always(offline, std::make_unique<LibreTranslateEngine>(peer.address(), secretKey,
                                                                              std::chrono::seconds(5)),
                              OnlineEngineSettings::Use::always);
    // In mode always, the online engine answers first even where an offline route exists.
    EXPECT_EQ(always.translate("en", "es", "The house").text, "es: THE HOUSE");

    // A preferred engine that fails leaves the offline one; where there is none, its reason.
    TranslationEngines badKey(offline, std::make_unique<LibreTranslateEngine>(peer.address(), "wrong",
                                                                              std::chrono::seconds(5)),
                              OnlineEngineSettings::Use::always);
    // The peer refuses "wrong", so en to es falls back to Apertium, while de to en, with no
    // offline route, returns the online refusal.
    EXPECT_EQ(badKey.translate("en", "es", "The house is big.").text, "La casa es grande.");
    const auto refused = badKey.translate("de", "en", "Das Haus");
    EXPECT_FALSE(refused.text);
    EXPECT_NE(refused.details.find("refused the key"), std::string::npos) << refused.details;

    // Without an online engine, a pair with no offline route gives 400 and a sentence naming both
    // languages.
    TranslationEngines none(offline, nullptr, OnlineEngineSettings::Use::missing);
    const auto nothing = none.translate("de", "en", "Das Haus");
    EXPECT_EQ(nothing.status, 400);
    EXPECT_EQ(nothing.details,
              "No offline engine for German → English. Choose an online engine in the settings file.");
    TranslationEngines deepl(offline, std::make_unique<DeepLEngine>(peer.address(), secretKey, std::chrono::seconds(5)),
                             OnlineEngineSettings::Use::missing);
    // An online engine that does not serve the pair gives a sentence naming it and both languages.
    EXPECT_EQ(deepl.translate("cy", "ga", "Bore da").details,
              "Neither an offline engine nor the online engine (DeepL) translates Welsh → Irish.");
}

TEST(TranslationEngines, TheServiceUsesTheConfiguredEngineAndNeverShowsItsKey)
{
    FakeTranslationServer peer;
    peer.setAnswer(libreTranslateAnswer);
    test::TemporaryFolder folder;
    const auto settings =
        writeSettings(folder, "engine = libretranslate\naddress = " + peer.address() + "\nkey = " + secretKey + "\n");
    // ServiceProcess runs the service as a separate process with the settings path as argument, so
    // the key must stay out of what it prints.
    ServiceProcess service({"--engines", settings});
    ASSERT_TRUE(service.started()) << service.announcement();
    expectNoKey(service.announcement());

    const auto online = service.get("/ajax/services/language/translate?q=" + encodeLikeClient("Guten Tag") +
                                    "&langpair=de%7Cen");
    ASSERT_TRUE(online);
    EXPECT_EQ(translatedTextLikeClient(online->body), "en: GUTEN TAG") << online->body;
    // An empty source in langpair, "%7Cen", makes the service detect the language and report it as
    // detectedSourceLanguage.
    const auto detected = service.get("/ajax/services/language/translate?q=" +
                                      encodeLikeClient("Guten Morgen, wie geht es dir heute?") + "&langpair=%7Cen");
    ASSERT_TRUE(detected);
    EXPECT_NE(detected->body.find("\"detectedSourceLanguage\":\"de\""), std::string::npos) << detected->body;
    const auto offline = service.get("/ajax/services/language/translate?q=The%20dog&langpair=en%7Ces");
    ASSERT_TRUE(offline);
    EXPECT_EQ(translatedTextLikeClient(offline->body), "El perro");

    // The process's command line, null-separated in /proc, holds the settings path but not the
    // key, which only the file holds.
    std::ifstream commandLine("/proc/" + std::to_string(service.processId()) + "/cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
    EXPECT_NE(arguments.find(settings), std::string::npos);
    expectNoKey(arguments);

    // A key file others can read is refused at start, without repeating the key.
    chmod(settings.c_str(), 0644);
    // At start the service must exit with status 2 and a chmod 600 hint, without echoing the key.
    const auto refused = ServiceProcess::runToEnd({"--port", "0", "--engines", settings});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.output.find("chmod 600"), std::string::npos) << refused.output;
    expectNoKey(refused.output);
}

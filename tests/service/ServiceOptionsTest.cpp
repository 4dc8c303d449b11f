/*
 * Checks, without starting a process, how the service's command line is parsed and how language
 * codes are mapped. ServiceOptions::parse fills an options object or returns false with an error
 * text. isLoopback decides whether an address needs a key. acceptKeyLine takes a key read from
 * standard input. The LanguageCodes functions turn detector and ISO codes into the catalog's
 * codes. The table-driven tests check every field for accepted argument lists and only the refusal
 * for the others.
 */
#include "LanguageCodes.h"
#include "ServiceOptions.h"

#include <gtest/gtest.h>

using namespace polyglade;

// An empty argument list must parse into the loopback address, port 8765 and no key.
TEST(ServiceOptions, DefaultsAgreeWithTheClientsDefaultHost)
{
    ServiceOptions options;
    std::string error;
    ASSERT_TRUE(ServiceOptions::parse({}, options, error));
    EXPECT_EQ(options.listenAddress, "127.0.0.1");
    EXPECT_EQ(options.port, 8765);
    EXPECT_TRUE(options.key.empty());
}

TEST(ServiceOptions, ParsesEachOption)
{
    // engines defaults to empty, so most cases list only six values. Refused cases fill the rest
    // with placeholders that are never compared.
    const struct
    {
        std::vector<std::string> args;
        bool ok;
        int port;
        std::string address, key, releases, engines = {};
    } cases[] = {
        {{"--port", "0"}, true, 0, "127.0.0.1", "", ""},
        {{"--port=9000"}, true, 9000, "127.0.0.1", "", ""},
        {{"--listen", "127.0.0.2", "--key", "abc-DEF_1"}, true, 8765, "127.0.0.2", "abc-DEF_1", ""},
        {{"--listen", "0.0.0.0", "--key", "k"}, true, 8765, "0.0.0.0", "k", ""},
        {{"--listen", "::1"}, true, 8765, "::1", "", ""},
        {{"--releases", "/srv/rel"}, true, 8765, "127.0.0.1", "", "/srv/rel"},
        {{"--engines", "/home/u/.config/engines"}, true, 8765, "127.0.0.1", "", "", "/home/u/.config/engines"},
        {{"--engines="}, false, 0, "", "", ""},
        {{"--listen", "0.0.0.0"}, false, 0, "", "", ""},
        {{"--listen", "192.0.2.1"}, false, 0, "", "", ""},
        {{"--port", "65536"}, false, 0, "", "", ""},
        {{"--port", "-1"}, false, 0, "", "", ""},
        {{"--port", "80a"}, false, 0, "", "", ""},
        {{"--port"}, false, 0, "", "", ""},
        {{"--key", "has space"}, false, 0, "", "", ""},
        {{"--key", "a&b=c"}, false, 0, "", "", ""},
        {{"--verbose"}, false, 0, "", "", ""},
        {{"--releases", "/srv/rel", "--signing-key", "/srv/release.key"}, true, 8765, "127.0.0.1", "", "/srv/rel"},
        {{"--signing-key", "/srv/release.key"}, false, 0, "", "", ""},
        {{"--releases", "/srv/rel", "--signing-key="}, false, 0, "", "", ""},
    };
    // Accepts both "--port 0" and "--port=9000". Port 0 is allowed, 65536 and negatives are not,
    // and values with trailing letters are refused. A non-loopback address is refused without a
    // key. A key may not contain a space, '&' or '='. --signing-key needs --releases and a
    // non-empty path.
    for (const auto& c : cases)
    {
        ServiceOptions options;
        std::string error;
        const bool ok = ServiceOptions::parse(c.args, options, error);
        // Every case has at least one argument, so args[0] is always present.
        EXPECT_EQ(ok, c.ok) << c.args[0];
        // An error text must be set exactly when parsing fails, and left empty when it succeeds.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (ok)
        {
            EXPECT_EQ(options.port, c.port);
            EXPECT_EQ(options.listenAddress, c.address);
            EXPECT_EQ(options.key, c.key);
            EXPECT_EQ(options.releasesFolder, c.releases);
            EXPECT_EQ(options.enginesFile, c.engines);
        }
    }
}

TEST(ServiceOptions, TellsLoopbackFromNetworkAddresses)
{
    for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
        EXPECT_TRUE(ServiceOptions::isLoopback(address)) << address;
    for (const char* address : {"0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "example.org", ""})
        EXPECT_FALSE(ServiceOptions::isLoopback(address)) << address;
}

TEST(LanguageCodes, EngineCodesBecomeCatalogCodes)
{
    // Detector codes are mapped to the catalog's older spellings, such as he→iw and nb/nn→no. "un"
    // and the empty string become empty. A code outside the catalog is passed through.
    const std::pair<const char*, const char*> cld2[] = {
        {"de", "de"}, {"he", "iw"}, {"iw", "iw"}, {"zh", "zh-CN"}, {"zh-Hant", "zh-TW"},
        {"nb", "no"}, {"nn", "no"}, {"no", "no"}, {"fil", "tl"}, {"tl", "tl"}, {"un", ""}, {"", ""},
        {"eu", "eu"}, // outside the catalog: reported as CLD2 knows it
    };
    for (const auto& [in, out] : cld2)
        EXPECT_EQ(catalogCodeFromCld2(in), out) << in;

    // Both two-letter and three-letter ISO codes are mapped. Unlike the detector mapping, codes
    // with no catalog entry, such as hbs, eo and ast, become empty.
    const std::pair<const char*, const char*> iso[] = {
        {"eng", "en"}, {"spa", "es"}, {"cat", "ca"}, {"fra", "fr"}, {"fr", "fr"}, {"glg", "gl"},
        {"gl", "gl"}, {"por", "pt"}, {"pt", "pt"}, {"deu", "de"}, {"nld", "nl"}, {"ita", "it"},
        {"nob", "no"}, {"heb", "iw"}, {"he", "iw"}, {"zho", "zh-CN"}, {"hbs", ""}, {"eo", ""},
        {"ast", ""},
    };
    for (const auto& [in, out] : iso)
        EXPECT_EQ(catalogCodeFromIso(in), out) << in;

    // Adding or removing a catalog language must update this count.
    EXPECT_EQ(catalogCodes().size(), 52u);
    EXPECT_TRUE(isCatalogCode("zh-TW"));
    // The catalog holds iw, not he, so mapping must happen before any lookup.
    EXPECT_FALSE(isCatalogCode("he"));
    EXPECT_FALSE(isCatalogCode(""));
}

TEST(ServiceOptions, RestingWarmingAndTheKeyOnStandardInput)
{
    const struct
    {
        std::vector<std::string> args;
        bool ok;
        int idle, budget, request;
        std::string warmSource, warmTarget;
        bool keyFromInput;
    } cases[] = {
        {{}, true, 60, 400, 20, "", "", false},
        {{"--idle-close", "0"}, true, 0, 400, 20, "", "", false},
        {{"--idle-close=5", "--memory-budget", "250", "--request-budget", "3"}, true, 5, 250, 3, "", "", false},
        {{"--warm", "en|es"}, true, 60, 400, 20, "en", "es", false},
        {{"--key-from-stdin", "--listen", "0.0.0.0"}, true, 60, 400, 20, "", "", true},
        {{"--key-from-stdin", "--key", "k"}, false},
        {{"--key-from-stdin=x"}, false},
        {{"--memory-budget", "0"}, false},
        {{"--request-budget", "0"}, false},
        {{"--idle-close", "-1"}, false},
        {{"--idle-close", "1m"}, false},
        {{"--warm", "en"}, false},
        {{"--warm", "|es"}, false},
        {{"--warm", "en|"}, false},
        {{"--warm", "en|es|fr"}, false},
    };
    // Refused cases list only args and false, so the other fields are value-initialised and never
    // compared.
    for (const auto& c : cases)
    {
        ServiceOptions options;
        std::string error;
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        const bool ok = ServiceOptions::parse(c.args, options, error);
        EXPECT_EQ(ok, c.ok) << what << ": " << error;
        // Skips the field checks after any mismatch in the result, since the ok check above has
        // already reported it.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(options.idleCloseSeconds, c.idle) << what;
        EXPECT_EQ(options.memoryBudgetMegabytes, c.budget) << what;
        EXPECT_EQ(options.requestBudgetSeconds, c.request) << what;
        EXPECT_EQ(options.warmSource, c.warmSource) << what;
        EXPECT_EQ(options.warmTarget, c.warmTarget) << what;
        EXPECT_EQ(options.keyFromStandardInput, c.keyFromInput) << what;
    }
}

TEST(ServiceOptions, TheKeyLineFromStandardInput)
{
    ServiceOptions options;
    std::string error;
    // A trailing "\r\n" is stripped from the line before the key is stored.
    EXPECT_TRUE(ServiceOptions::acceptKeyLine("abc-DEF_123\r\n", options, error));
    EXPECT_EQ(options.key, "abc-DEF_123");
    // Empty lines, bare line feeds, spaces, '&' or '=' and a line feed inside the key are all
    // refused, and each refusal leaves the key empty.
    for (const char* bad : {"", "\n", "has space", "k&x=1", "key\nmore"})
    {
        ServiceOptions refused;
        EXPECT_FALSE(ServiceOptions::acceptKeyLine(bad, refused, error)) << bad;
        EXPECT_TRUE(refused.key.empty());
    }
}

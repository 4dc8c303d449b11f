/*
 * Unit tests for reading and checking update answers. readVersionAnswer splits the server's
 * comma-separated text into version, MD5 and signature, and digestMatches and signatureMatches
 * judge downloaded bytes against them. The caption and failure messages are checked word for word.
 * updaterArguments and restartUpdater build the updater's command line and its restart copy.
 */
#include <gtest/gtest.h>
#include "UpdateTestSupport.h"
#include "update/UpdateAnswer.h"
#include "update/UpdaterLaunch.h"

using namespace polyglade;

TEST(VersionAnswer, FieldsAreReadByTheirMarkers)
{
    // Mixed case, and expected back unchanged: parsing does not normalise case.
    const juce::String md5 = "0123456789abcdef0123456789ABCDEF";
    // 128 characters made of 64 repeats of "ab".
    const juce::String sig = juce::String::repeatedString("ab", 64);
    struct Case { juce::String text, version, md5, signature; };
    // A marker's value runs to the next comma or to the end of the text. Text without any marker
    // yields all fields empty.
    const Case cases[] = {
        { "v=1.70,MD5=" + md5 + ",\n", "1.70", md5, "" },
        { "v=1.70,MD5=" + md5 + ",SIG=" + sig + ",\n", "1.70", md5, sig },
        { "v=1.70", "1.70", "", "" },                       // no comma: to the end
        { "MD5=" + md5 + ",v=2.0,", "2.0", md5, "" },        // order does not matter
        { "v=,MD5=abc", "", "abc", "" },                     // fields cut short by the end
        { "<html>503 Service Unavailable</html>", "", "", "" },
        { "v=1.70,SIG=abcd", "1.70", "", "abcd" },
        { "", "", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto answer = readVersionAnswer(c.text);
        EXPECT_EQ(answer.version, c.version) << c.text;
        EXPECT_EQ(answer.md5, c.md5) << c.text;
        EXPECT_EQ(answer.signature, c.signature) << c.text;
    }
}

TEST(VersionAnswer, DigestIsComparedIgnoringCase)
{
    const auto bytes = test::programBytes("digest", 1000);
    const auto md5 = juce::MD5(bytes).toHexString();
    EXPECT_TRUE(digestMatches(bytes, md5));
    EXPECT_TRUE(digestMatches(bytes, md5.toUpperCase()));
    // 31 characters, one short of a full digest, must fail, and so must an empty digest.
    EXPECT_FALSE(digestMatches(bytes, md5.substring(0, 31)));
    EXPECT_FALSE(digestMatches(bytes, ""));
    EXPECT_FALSE(digestMatches(test::programBytes("other", 1000), md5));
}

TEST(VersionAnswer, SignatureMustBeTheKeysOverExactlyTheseBytes)
{
    const test::ThrowawayKey key, otherKey;
    const auto bytes = test::programBytes("signed");
    const auto signature = key.sign(bytes);
    EXPECT_TRUE(signatureMatches(bytes, signature, key.publicKey));
    // The signature is hex text, so an upper-cased copy must still verify.
    EXPECT_TRUE(signatureMatches(bytes, signature.toUpperCase(), key.publicKey));

    auto tampered = bytes;
    static_cast<char*>(tampered.getData())[1234] ^= 1;
    auto longer = bytes;
    longer.append("x", 1);
    EXPECT_FALSE(signatureMatches(tampered, signature, key.publicKey)) << "one bit changed";
    EXPECT_FALSE(signatureMatches(longer, signature, key.publicKey)) << "a byte appended";
    EXPECT_FALSE(signatureMatches(bytes, otherKey.sign(bytes), key.publicKey)) << "signed by another key";
    EXPECT_FALSE(signatureMatches(bytes, "", key.publicKey)) << "no signature";
    // Cut by two characters; the next case adds "zz" to restore the count with characters outside
    // hex.
    EXPECT_FALSE(signatureMatches(bytes, signature.substring(0, 126), key.publicKey)) << "short";
    EXPECT_FALSE(signatureMatches(bytes, signature.substring(0, 126) + "zz", key.publicKey)) << "not hex";
    // A null key must give false rather than a match.
    EXPECT_FALSE(signatureMatches(bytes, signature, nullptr)) << "no key";
}

TEST(VersionAnswer, MessagesAndCaption)
{
    EXPECT_EQ(updateCaption("1.62", "1.70"), "Aktualisiere 1.62 --> 1.70");
    EXPECT_EQ(updateFailureMessage(UpdateStatus::noResponse),
              juce::String::fromUTF8("Keine Antwort von dem Update-Server erhalten!\nBitte \xc3\xbc" "berpr\xc3\xbc" "fen Sie Ihre Internet-Verbindung."));
    EXPECT_EQ(updateFailureMessage(UpdateStatus::checksumMismatch),
              juce::String::fromUTF8("Die Aktualisierung ist fehlgeschlagen!\nBitte \xc3\xbc" "berpr\xc3\xbc" "fen Sie Ihre Internet-Verbindung."));
    EXPECT_EQ(updateFailureMessage(UpdateStatus::stillOutdated),
              juce::String::fromUTF8("Die Aktualisierung ist fehlgeschlagen!\nBitte \xc3\xbc" "berpr\xc3\xbc" "fen Sie ob ein Schreibschutz besteht."));
    EXPECT_TRUE(updateFailureMessage(UpdateStatus::upToDate).isEmpty());
}

TEST(UpdaterArguments, FourQuotedArgumentsInOrder)
{
    // The folder name contains a space, which is what the quoting in joinQuoted has to carry.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Poly glade");
    const auto arguments = updaterArguments(4242, folder.getChildFile("Polyglade_.exe"), folder.getChildFile("Polyglade.exe"),
                                            justRestartMarker);
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], "4242");
    EXPECT_EQ(arguments[1], folder.getChildFile("Polyglade_.exe").getFullPathName());
    // Each argument is wrapped in double quotes and the four are joined by single spaces. The
    // marker appears as JUST_RESTART.
    EXPECT_EQ(joinQuoted(arguments), "\"4242\" \"" + arguments[1] + "\" \"" + arguments[2] + "\" \"JUST_RESTART\"");
}

TEST(UpdaterArguments, RestartCopyIsWrittenOnlyWhenMissing)
{
    test::TemporaryFolder temporary;
    const auto folder = temporary.file("Polyglade");
    int writes = 0;
    auto writeOut = [&writes](const juce::File& file)
    {
        ++writes;
        file.replaceWithText("updater of this version");
    };
    // restartUpdater names restart.exe in the folder and calls the writer only when that file does
    // not exist.
    const auto first = restartUpdater(folder, writeOut);
    EXPECT_EQ(first, folder.getChildFile("restart.exe"));
    EXPECT_EQ(writes, 1);

    first.replaceWithText("updater of an earlier version");
    // The second call finds the file and returns the same path without writing, so the content of
    // an earlier version is kept.
    EXPECT_EQ(restartUpdater(folder, writeOut), first);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(first.loadFileAsString(), "updater of an earlier version");
}

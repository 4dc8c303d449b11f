// polyglade-release: makes signing keys and publishes a program into a release folder with
// its version and signature, for the service to announce and deliver.
#include "ReleaseFolder.h"
#include "ReleaseSigning.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace polyglade;

namespace
{
// The help text, shown on --help, on a malformed command, and after publish's option errors.
const char* usage =
    "Usage: polyglade-release new-key SECRET_KEY_FILE\n"
    "       polyglade-release public-key SECRET_KEY_FILE\n"
    "       polyglade-release publish --key SECRET_KEY_FILE --version VERSION --program FILE --releases DIR\n"
    "\n"
    "new-key writes a new secret key (readable by its owner only) and prints the public key:\n"
    "the program accepts updates signed by the key whose public half it was built with\n"
    "(cmake -DPOLYGLADE_RELEASE_PUBLIC_KEY=<64 hex digits>). public-key prints it again.\n"
    "publish copies FILE into DIR as Polyglade.exe, writes its signature to Polyglade.exe.sig\n"
    "and VERSION last, so a service answering from DIR announces the new release.\n";

// Prints the message prefixed with the tool name and returns exit status 1, so callers can write
// "return fail(...)".
int fail(const std::string& message)
{
    std::cerr << "polyglade-release: " << message << "\n";
    return 1;
}

// libsodium's 64-byte secret key carries its public half, so this derives the public key without
// any other input.
std::string publicKeyHex(const SecretKey& key)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_ed25519_sk_to_pk(publicKey, key.data());
    return toHex(publicKey, sizeof publicKey);
}

// Writes through a temporary file in the same folder, so readers see the old or the new file.
bool replaceFile(const fs::path& target, const std::string& bytes)
{
    // The temporary file sits beside the target so that rename stays within one file system; a
    // failed write returns false before the rename and leaves the target untouched.
    const fs::path temporary = target.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    return !error;
}

int publish(const std::vector<std::string>& args)
{
    std::string keyFile, version, program, releases;
    // Options come in "--name value" pairs; each repeated option overwrites the earlier value. A
    // lone trailing word is never visited by this loop, so the odd-count check below catches it.
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--key")
            keyFile = args[i + 1];
        else if (args[i] == "--version")
            version = args[i + 1];
        else if (args[i] == "--program")
            program = args[i + 1];
        else if (args[i] == "--releases")
            releases = args[i + 1];
        else
            return fail("unknown option " + args[i] + "\n\n" + usage);
    }
    if (args.size() % 2 != 0 || keyFile.empty() || version.empty() || program.empty() || releases.empty())
        return fail(std::string("publish needs --key, --version, --program and --releases\n\n") + usage);
    // The version becomes file content that the service announces, so it is limited to the plain
    // form accepted by ReleaseFolder.
    if (!ReleaseFolder::isPlainVersion(version))
        return fail("the version may hold letters, digits, '.', '-' and '_' (at most 32)");

    std::string error;
    const auto key = readSecretKeyFile(keyFile, error);
    if (!key)
        return fail(error);
    const auto bytes = readWholeFile(program);
    // An empty program is refused along with an unreadable one, because readWholeFile reports an
    // empty file as an empty string rather than as a failure.
    if (!bytes || bytes->empty())
        return fail("cannot read the program " + program);

    std::error_code fsError;
    // Its error is deliberately ignored: a folder that could not be made shows up as a failed
    // write just below.
    fs::create_directories(releases, fsError);
    const fs::path folder(releases);
    // The order matters: program, then signature, then VERSION last, so a service reading DIR sees
    // the new version only once the program and its signature are in place. A failure stops the
    // chain at once.
    if (!replaceFile(folder / ReleaseFolder::programFileName, *bytes)
        || !replaceFile(folder / ReleaseFolder::signatureFileName, signatureHex(*bytes, *key) + "\n")
        || !replaceFile(folder / ReleaseFolder::versionFileName, version + "\n"))
        return fail("cannot write into " + releases);
    std::cout << "published " << version << " (" << bytes->size() << " bytes, MD5 "
              << ReleaseFolder::md5OfText(*bytes) << ") in " << releases << "\n";
    return 0;
}
}

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Started once for all commands; new-key and public-key call libsodium directly.
    if (sodium_init() < 0)
        return fail("libsodium cannot start");
    if (args.size() == 2 && args[0] == "new-key")
    {
        // Refusing an existing path keeps a key that clients already trust from being replaced by
        // accident.
        if (fs::exists(args[1]))
            return fail(args[1] + " exists already; a key is never overwritten");
        const auto pair = generateKeyPair();
        if (!writeSecretKeyFile(args[1], pair.secretKey))
            return fail("cannot write " + args[1]);
        std::cout << toHex(pair.publicKey.data(), pair.publicKey.size()) << "\n";
        return 0;
    }
    if (args.size() == 2 && args[0] == "public-key")
    {
        std::string error;
        const auto key = readSecretKeyFile(args[1], error);
        if (!key)
            return fail(error);
        std::cout << publicKeyHex(*key) << "\n";
        return 0;
    }
    if (!args.empty() && args[0] == "publish")
        return publish({args.begin() + 1, args.end()});
    std::cerr << usage;
    // Asking for help exits with 0; any other unrecognised command line exits with 2 after the
    // usage text.
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h") ? 0 : 2;
}

// The update server's version answer, and the checks of the download against its digest
// and signature as the answer gives them.
#include "FuzzText.h"
#include "update/UpdateAnswer.h"

namespace
{
// The release key's public half: only the release tool holds the secret one.
const unsigned char releasePublicKey[32] = { 0xd9, 0xc1, 0x56, 0x42, 0x8b, 0x43, 0x4c, 0x31, 0x90, 0xce, 0x79,
                                          0x55, 0x03, 0x58, 0x89, 0xe9, 0x58, 0x8d, 0xae, 0x4d, 0x54, 0x07,
                                          0xc1, 0x00, 0xfe, 0x56, 0x94, 0xbf, 0x55, 0xe5, 0x69, 0x4d };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = polyglade::fuzz::answerText(data, size);
    const auto answer = polyglade::readVersionAnswer(text);
    if (answer.md5.length() > 32 || answer.signature.length() > 128 || answer.version.containsChar(','))
        __builtin_trap();
    // The answer's own bytes stand in for the download.
    const juce::MemoryBlock download(data, size);
    (void) polyglade::digestMatches(download, answer.md5);
    if (polyglade::signatureMatches(download, answer.signature, releasePublicKey))
        __builtin_trap();
    (void) polyglade::updateCaption("1.62", answer.version);
    return 0;
}

// A FreeDict dictionary: index text, dictzip data and a word to look up, all from the input.
// The input holds the word, then the index, then the data file's bytes; the first two end
// at a backslash followed by another character ("\\" stands for one backslash).
#include "FreeDictDictionary.h"
#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string word = input.ConsumeRandomLengthString(256);
    const std::string index = input.ConsumeRandomLengthString(64 * 1024);
    const std::string dataFile = input.ConsumeRemainingBytesAsString();

    (void)polyglade::FreeDictDictionary::normaliseHeadword(word);
    (void)polyglade::FreeDictDictionary::decodeNumber(word);
    (void)polyglade::FreeDictDictionary::extractSenses(index);

    polyglade::FreeDictDictionary dictionary;
    if (!dictionary.open(polyglade::fuzz::writeScratchFile("dict.index", index),
                         polyglade::fuzz::writeScratchFile("dict.dict.dz", dataFile)))
        return 0;
    (void)dictionary.senses(word);
    (void)dictionary.entries(polyglade::FreeDictDictionary::normaliseHeadword(word));
    return 0;
}

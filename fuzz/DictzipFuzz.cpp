// A dictzip file as the dictionary folder may hold it: the input is the whole file.
#include "DictzipFile.h"
#include "FuzzFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = polyglade::fuzz::writeScratchFile(
        "data.dict.dz", std::string_view(reinterpret_cast<const char*>(data), size));
    polyglade::DictzipFile file;
    if (!file.open(path))
        return 0;

    // The whole text (bounded), each chunk on its own, and ranges across chunk borders and
    // past the end, as index entries may ask for them.
    const uint64_t total = file.uncompressedSize();
    (void)file.read(0, std::min<uint64_t>(total, 1 << 20));
    const uint64_t chunk = total == 0 ? 1 : std::max<uint64_t>(1, total / 64);
    for (uint64_t offset = 0; offset < total && offset < (uint64_t(64) << 16); offset += chunk)
    {
        (void)file.read(offset, chunk);
        (void)file.read(offset + chunk / 2, chunk);
    }
    (void)file.read(total, 1);
    (void)file.read(total == 0 ? 0 : total - 1, 2);
    (void)file.read(UINT64_MAX - 1, 4);
    return 0;
}

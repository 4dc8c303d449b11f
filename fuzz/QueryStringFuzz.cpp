// The query of every request target the service receives goes through this parser first.
#include "QueryString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view target(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto query = polyglade::QueryString::parse(target, error))
    {
        for (const char* name : {"q", "langpair", "key", "text", ""})
            if (const std::string* value = query->find(name))
                (void)value->size();
    }
    else if (error.empty())
    {
        __builtin_trap(); // a rejected query must say why
    }

    // A value that decodes must decode the same from its own re-encoding.
    std::string decoded;
    if (polyglade::percentDecode(target, decoded))
    {
        static const char hex[] = "0123456789ABCDEF";
        std::string encoded;
        for (unsigned char c : decoded)
        {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
        std::string again;
        if (!polyglade::percentDecode(encoded, again) || again != decoded)
            __builtin_trap();
    }
    return 0;
}

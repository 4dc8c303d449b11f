#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace polyglade
{
// The parameters of a request target's query, decoded strictly: a '%' must be followed by
// two hexadecimal digits, '+' stands for a space. The server's own lenient decoding would
// let a broken escape through as literal text; the service answers it with an error instead.
class QueryString
{
public:
    // target is the raw request target ("/path?a=1&b=2"); everything before '?' is ignored.
    // Returns nothing and sets error when an escape is malformed.
    static std::optional<QueryString> parse(std::string_view target, std::string& error);

    // The first value of the parameter, or nullptr when it is absent.
    const std::string* find(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> params;
};

// Percent-decoding of one component; false when an escape is malformed.
bool percentDecode(std::string_view encoded, std::string& decoded);
}

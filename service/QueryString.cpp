/*
 * Splits a request target's query into decoded name-value pairs. parse() drops everything up to
 * '?' and from '#', splits at '&' and at the first '=', and percent-decodes both sides. find()
 * returns the first value for a name. Pairs keep their order, duplicates included.
 */
#include "QueryString.h"

namespace polyglade
{
namespace
{
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

bool percentDecode(std::string_view encoded, std::string& decoded)
{
    decoded.clear();
    decoded.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        const char c = encoded[i];
        if (c == '+')
            decoded += ' ';
        else if (c != '%')
            decoded += c;
        else
        {
            // A '%' needs two more characters: for "%4" at the end, i=0 and size 2, so i+2 >= 2
            // refuses it; "a%2Bb" decodes to "a+b", while "a+b" gives "a b".
            if (i + 2 >= encoded.size())
                return false;
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return false;
            // Any byte value can result, "%00" included.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return true;
}

std::optional<QueryString> QueryString::parse(std::string_view target, std::string& error)
{
    QueryString result;
    const size_t question = target.find('?');
    if (question == std::string_view::npos)
        return result;
    std::string_view query = target.substr(question + 1);
    const size_t fragment = query.find('#');
    if (fragment != std::string_view::npos)
        query = query.substr(0, fragment);

    while (!query.empty())
    {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty pairs from "&&" or a trailing '&' are skipped; a name with no '=' gets an empty
        // value.
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c".
        const std::string_view rawName = pair.substr(0, eq);
        const std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        std::string name, value;
        if (!percentDecode(rawName, name) || !percentDecode(rawValue, value))
        {
            error = "invalid percent-encoding in the query";
            return std::nullopt;
        }
        result.params.emplace_back(std::move(name), std::move(value));
    }
    return result;
}

const std::string* QueryString::find(std::string_view name) const
{
    // A linear search, so the first occurrence wins for a duplicated name.
    for (const auto& [key, value] : params)
        if (key == name)
            return &value;
    return nullptr;
}
}

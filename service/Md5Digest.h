#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace polyglade
{
// MD5 through the platform's own cryptography library (the update check announces the
// program's digest in this form).
class Md5Digest
{
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void add(const void* bytes, size_t length);
    // 32 lower-case hexadecimal digits, or "" when the library failed.
    std::string finish();

    static std::string hex(const unsigned char* bytes, size_t length);

private:
    struct State;
    std::unique_ptr<State> state;
};
}

#pragma once

namespace polyglade
{
// The key the client sends with every detection and translation request unless its
// settings name another one. A service on loopback ignores keys; a service on a network
// address accepts only the key it was started with (--key).
constexpr const char* defaultServiceKey =
    "pg1-Wq7xR2mK9vLc4TzH8nBf3YsJd6QaE5uGp0XiNoVrCk_tMhZeSbUjFw1Dl-AyOg7PqIcx2RvK5mNs9Ld8Hw";
}

// The table of the first 1000 primes, built by a sieve when the library is
// compiled.
#include <array>
#include <cstdint>

#include "foundation/vtlo_maths.h"

namespace vtlo {

namespace {

constexpr std::array<int32_t, 1000> make_prime_table() {
    std::array<int32_t, 1000> t{};
    // The 1000th prime is 7919: a sieve up to 8000 holds them all.
    constexpr int limit = 8000;
    std::array<bool, limit + 1> composite{};
    std::size_t k = 0;
    for (int i = 2; i <= limit && k < t.size(); ++i) {
        if (composite[static_cast<std::size_t>(i)]) continue;
        t[k++] = i;
        for (int j = i * i; j <= limit; j += i) composite[static_cast<std::size_t>(j)] = true;
    }
    return t;
}

}  // namespace

constexpr std::array<int32_t, 1000> Prime_Table_Data = make_prime_table();
static_assert(Prime_Table_Data[0] == 2 && Prime_Table_Data[999] == 7919);

const std::array<int32_t, 1000> Prime_Table = Prime_Table_Data;

}  // namespace vtlo

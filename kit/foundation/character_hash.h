#ifndef VELNOR_FOUNDATION_CHARACTER_HASH_H
#define VELNOR_FOUNDATION_CHARACTER_HASH_H

// A quick hash of a run of characters for the kit's lookup caches: two
// characters a step, then mixed so that every bit of the result depends on
// every character. The high bits are the best mixed.

#include "kit/foundation/text.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velnor {

static_assert(sizeof(character) == sizeof(std::uint32_t) && std::is_trivially_copyable<character>::value,
              "a character is stored as its code point");

inline std::uint64_t hash_characters(const character* c, unsigned long length, std::uint64_t seed) {
    const std::uint64_t mix = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = seed;
    unsigned long i = 0;
    for (; i + 2 <= length; i += 2) {
        std::uint64_t pair;
        std::memcpy(&pair, c + i, sizeof pair);
        h = (h ^ pair) * mix;
    }
    if (i < length)
        h = (h ^ c[i].code()) * mix;
    return (h ^ (h >> 29)) * mix;
}

}  // namespace velnor

#endif

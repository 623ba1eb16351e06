#ifndef VELNOR_LEXICON_EQUAL_CHARACTERS_H
#define VELNOR_LEXICON_EQUAL_CHARACTERS_H

// Whether n characters stored at `stored` are those at c, compared as bytes
// (a character is its code point) two characters a step: the words and tag
// names the lexicons compare are a few characters long, and a loop costs
// less than a call to memcmp.

#include "kit/foundation/text.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velnor {

static_assert(sizeof(character) == sizeof(std::uint32_t) && std::is_trivially_copyable<character>::value,
              "a character compares as its bytes");

inline bool equal_characters(const void* stored, const character* c, unsigned long n) {
    const unsigned char* s = static_cast<const unsigned char*>(stored);
    const unsigned char* t = reinterpret_cast<const unsigned char*>(c);
    unsigned long i = 0;
    for (; i + 2 <= n; i += 2) {
        std::uint64_t a, b;
        std::memcpy(&a, s + i * sizeof(character), sizeof a);
        std::memcpy(&b, t + i * sizeof(character), sizeof b);
        if (a != b)
            return false;
    }
    if (i < n) {
        std::uint32_t a, b;
        std::memcpy(&a, s + i * sizeof(character), sizeof a);
        std::memcpy(&b, t + i * sizeof(character), sizeof b);
        return a == b;
    }
    return true;
}

}  // namespace velnor

#endif

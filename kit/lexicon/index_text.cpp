/*
 * Makes owned character copies. index_text reads a string-space string (a 16-bit length, then that
 * many 16-bit code units) into storage from the given allocator and returns that storage to the
 * same allocator when destroyed. text_allocation copies a C string or a text into a heap array
 * that it deletes itself. The memcpy reads make no assumption about the alignment of the string's
 * bytes.
 */
#include "kit/lexicon/index_text.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace velnor {

index_text::index_text(memory_allocator_interface& allocator, const unsigned char* string)
    : s_allocator(allocator), s_characters(nullptr), s_length(0) {
    std::uint16_t n;
    std::memcpy(&n, string, 2);
    s_length = n;
    // At least one character is allocated, so an empty string still gets a buffer of its own to
    // hand back in the destructor.
    s_characters = static_cast<character*>(s_allocator.allocate((s_length ? s_length : 1) * sizeof(character)));
    for (unsigned long i = 0; i < s_length; ++i) {
        std::uint16_t c;
        std::memcpy(&c, string + 2 + 2 * i, 2);
        new (s_characters + i) character(c);
    }
}

index_text::~index_text() { s_allocator.deallocate(s_characters); }

text_allocation::text_allocation(const char* s) : s_characters(nullptr), s_length(std::strlen(s)) {
    s_characters = new character[s_length ? s_length : 1];
    for (unsigned long i = 0; i < s_length; ++i)
        s_characters[i] = character(static_cast<unsigned char>(s[i]));
}

text_allocation::text_allocation(const text& t) : s_characters(nullptr), s_length(t.length()) {
    s_characters = new character[s_length ? s_length : 1];
    for (unsigned long i = 0; i < s_length; ++i)
        s_characters[i] = t.characters()[i];
}

text_allocation::~text_allocation() { delete[] s_characters; }

}  // namespace velnor

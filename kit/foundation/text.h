#ifndef VELNOR_FOUNDATION_TEXT_H
#define VELNOR_FOUNDATION_TEXT_H

// The kit's smallest value types: code points, non-owning texts, owned byte
// strings, and the hashes and copies built on them.

#include "kit/foundation/internal_assertion.h"

#include <cstdint>

namespace velnor {

class suballocator;

// One Unicode code point; values above U+10FFFF occur (0xFFFFFFFE and
// 0xFFFFFFFF bracket tags in lexicon results).
class character {
public:
    character() noexcept : value(0) {}
    character(std::uint32_t code_point) noexcept : value(code_point) {}

    std::uint32_t code() const noexcept { return value; }

    bool operator==(const character& o) const noexcept { return value == o.value; }
    bool operator!=(const character& o) const noexcept { return value != o.value; }
    bool operator<(const character& o) const noexcept { return value < o.value; }
    bool operator<=(const character& o) const noexcept { return value <= o.value; }
    bool operator>(const character& o) const noexcept { return value > o.value; }
    bool operator>=(const character& o) const noexcept { return value >= o.value; }

    std::uint32_t value;
};

// A view of characters owned elsewhere: a pointer and a count, copied by
// value. Ordering puts the shorter text first.
class text {
public:
    text() noexcept : character_array(nullptr), character_count(0) {}
    text(const character* characters, unsigned long count) noexcept
        : character_array(characters), character_count(count) {}

    const character* characters() const noexcept { return character_array; }
    unsigned long length() const noexcept { return character_count; }

    const character& operator[](unsigned long n) const {
        VELNOR_CHECK(n < character_count, "velnor-text");
        return character_array[n];
    }

    bool operator==(const text& o) const noexcept {
        if (character_count != o.character_count)
            return false;
        for (unsigned long i = 0; i < character_count; ++i)
            if (character_array[i].value != o.character_array[i].value)
                return false;
        return true;
    }
    bool operator<(const text& o) const noexcept {
        if (character_count != o.character_count)
            return character_count < o.character_count;
        for (unsigned long i = 0; i < character_count; ++i)
            if (character_array[i].value != o.character_array[i].value)
                return character_array[i].value < o.character_array[i].value;
        return false;
    }
    bool operator!=(const text& o) const noexcept { return !(*this == o); }
    bool operator>(const text& o) const noexcept { return o < *this; }
    bool operator<=(const text& o) const noexcept { return !(o < *this); }
    bool operator>=(const text& o) const noexcept { return !(*this < o); }

private:
    const character* character_array;
    unsigned long character_count;
};

// Length, equality and bounded copy of C strings.
class char_ptr_utils {
public:
    static unsigned long char_ptr_length(const char* s) noexcept;
    // Same bytes up to and including the NULs.
    static bool char_ptr_equal(const char* a, const char* b) noexcept;
    // Writes exactly n bytes: the source up to its NUL, then NULs. A source
    // of n bytes or more leaves the destination unterminated.
    static char* char_ptr_strncpy(char* destination, const char* source, unsigned long n) noexcept;
};

// An owned NUL-terminated byte string; the buffer size is always the length
// plus one. Ordering puts the shorter string first, then compares bytes as
// signed values.
class char_ptr {
public:
    char_ptr();
    char_ptr(const char* s);
    char_ptr(const char_ptr& other);
    char_ptr& operator=(const char_ptr& other);
    ~char_ptr();

    operator const char*() const noexcept { return s_array; }
    const char* ptr() const noexcept { return s_array; }

    // Copies the source and its terminator into the buffer; a source that
    // does not fit is refused before any byte changes.
    void copy_chars(const char* source);

    bool operator<(const char_ptr& o) const noexcept;
    bool operator==(const char_ptr& o) const noexcept {
        return char_ptr_utils::char_ptr_equal(s_array, o.s_array);
    }
    bool operator==(const char* s) const noexcept { return char_ptr_utils::char_ptr_equal(s_array, s); }
    bool operator!=(const char_ptr& o) const noexcept { return !(*this == o); }
    bool operator!=(const char* s) const noexcept { return !(*this == s); }

private:
    unsigned long s_array_size;
    char* s_array;
};

// h = 5h + b over the bytes before the NUL, each byte taken as signed.
unsigned long __stl_hash_string(const char* s) noexcept;

// Hash functors of the kit's hash tables. The one for the entity engine's
// CvPQString lives beside that class (entities/engine/cvpq_string.h).
template <class Key>
struct hash;

template <>
struct hash<text> {
    unsigned long operator()(const text& t) const noexcept {
        unsigned long h = 0;
        for (unsigned long i = 0; i < t.length(); ++i)
            h = 5 * h + t.characters()[i].value;
        return h;
    }
};

template <>
struct hash<const text> : hash<text> {};

template <>
struct hash<const char*> {
    unsigned long operator()(const char* s) const noexcept { return __stl_hash_string(s); }
};

template <>
struct hash<const char* const> : hash<const char*> {};

template <>
struct hash<char_ptr> {
    unsigned long operator()(const char_ptr& s) const noexcept { return __stl_hash_string(s.ptr()); }
};

template <>
struct hash<unsigned long> {
    unsigned long operator()(unsigned long x) const noexcept { return x; }
};

// A copy of a text (or of a byte string read as ISO 8859-1) in an arena;
// the characters live as long as the arena.
class text_suballocation {
public:
    text_suballocation(suballocator& arena, const char* s);
    text_suballocation(suballocator& arena, const text& t);
    ~text_suballocation() {}

    text get_text() const noexcept { return s_text; }

private:
    suballocator& s_arena;
    unsigned long s_count;
    character* s_characters;
    text s_text;
};

}  // namespace velnor

#endif

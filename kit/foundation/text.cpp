/*
 * Implements the C-string helpers, the byte hash, the owned string char_ptr and arena copies of
 * texts. Each char_ptr owns a heap buffer of length plus one bytes; construction, copying and
 * assignment all allocate that buffer first and fill it through copy_chars, which refuses a null
 * or oversized source. text_suballocation takes its characters from a suballocator, so they stay
 * valid only while that arena keeps its blocks, and its text is a view over them.
 */
#include "kit/foundation/text.h"

#include "kit/foundation/suballocator.h"

#include <new>

namespace velnor {

unsigned long char_ptr_utils::char_ptr_length(const char* s) noexcept {
    unsigned long n = 0;
    while (s[n])
        ++n;
    return n;
}

bool char_ptr_utils::char_ptr_equal(const char* a, const char* b) noexcept {
    for (;; ++a, ++b) {
        if (*a != *b)
            return false;
        if (*a == 0)
            return true;
    }
}

char* char_ptr_utils::char_ptr_strncpy(char* destination, const char* source, unsigned long n) noexcept {
    unsigned long i = 0;
    for (; i < n && source[i]; ++i)
        destination[i] = source[i];
    for (; i < n; ++i)
        destination[i] = 0;
    return destination;
}

// Each byte is sign-extended before it is added, so bytes above 0x7F add a wrapped negative value.
// Example: "ab" gives 97, then 5 * 97 + 98 = 583.
unsigned long __stl_hash_string(const char* s) noexcept {
    unsigned long h = 0;
    for (; *s; ++s)
        h = 5 * h + static_cast<unsigned long>(static_cast<long>(static_cast<signed char>(*s)));
    return h;
}

namespace {

char* new_buffer(unsigned long size) {
    char* b = new char[size];
    // The terminator makes a fresh buffer a valid empty string, which is all the default
    // constructor needs from its one byte.
    b[0] = 0;
    return b;
}

const char* checked_source(const char* s) {
    VELNOR_CHECK(s != nullptr, "velnor-charptr");
    return s;
}

}  // namespace

char_ptr::char_ptr() : s_array_size(1), s_array(new_buffer(1)) {}

// s_array_size is declared before s_array, so it is computed first and s_array's initializer can
// size the buffer from it; a null source fails before any allocation.
char_ptr::char_ptr(const char* s)
    : s_array_size(char_ptr_utils::char_ptr_length(checked_source(s)) + 1),
      s_array(new_buffer(s_array_size)) {
    copy_chars(s);
}

char_ptr::char_ptr(const char_ptr& other)
    : s_array_size(other.s_array_size), s_array(new_buffer(s_array_size)) {
    copy_chars(other.s_array);
}

// The new buffer is in place before the old one goes, so a failed
// allocation leaves the string as it was.
char_ptr& char_ptr::operator=(const char_ptr& other) {
    if (this == &other)
        return *this;
    char* fresh = new_buffer(other.s_array_size);
    delete[] s_array;
    s_array = fresh;
    s_array_size = other.s_array_size;
    copy_chars(other.s_array);
    return *this;
}

char_ptr::~char_ptr() { delete[] s_array; }

void char_ptr::copy_chars(const char* source) {
    unsigned long length = char_ptr_utils::char_ptr_length(checked_source(source));
    if (length > 0) {
        // The check of the last byte stands for every byte before it.
        unsigned long i = length - 1;
        // The check requires length < s_array_size, which leaves room for the terminator. Example:
        // "abc" in a buffer of 4 gives i = 2, and 3 < 4 passes.
        VELNOR_CHECK(i + 1 < s_array_size, "velnor-charptr");
    }
    for (unsigned long i = 0; i < length; ++i)
        s_array[i] = source[i];
    s_array[length] = 0;
}

bool char_ptr::operator<(const char_ptr& o) const noexcept {
    // Size orders first: "b" (size 2) sorts before "aa" (size 3).
    if (s_array_size != o.s_array_size)
        return s_array_size < o.s_array_size;
    for (unsigned long i = 0; i < s_array_size; ++i) {
        signed char a = static_cast<signed char>(s_array[i]);
        signed char b = static_cast<signed char>(o.s_array[i]);
        if (a != b)
            return a < b;
    }
    return false;
}

namespace {

character* arena_characters(suballocator& arena, unsigned long count) {
    // Refuses counts whose byte size would wrap, failing the same way the arena fails.
    if (count > static_cast<unsigned long>(-1) / sizeof(character))
        throw std::bad_alloc();
    return static_cast<character*>(arena.allocate(count * sizeof(character)));
}

}  // namespace

text_suballocation::text_suballocation(suballocator& arena, const char* s)
    : s_arena(arena),
      s_count(char_ptr_utils::char_ptr_length(s)),
      s_characters(arena_characters(arena, s_count)) {
    for (unsigned long i = 0; i < s_count; ++i)
        ::new (static_cast<void*>(s_characters + i))
            character(static_cast<unsigned char>(s[i]));
    s_text = text(s_characters, s_count);
}

text_suballocation::text_suballocation(suballocator& arena, const text& t)
    : s_arena(arena), s_count(t.length()), s_characters(arena_characters(arena, s_count)) {
    for (unsigned long i = 0; i < s_count; ++i)
        ::new (static_cast<void*>(s_characters + i)) character(t.characters()[i]);
    s_text = text(s_characters, s_count);
}

}  // namespace velnor

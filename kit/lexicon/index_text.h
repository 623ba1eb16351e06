#ifndef VELNOR_LEXICON_INDEX_TEXT_H
#define VELNOR_LEXICON_INDEX_TEXT_H

// Owned character copies used by the finite-state index: index_text copies
// a string of the index's string space with the index's allocator;
// text_allocation copies a C string (one character per byte) or a text on
// the heap.

#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

namespace velnor {

class index_text {
public:
    // string: a string-space string in host order (16-bit length, then
    // that many 16-bit characters).
    index_text(memory_allocator_interface& allocator, const unsigned char* string);
    ~index_text();
    index_text(const index_text&) = delete;
    index_text& operator=(const index_text&) = delete;
    text get_text() const { return text(s_characters, s_length); }

private:
    memory_allocator_interface& s_allocator;
    character* s_characters;
    unsigned long s_length;
};

class text_allocation {
public:
    explicit text_allocation(const char* s);
    explicit text_allocation(const text& t);
    ~text_allocation();
    text_allocation(const text_allocation&) = delete;
    text_allocation& operator=(const text_allocation&) = delete;
    text get_text() const { return text(s_characters, s_length); }

private:
    character* s_characters;
    unsigned long s_length;
};

}  // namespace velnor

#endif

#ifndef VELNOR_LEXICON_BIDIRECTIONAL_HASHTABLE_H
#define VELNOR_LEXICON_BIDIRECTIONAL_HASHTABLE_H

// The tag map of a finite-state index: tag names to symbol codes and back,
// two open-addressing slot arrays in one arena. The first insertion of a
// name or of a code wins.

#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <cstdint>

namespace velnor {

class bidirectional_hashtable {
public:
    struct entry {
        unsigned char used;
        text name;
        std::uint32_t code;
    };

    // The arena copy of a name.
    struct internalized_text {
        internalized_text(suballocator& arena, const text& t);
        text value;
    };

    explicit bidirectional_hashtable(memory_allocator_interface& allocator);
    ~bidirectional_hashtable();
    bidirectional_hashtable(const bidirectional_hashtable&) = delete;
    bidirectional_hashtable& operator=(const bidirectional_hashtable&) = delete;

    void initialize(unsigned long n);
    void insert(std::uint32_t code, const text& name);
    const entry& find_symbol(const text& name) const;
    const entry& find_code(std::uint32_t code) const;
    unsigned long slot_count() const { return s_size; }

    static unsigned long nearest_prime(unsigned long n);
    static unsigned long hash_text(const text& t);

private:
    entry* symbol_slot(const text& name) const;
    entry* code_slot(std::uint32_t code) const;

    unsigned long s_size;
    entry* s_by_symbol;
    entry* s_by_code;
    suballocator s_arena;
};

}  // namespace velnor

#endif

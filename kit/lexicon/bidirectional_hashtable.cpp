/*
 * Keeps two linear-probing slot arrays of the same prime size: one placed by tag name, one by
 * symbol code. Their entries and the name copies all live in the object's arena. initialize must
 * run before insert, which checks it; until then every lookup returns a shared unused entry.
 * insert copies the name and fills each array's slot only if it is empty, so the first insertion
 * wins for each name and for each code. Lookups return the slot holding the key or the empty slot
 * where probing stopped, and callers tell the two apart by `used`.
 */
#include "kit/lexicon/bidirectional_hashtable.h"

#include "kit/foundation/character_hash.h"
#include "kit/lexicon/equal_characters.h"
#include "kit/lexicon/fsm_failures.h"

#include <cstring>

namespace velnor {

namespace {

// Ascending primes, each about twice the one before, from which initialize picks the table size.
const unsigned long primes[] = {53ul,        97ul,        193ul,       389ul,       769ul,       1543ul,
                                3079ul,      6151ul,      12289ul,     24593ul,     49157ul,     98317ul,
                                196613ul,    393241ul,    786433ul,    1572869ul,   3145739ul,   6291469ul,
                                12582917ul,  25165843ul,  50331653ul,  100663319ul, 201326611ul, 402653189ul,
                                805306457ul, 1610612741ul};

// Stands for every key of a table that has no slots yet.
const bidirectional_hashtable::entry no_entry = {0, text(), 0};

}  // namespace

// An empty text yields a null pointer with length 0. Otherwise each character is copy-constructed
// into arena storage.
bidirectional_hashtable::internalized_text::internalized_text(suballocator& arena, const text& t) {
    character* copy = nullptr;
    if (t.length() > 0) {
        copy = static_cast<character*>(arena.allocate(t.length() * sizeof(character)));
        for (unsigned long i = 0; i < t.length(); ++i)
            new (copy + i) character(t.characters()[i]);
    }
    value = text(copy, t.length());
}

bidirectional_hashtable::bidirectional_hashtable(memory_allocator_interface&)
    : s_size(0), s_by_symbol(nullptr), s_by_code(nullptr), s_arena(1024, 2.0f) {}

bidirectional_hashtable::~bidirectional_hashtable() = default;

// Returns the first prime not below n: n = 100 gives 193 and n = 0 gives 53. Requests beyond the
// last prime get the last one.
unsigned long bidirectional_hashtable::nearest_prime(unsigned long n) {
    for (unsigned long p : primes)
        if (p >= n)
            return p;
    return primes[sizeof primes / sizeof primes[0] - 1];
}

unsigned long bidirectional_hashtable::hash_text(const text& t) {
    std::uint64_t h = 0;
    for (unsigned long i = 0; i < t.length(); ++i) {
        h = (h << 4) + t.characters()[i].code();
        std::uint64_t g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

// Both arrays get the same size, and every slot starts unused. For example, initialize(1000) gives
// 1543 slots each.
void bidirectional_hashtable::initialize(unsigned long n) {
    s_size = nearest_prime(n);
    s_by_symbol = static_cast<entry*>(s_arena.allocate(s_size * sizeof(entry)));
    s_by_code = static_cast<entry*>(s_arena.allocate(s_size * sizeof(entry)));
    for (unsigned long i = 0; i < s_size; ++i) {
        new (s_by_symbol + i) entry{0, text(), 0};
        new (s_by_code + i) entry{0, text(), 0};
    }
}

namespace {

bool same_name(const text& a, const text& b) {
    return a.length() == b.length() && equal_characters(a.characters(), b.characters(), a.length());
}

}  // namespace

inline bidirectional_hashtable::entry* bidirectional_hashtable::symbol_slot(const text& name) const {
    if (s_size == 0)
        return nullptr;
    // Every name is sought once per tag of every tagged word: the quick
    // hash places it (any hash would do, as a name is found wherever its
    // first insertion put it).
    unsigned long start = hash_characters(name.characters(), name.length(), 0) % s_size;
    unsigned long i = start;
    // Stops at the name or at the first unused slot. A full wrap back to start means every slot
    // holds another name, so it throws.
    while (s_by_symbol[i].used && !same_name(s_by_symbol[i].name, name)) {
        i = (i + 1) % s_size;
        if (i == start)
            throw hashtable_vector_overflow("Hashtable vector overflow");
    }
    return s_by_symbol + i;
}

bidirectional_hashtable::entry* bidirectional_hashtable::code_slot(std::uint32_t code) const {
    if (s_size == 0)
        return nullptr;
    // Codes are placed directly by remainder: code 100 in 53 slots starts at slot 47.
    unsigned long start = code % s_size;
    unsigned long i = start;
    while (s_by_code[i].used && s_by_code[i].code != code) {
        i = (i + 1) % s_size;
        if (i == start)
            throw hashtable_vector_overflow("Hashtable vector overflow");
    }
    return s_by_code + i;
}

// Example: inserting (5, "A") then (7, "A") leaves find_symbol("A") with code 5, while
// find_code(7) still names "A".
void bidirectional_hashtable::insert(std::uint32_t code, const text& name) {
    VELNOR_CHECK(s_size > 0, "fsmread");
    internalized_text copy(s_arena, name);
    entry* by_name = symbol_slot(copy.value);
    if (!by_name->used)
        *by_name = entry{1, copy.value, code};
    entry* by_code = code_slot(code);
    if (!by_code->used)
        *by_code = entry{1, copy.value, code};
}

// A missing name yields the empty slot where probing stopped, with used 0, just as an
// uninitialized table yields no_entry.
const bidirectional_hashtable::entry& bidirectional_hashtable::find_symbol(const text& name) const {
    entry* e = symbol_slot(name);
    return e ? *e : no_entry;
}

const bidirectional_hashtable::entry& bidirectional_hashtable::find_code(std::uint32_t code) const {
    entry* e = code_slot(code);
    return e ? *e : no_entry;
}

}  // namespace velnor

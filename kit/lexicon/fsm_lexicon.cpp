// The finite-state lexicon: chooses the search for its index, codes the
// word and runs the search over its own buffers, growing them when a word
// or a sentence does not fit.
#include "kit/lexicon/fsm_lexicon.h"

#include "kit/foundation/character_hash.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/equal_characters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velnor {

namespace {

// A symbol takes its code byte and at most 1023 filler bytes; a word's code
// string needs no more than this per character, plus its closing bytes.
const unsigned long most_bytes_per_character = 1025;
const unsigned long closing_bytes = 8;

// Outputs longer than this are not taken for words: a machine asking for
// more is reported with the search's own overflow.
const unsigned long largest_output_buffer = 1ul << 26;

}  // namespace

fsm_lexicon::fsm_lexicon(memory_allocator_interface& allocator, const fsmindex& index,
                         unsigned long code_buffer_size, unsigned long output_buffer_size,
                         unsigned long stack_records)
    : s_allocator(allocator),
      s_index(index),
      s_codes(nullptr),
      s_code_size(code_buffer_size),
      s_output(nullptr),
      s_output_size(output_buffer_size),
      s_stack(nullptr),
      s_records(stack_records),
      s_acceptor(index.nid_code() == 1 && index.eps_code() == 1 && index.tagsep_code() != 1) {
    try {
        s_codes = static_cast<unsigned char*>(s_allocator.allocate(s_code_size));
        s_stack = static_cast<stack_record*>(s_allocator.allocate(s_records * sizeof(stack_record)));
        s_output = static_cast<unsigned char*>(s_allocator.allocate(s_output_size));
    } catch (...) {
        if (s_codes)
            s_allocator.deallocate(s_codes);
        if (s_stack)
            s_allocator.deallocate(s_stack);
        throw;
    }
}

fsm_lexicon::~fsm_lexicon() {
    if (s_memo_block)
        s_allocator.deallocate(s_memo_block);
    if (s_long_index)
        s_allocator.deallocate(s_long_index);
    if (s_long_store)
        s_allocator.deallocate(s_long_store);
    s_allocator.deallocate(s_codes);
    if (s_output)
        s_allocator.deallocate(s_output);
    s_allocator.deallocate(s_stack);
}

void fsm_lexicon::resize_result_buffer(unsigned long size) {
    if (s_output) {
        s_allocator.deallocate(s_output);
        s_output = nullptr;
        s_output_size = 0;
    }
    s_output = static_cast<unsigned char*>(s_allocator.allocate(size));
    s_output_size = size;
}

bool fsm_lexicon::valid_function_code(start_state_code code) const {
    if (code == nonexistent_start_state)
        return false;
    return s_index.start_state_code_valid(code);
}

void fsm_lexicon::grow_code_buffer(unsigned long at_least) {
    unsigned long size = s_code_size ? s_code_size : 1;
    while (size < at_least)
        size *= 2;
    unsigned char* bigger = static_cast<unsigned char*>(s_allocator.allocate(size));
    s_allocator.deallocate(s_codes);
    s_codes = bigger;
    s_code_size = size;
}

// A word too long for the code buffer grows the buffer instead of failing
// its document; the bound makes sure that a real overflow still comes out.
unsigned long fsm_lexicon::code_word(const text& word, bool add_eos, bool add_tagsep) {
    const unsigned long most = (word.length() + 1) * most_bytes_per_character + closing_bytes;
    for (;;) {
        try {
            return s_index.string_to_codes(word, s_codes, s_code_size, add_eos, add_tagsep);
        } catch (const buffer_overflow&) {
            if (s_code_size >= most)
                throw;
        }
        grow_code_buffer(s_code_size * 2 < most ? s_code_size * 2 : most);
    }
}

unsigned long fsm_lexicon::code_tags(const text& tags) {
    const unsigned long most = (tags.length() + 1) * most_bytes_per_character + closing_bytes;
    for (;;) {
        try {
            return s_index.tag_string_to_codes(tags, s_codes, s_code_size, false, false);
        } catch (const buffer_overflow&) {
            if (s_code_size >= most)
                throw;
        }
        grow_code_buffer(s_code_size * 2 < most ? s_code_size * 2 : most);
    }
}

namespace {

// A slot's first word: the key in the low bits (never 0, so that an empty
// slot matches nothing), the word's length, then the number of results, or
// in_long_store.
const unsigned length_shift = 12;
const unsigned count_shift = 20;
const std::uint32_t key_and_length_mask = (1u << count_shift) - 1;
const std::uint32_t in_long_store = (1u << (32 - count_shift)) - 1;
const unsigned long cache_line = 64;

}  // namespace

// The slots, all empty, each starting on a cache line.
void fsm_lexicon::make_memo() {
    const unsigned long bytes = memo_slots * memo_slot_words * sizeof(std::uint32_t);
    s_memo_block = s_allocator.allocate(bytes + cache_line);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(s_memo_block);
    s_memo = reinterpret_cast<std::uint32_t*>((at + cache_line - 1) & ~std::uintptr_t(cache_line - 1));
    std::memset(s_memo, 0, bytes);
}

inline std::uint64_t fsm_lexicon::memo_hash(const text& word, std::uint32_t key) {
    return hash_characters(word.characters(), word.length(), (key + 1) * 0x9E3779B97F4A7C15ull);
}

inline std::uint32_t* fsm_lexicon::memo_set(std::uint64_t h) {
    if (!s_memo)
        make_memo();
    // The high bits choose the set.
    const unsigned set_bits = memo_slot_bits - memo_way_bits;
    return s_memo + static_cast<unsigned long>(h >> (64 - set_bits)) * memo_ways * memo_slot_words;
}

// The kept results (each its length and characters), copied into the arena
// and inserted before the position in their order; the first of them.
sequence<text>::iterator fsm_lexicon::recall(const std::uint32_t* r, std::uint32_t count,
                                             sequence<text>::iterator position, suballocator& arena) {
    sequence<text>::iterator first = position;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t n = *r++;
        character* chars = static_cast<character*>(arena.allocate((n ? n : 1) * sizeof(character)));
        if (n)
            std::memcpy(static_cast<void*>(chars), r, n * sizeof(character));
        r += n;
        sequence<text>::iterator at = position.insert_before(text(chars, n));
        if (k == 0)
            first = at;
    }
    return first;
}

bool fsm_lexicon::write_results(std::uint32_t*& w, const std::uint32_t* end, sequence<text>::iterator first,
                                sequence<text>::iterator position, std::uint32_t& count) {
    count = 0;
    for (sequence<text>::iterator it = first; it != position; ++it, ++count) {
        const text& t = *it;
        if (t.length() + 1 > static_cast<unsigned long>(end - w))
            return false;
        *w++ = static_cast<std::uint32_t>(t.length());
        if (t.length())
            std::memcpy(w, t.characters(), t.length() * sizeof(character));
        w += t.length();
    }
    return true;
}

// Keeps the word's results (from first up to the position) in the slot,
// or in the long store when they do not fit; when neither takes them, the
// slot is left empty.
void fsm_lexicon::remember(std::uint32_t* slot, const text& word, std::uint32_t key, std::uint64_t h,
                           sequence<text>::iterator first, sequence<text>::iterator position) {
    slot[0] = 0;
    const unsigned long length = word.length();
    std::uint32_t* w = slot + 1 + length;
    std::uint32_t count;
    if (!write_results(w, slot + memo_slot_words, first, position, count)) {
        if (!keep_long(word, key, h, first, position))
            return;
        count = in_long_store;
    }
    if (length)
        std::memcpy(slot + 1, word.characters(), length * sizeof(character));
    slot[0] = key | static_cast<std::uint32_t>(length) << length_shift | count << count_shift;
}

sequence<text>::iterator fsm_lexicon::lookup(const text& word, start_state_code code, bool inverse,
                                             bool first_only, sequence<text>::iterator position,
                                             suballocator& arena) {
    if (code == nonexistent_start_state)
        throw internal_assertion_failure("assertion failed (function_code != nonexistent_start_state) in fsmlexicon");
    if (s_acceptor && inverse)
        throw internal_assertion_failure("assertion failed (!(fsm_lookup && inverse_lookup)) in fsmlexicon");
    const unsigned long length = word.length();
    if (length >= longest_entry)
        return search(word, code, inverse, first_only, position, arena);
    if (s_memo_resting > 0) {
        --s_memo_resting;
        return search(word, code, inverse, first_only, position, arena);
    }
    if (++s_memo_probes == memo_round) {
        if (s_memo_hits < memo_round / 16)
            s_memo_resting = memo_rest;
        s_memo_probes = 0;
        s_memo_hits = 0;
    }
    // The index is read-only and the search depends on nothing else: the
    // same word and key give the same results.
    const std::uint32_t key = 0x800u | code | (inverse ? 0x100u : 0u) | (first_only ? 0x200u : 0u);
    const std::uint64_t h = memo_hash(word, key);
    if (length >= memo_slot_words)
        return long_lookup(word, key, h, code, inverse, first_only, position, arena);
    std::uint32_t* set = memo_set(h);
    std::uint32_t* const last = set + (memo_ways - 1) * memo_slot_words;
    const std::uint32_t wanted = key | static_cast<std::uint32_t>(length) << length_shift;
    // Where the word's results go when they are not kept: a slot that says
    // they are in the long store, which has since dropped them, takes them
    // again; else an empty slot, else the last one.
    std::uint32_t* slot = nullptr;
    std::uint32_t* empty = nullptr;
    for (std::uint32_t* s = set; s <= last; s += memo_slot_words) {
        const std::uint32_t head = s[0];
        if ((head & key_and_length_mask) != wanted || !equal_characters(s + 1, word.characters(), length)) {
            if (head == 0 && empty == nullptr)
                empty = s;
            continue;
        }
        const std::uint32_t count = head >> count_shift;
        const std::uint32_t* kept = s + 1 + length;
        std::uint32_t n = count;
        if (count == in_long_store) {
            const std::uint32_t* e = find_long(word, key, h);
            if (e == nullptr) {
                slot = s;
                break;
            }
            kept = e + 3 + length;
            n = e[2];
        }
        ++s_memo_hits;
        sequence<text>::iterator first = n == 0 ? position : recall(kept, n, position, arena);
        // A word met again in the last slot, which new words take, moves up
        // and stays: words that come back are not pushed out by a stream of
        // words that share their set.
        if (s == last)
            std::swap_ranges(last, last + memo_slot_words, last - memo_slot_words);
        return first;
    }
    if (slot == nullptr)
        slot = empty ? empty : last;
    sequence<text>::iterator first = search(word, code, inverse, first_only, position, arena);
    remember(slot, word, key, h, first, position);
    return first;
}

void fsm_lexicon::make_long_memo() {
    const unsigned long index_bytes = (2ul << long_index_bits) * sizeof(std::uint32_t);
    s_long_index = static_cast<std::uint32_t*>(s_allocator.allocate(index_bytes));
    std::memset(s_long_index, 0, index_bytes);
    try {
        s_long_store = static_cast<std::uint32_t*>(s_allocator.allocate(long_store_words * sizeof(std::uint32_t)));
    } catch (...) {
        s_allocator.deallocate(s_long_index);
        s_long_index = nullptr;
        throw;
    }
    s_long_used = 0;
}

const std::uint32_t* fsm_lexicon::find_long(const text& word, std::uint32_t key, std::uint64_t h) const {
    if (!s_long_index)
        return nullptr;
    const std::uint32_t* slot = s_long_index + 2 * static_cast<unsigned long>(h >> (64 - long_index_bits));
    if (slot[1] == 0 || slot[0] != static_cast<std::uint32_t>(h))
        return nullptr;
    const std::uint32_t* e = s_long_store + (slot[1] - 1);
    const unsigned long length = word.length();
    return e[0] == key && e[1] == length && std::memcmp(e + 3, word.characters(), length * sizeof(character)) == 0
               ? e
               : nullptr;
}

bool fsm_lexicon::keep_long(const text& word, std::uint32_t key, std::uint64_t h, sequence<text>::iterator first,
                            sequence<text>::iterator position) {
    const unsigned long length = word.length();
    // The entry's size, known before anything is written: a full store is
    // emptied only for an entry that will be kept.
    unsigned long size = 3 + length;
    for (sequence<text>::iterator it = first; it != position && size <= longest_entry; ++it)
        size += 1 + it->length();
    if (size > longest_entry)
        return false;
    if (!s_long_index)
        make_long_memo();
    if (s_long_used + size > long_store_words) {
        std::memset(s_long_index, 0, (2ul << long_index_bits) * sizeof(std::uint32_t));
        s_long_used = 0;
    }
    std::uint32_t* e = s_long_store + s_long_used;
    std::uint32_t* w = e + 3 + length;
    std::uint32_t count;
    write_results(w, e + size, first, position, count);
    e[0] = key;
    e[1] = static_cast<std::uint32_t>(length);
    e[2] = count;
    if (length)
        std::memcpy(e + 3, word.characters(), length * sizeof(character));
    std::uint32_t* slot = s_long_index + 2 * static_cast<unsigned long>(h >> (64 - long_index_bits));
    slot[0] = static_cast<std::uint32_t>(h);
    slot[1] = static_cast<std::uint32_t>(s_long_used + 1);
    s_long_used += size;
    return true;
}

sequence<text>::iterator fsm_lexicon::long_lookup(const text& word, std::uint32_t key, std::uint64_t h,
                                                  start_state_code code, bool inverse, bool first_only,
                                                  sequence<text>::iterator position, suballocator& arena) {
    if (const std::uint32_t* e = find_long(word, key, h)) {
        ++s_memo_hits;
        return e[2] == 0 ? position : recall(e + 3 + word.length(), e[2], position, arena);
    }
    sequence<text>::iterator first = search(word, code, inverse, first_only, position, arena);
    keep_long(word, key, h, first, position);
    return first;
}

sequence<text>::iterator fsm_lexicon::search(const text& word, start_state_code code, bool inverse,
                                             bool first_only, sequence<text>::iterator position,
                                             suballocator& arena) {
    const bool acceptor = s_acceptor;
    if (code_word(word, !inverse, acceptor) == 0)
        return position;
    const fsmindex::index_start_state_block& start = start_state(code);
    if (acceptor)
        return s_index.fsm_lookup(s_codes, start, s_stack, s_records, arena, position);
    for (;;) {
        sequence<text>::iterator before = position;
        --before;
        try {
            if (inverse)
                return s_index.fst_lookup_inverse(s_codes, s_output, s_output_size, start, s_stack, s_records, arena,
                                                  position, first_only);
            return s_index.fst_lookup_forward(s_codes, s_output, s_output_size, start, s_stack, s_records, arena,
                                              position, first_only);
        } catch (const buffer_overflow&) {
            // A long result grows the output buffer and the search runs
            // again; what the failed run inserted is taken out first.
            if (s_output_size >= largest_output_buffer)
                throw;
            ++before;
            position.c->erase(before, position);
        }
        unsigned long size = s_output_size ? s_output_size * 2 : 1024;
        resize_result_buffer(size < largest_output_buffer ? size : largest_output_buffer);
    }
}

sequence<group_struct>::iterator fsm_lexicon::grouper_lookup(const text& tags, start_state_code code, bool,
                                                             sequence<group_struct>::iterator position,
                                                             suballocator& arena) {
    if (code == nonexistent_start_state)
        throw internal_assertion_failure("assertion failed (function_code != nonexistent_start_state) in fsmlexicon");
    unsigned long length = code_tags(tags);
    s_types.reset_bars();
    return s_index.grouper_fsm_lookup(s_codes, length, start_state(code), s_stack, s_records, arena,
                                      position, s_types, s_locations);
}

}  // namespace velnor

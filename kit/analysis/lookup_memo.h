#ifndef VELNOR_ANALYSIS_LOOKUP_MEMO_H
#define VELNOR_ANALYSIS_LOOKUP_MEMO_H

// What a stage's lexicon lookups answered, by key, while the stage is built:
// most words of a document are frequent ones, and a lookup of the same key in
// the same lexicon always gives the same list, so a repeat costs one hash
// probe instead of a walk through the finite-state index.
//
// The memo copies the keys into its own storage. The result texts are views
// that it keeps as given: the caller makes them in an arena that outlives the
// memo (the stage's own). A stage holds such a memo only while it looks words
// up (its constructor); a memo without results (keys and figures only) may
// outlive the stage with an owner that lives as long as the lexicons (the
// tagger's pooled activation). The memo is bounded: when an addition would
// pass the limit of entries, key characters or results, it empties itself
// and fills again, so a long document never makes it grow past the limits.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/character_hash.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/equal_characters.h"
#include "kit/lexicon/lexicon.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace velnor {

// The hash lookup_memo::hash gives a key, made from the key's pieces in turn:
// a caller whose key is several texts (a word and its tag, a chain of
// spellings) hashes it without putting them end to end first.
class piecewise_key_hash {
public:
    void add(const character* c, unsigned long length) {
        unsigned long i = 0;
        if (s_pending && length > 0) {
            const character pair_of[2] = {s_pending_character, c[0]};
            mix_pair(pair_of);
            s_pending = false;
            i = 1;
        }
        // Two pairs a step: the same mixing, half the loop's own work.
        for (; i + 4 <= length; i += 4) {
            mix_pair(c + i);
            mix_pair(c + i + 2);
        }
        if (i + 2 <= length) {
            mix_pair(c + i);
            i += 2;
        }
        if (i < length) {
            s_pending_character = c[i];
            s_pending = true;
        }
    }
    void add(character c) { add(&c, 1); }
    std::uint64_t value() const {
        std::uint64_t h = s_h;
        if (s_pending)
            h = (h ^ s_pending_character.code()) * mix;
        h = (h ^ (h >> 29)) * mix;
        return h ^ (h >> 32);
    }

private:
    static constexpr std::uint64_t mix = 0x9E3779B97F4A7C15ull;
    void mix_pair(const character* c) {
        std::uint64_t pair;
        std::memcpy(&pair, c, sizeof pair);
        s_h = (s_h ^ pair) * mix;
    }
    std::uint64_t s_h = 14695981039346656037ull;
    character s_pending_character;
    bool s_pending = false;
};

namespace lookup_memo_slots {

// The memos keep open-addressed slots (linear probing): a key's hash in the
// high half, the 1-based place of its entry in the low half, 0 for a free
// slot.
const std::uint64_t hash_half = 0xFFFFFFFF00000000ull;

// The entry `entry_at` gives for the first place whose slot carries the
// hash and whose key it finds equal; null at the first free slot.
template <class EntryAt>
auto find(const std::vector<std::uint64_t>& slots, std::uint64_t h, EntryAt entry_at) -> decltype(entry_at(0u)) {
    const unsigned long mask = slots.size() - 1;
    const std::uint64_t high = h & hash_half;
    for (unsigned long i = static_cast<unsigned long>(h) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots[i];
        if (slot == 0)
            return nullptr;
        if ((slot & hash_half) != high)
            continue;
        if (const auto e = entry_at(static_cast<std::uint32_t>(slot) - 1))
            return e;
    }
}

// Marks the entry at `at` in the first free slot from the hash's place; the
// slots must have one.
void place(std::vector<std::uint64_t>& slots, std::uint64_t h, unsigned long at);

}  // namespace lookup_memo_slots

class lookup_memo {
public:
    // The head of an entry; the key's characters follow it in the memo's
    // storage, so that a probe that finds its key reads one place.
    struct entry {
        std::uint32_t key_length;
        std::uint32_t results_at;
        std::uint32_t result_count;
        // The caller's own figure, kept with the results.
        std::uint32_t value;
    };

    static constexpr unsigned long default_entry_limit = 4096;

    explicit lookup_memo(unsigned long entry_limit = default_entry_limit);

    lookup_memo(const lookup_memo&) = delete;
    lookup_memo& operator=(const lookup_memo&) = delete;

    static std::uint64_t hash(const character* key, unsigned long length) {
        // The low bits choose the slot, the high ones are kept in it: both
        // halves are mixed together.
        const std::uint64_t h = hash_characters(key, length, 14695981039346656037ull);
        return h ^ (h >> 32);
    }

    // The entry of the key, or null; `h` is hash(key, length).
    const entry* find(const character* key, unsigned long length, std::uint64_t h) const;
    // The same for a key the caller holds in pieces: `same(stored)` tells
    // whether the stored key's characters (length of them, as bytes at
    // `stored`) are the caller's.
    template <class Same>
    const entry* find_by(std::uint64_t h, unsigned long length, Same same) const {
        return lookup_memo_slots::find(s_slots, h, [&](std::uint32_t at) -> const entry* {
            const entry* e = s_entries.data() + at;
            return e->key_length == length && same(static_cast<const void*>(e + 1)) ? e : nullptr;
        });
    }
    // Adds a key that find() did not find, with the results [first, last)
    // and the value. The entry, and results(), are valid until the next
    // add().
    template <class Iterator>
    const entry& add(const character* key, unsigned long length, std::uint64_t h, Iterator first, Iterator last,
                     std::uint32_t value) {
        make_room(length);
        const unsigned long results_at = s_results.size();
        for (; first != last; ++first)
            s_results.push_back(*first);
        return insert(key, length, h, results_at, value);
    }
    const text* results(const entry& e) const { return s_results.data() + e.results_at; }

    unsigned long size() const { return s_count; }
    void clear();

private:
    // Empties the memo when one more key of this length could pass a limit.
    void make_room(unsigned long key_length);
    const entry& insert(const character* key, unsigned long length, std::uint64_t h, unsigned long results_at,
                        std::uint32_t value);
    // Puts the entry at `at` (whose hash is h) in its slot.
    void place(std::uint64_t h, unsigned long at);
    // Doubles the slots, placing every entry again.
    void grow_slots();
    unsigned long s_entry_limit;
    unsigned long s_character_limit;
    unsigned long s_result_limit;
    unsigned long s_count = 0;
    unsigned long s_key_characters = 0;
    // Each entry's head, then its key's characters in as many units as
    // they need.
    std::vector<entry> s_entries;
    std::vector<text> s_results;
    // Open addressing, linear probing: 0 is an empty slot, else the high
    // half of the entry's hash over the place of its head plus one, so that
    // a probe reads only the entry that is most likely its own.
    std::vector<std::uint64_t> s_slots;
};

// A lexicon's answers kept from one stage to the next. A stage made for
// every segment takes its pooled lexicon anew each time, and real text
// repeats its words across segments far more than within one: the answers
// are kept with the lexicon itself (lexicon::attachment), which lives as
// long as they stay true. Each word's answer is one record in one store
// (its hash, its length and its results' count, its characters, then each
// result's length and characters), so that a repeat reads a slot and one
// place. Bounded: past its limits it empties and fills again.
class kept_lookups : public lexicon::attachment {
public:
    static constexpr unsigned long entry_limit = 16384;
    // Characters (words, results and the records' heads) kept before the
    // answers start afresh: 4 MB.
    static constexpr unsigned long store_limit = 1ul << 20;

    kept_lookups();

    // The lexicon's kept answers, made on first use; null when it keeps
    // something else.
    static kept_lookups* of(lexicon& l);

    // A word's results as the lexicon's lookup gives them (sorted, without
    // duplicates), read in place: valid until the next look_up or lookup.
    class answers {
    public:
        answers(const character* first, unsigned long count) : s_first(first), s_count(count) {}
        unsigned long size() const { return s_count; }
        template <class Each>
        void each(Each f) const {
            const character* p = s_first;
            for (unsigned long i = 0; i < s_count; ++i) {
                const unsigned long n = p->code();
                f(text(p + 1, n));
                p += 1 + n;
            }
        }

    private:
        const character* s_first;
        unsigned long s_count;
    };
    // The word's answers; the lexicon is asked when they are not kept. `l`
    // must be the lexicon this belongs to. Inline, as the next: a stage
    // asks for every word.
    answers look_up(lexicon& l, const text& word) {
        const std::uint64_t h = lookup_memo::hash(word.characters(), word.length());
        if (const character* r = find(word, h))
            return answers_of(r);
        return ask(l, word, h);
    }
    // As look_up(l, word_tag_key(key, word, tag)); the key is made only
    // when the lexicon is asked. Inline: a stage asks for every word.
    answers look_up(lexicon& l, const text& word, const text& tag, std::vector<character>& key) {
        const character opening(0xFFFFFFFEu);
        const character closing(0xFFFFFFFFu);
        piecewise_key_hash hash;
        hash.add(word.characters(), word.length());
        hash.add(opening);
        hash.add(tag.characters(), tag.length());
        hash.add(closing);
        const std::uint64_t h = hash.value();
        const unsigned long w = word.length();
        const unsigned long t = tag.length();
        const character* r = lookup_memo_slots::find(s_slots, h, [&](std::uint32_t at) -> const character* {
            const character* record = s_store.data() + at;
            const character* k = record + record_head;
            return record[2].code() == w + t + 2 && equal_characters(k, word.characters(), w) && k[w] == opening &&
                           equal_characters(k + w + 1, tag.characters(), t) && k[w + 1 + t] == closing
                       ? record
                       : nullptr;
        });
        return r ? answers_of(r) : ask(l, word, tag, key, h);
    }

    // As l.lookup(word, position, arena): the word's results, each a copy
    // in the arena, inserted before `position` in the lexicon's order; the
    // first of them, or `position` when there is none.
    sequence<text>::iterator lookup(lexicon& l, const text& word, sequence<text>::iterator position,
                                    suballocator& arena);

    unsigned long size() const { return s_count; }

private:
    // The record of the word, or null.
    const character* find(const text& word, std::uint64_t h) const {
        const unsigned long n = word.length();
        return lookup_memo_slots::find(s_slots, h, [&](std::uint32_t at) -> const character* {
            const character* r = s_store.data() + at;
            return r[2].code() == n && equal_characters(r + record_head, word.characters(), n) ? r : nullptr;
        });
    }
    // A record: the hash's two halves, the word's length, the results'
    // count, the word, then each result's length and characters.
    static constexpr unsigned long record_head = 4;
    // The answers of a word not kept (hash h), from the lexicon.
    answers ask(lexicon& l, const text& word, std::uint64_t h);
    answers ask(lexicon& l, const text& word, const text& tag, std::vector<character>& key, std::uint64_t h);
    static answers answers_of(const character* record) {
        return answers(record + record_head + record[2].code(), record[3].code());
    }
    // Keeps the word's results [first, last); returns its record.
    const character* add(const text& word, std::uint64_t h, sequence<text>::iterator first,
                         sequence<text>::iterator last);
    void place(std::uint64_t h, unsigned long at);
    void clear();

    // Open addressing, linear probing: 0 is empty, else the high half of
    // the word's hash over the record's place in the store plus one.
    std::vector<std::uint64_t> s_slots;
    std::vector<character> s_store;
    unsigned long s_count = 0;
    // Where look_up asks the lexicon about a word not kept yet, and reads
    // the results of one too large to keep.
    suballocator s_lookup_arena;
    std::vector<character> s_fallback;
};

}  // namespace velnor

#endif

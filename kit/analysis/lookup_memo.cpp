#include "kit/analysis/lookup_memo.h"

#include "kit/analysis/stage_support.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace velnor {

// Keys are compared as bytes: a character is its code point and nothing
// else.
static_assert(sizeof(character) == sizeof(std::uint32_t) && std::is_trivially_copyable<character>::value,
              "a character compares as its bytes");

namespace {

// A stage looks up a few hundred distinct words on average: the memo
// starts with room for them (slots at most half full) and grows to its
// limit only when a document needs it.
const unsigned long first_slot_count = 1024;

// A key's characters are kept in entry-sized units after its head.
const unsigned long characters_per_unit = sizeof(lookup_memo::entry) / sizeof(character);
static_assert(sizeof(lookup_memo::entry) % sizeof(character) == 0, "whole characters in a unit");

unsigned long key_units(unsigned long length) { return (length + characters_per_unit - 1) / characters_per_unit; }

}  // namespace

lookup_memo::lookup_memo(unsigned long entry_limit)
    : s_entry_limit(std::max<unsigned long>(entry_limit, 1)),
      // Room for words of about 16 characters, and 4 results each, on
      // average; longer ones empty the memo sooner.
      s_character_limit(16 * s_entry_limit),
      s_result_limit(4 * s_entry_limit),
      s_slots(first_slot_count, 0) {
    // What a stage of a few hundred words needs, at once.
    s_entries.reserve(first_slot_count / 2 * 4);
    s_results.reserve(first_slot_count / 2);
}

const lookup_memo::entry* lookup_memo::find(const character* key, unsigned long length, std::uint64_t h) const {
    return lookup_memo_slots::find(s_slots, h, [&](std::uint32_t at) -> const entry* {
        const entry* e = s_entries.data() + at;
        return e->key_length == length && (length == 0 || std::memcmp(key, e + 1, length * sizeof(character)) == 0)
                   ? e
                   : nullptr;
    });
}

void lookup_memo::make_room(unsigned long key_length) {
    if (s_count >= s_entry_limit || s_key_characters + key_length > s_character_limit ||
        s_results.size() >= s_result_limit)
        clear();
}

const lookup_memo::entry& lookup_memo::insert(const character* key, unsigned long length, std::uint64_t h,
                                              unsigned long results_at, std::uint32_t value) {
    const unsigned long at = s_entries.size();
    s_entries.push_back(entry{static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(results_at),
                              static_cast<std::uint32_t>(s_results.size() - results_at), value});
    s_entries.resize(at + 1 + key_units(length));
    if (length)
        std::memcpy(static_cast<void*>(s_entries.data() + at + 1), key, length * sizeof(character));
    ++s_count;
    s_key_characters += length;
    // At most half the slots in use: probes stay short.
    if (2 * s_count > s_slots.size())
        grow_slots();
    else
        place(h, at);
    return s_entries[at];
}

void lookup_memo::place(std::uint64_t h, unsigned long at) { lookup_memo_slots::place(s_slots, h, at); }

void lookup_memo::grow_slots() {
    std::vector<std::uint64_t> doubled(2 * s_slots.size(), 0u);
    s_slots.swap(doubled);
    // Each key stands after its head: its hash is made again from a copy
    // of it (doubling is rare, and the copy reads the stored bytes as the
    // characters they were).
    std::vector<character> key;
    for (unsigned long at = 0; at < s_entries.size(); at += 1 + key_units(s_entries[at].key_length)) {
        const unsigned long length = s_entries[at].key_length;
        key.resize(length);
        if (length)
            std::memcpy(static_cast<void*>(key.data()), s_entries.data() + at + 1, length * sizeof(character));
        place(hash(key.data(), length), at);
    }
}

void lookup_memo::clear() {
    // The vectors keep their capacity: filling again allocates nothing.
    s_entries.clear();
    s_results.clear();
    s_count = 0;
    s_key_characters = 0;
    std::fill(s_slots.begin(), s_slots.end(), 0u);
}

// ---- kept_lookups ----

namespace {

const unsigned long first_kept_slots = 1024;
// The block a word's lookup starts in, every time: an arena left to grow
// by its factor after each clearing would double its next block with
// every word asked about.
const unsigned long lookup_block = 4096;

std::uint64_t hash_of(const character* r) {
    return static_cast<std::uint64_t>(r[0].code()) | static_cast<std::uint64_t>(r[1].code()) << 32;
}

}  // namespace

kept_lookups::kept_lookups() : s_slots(first_kept_slots, 0), s_lookup_arena(lookup_block, 2.0f) {}

kept_lookups* kept_lookups::of(lexicon& l) {
    if (lexicon::attachment* a = l.attached())
        return dynamic_cast<kept_lookups*>(a);
    kept_lookups* made = new kept_lookups;
    l.attach(std::unique_ptr<lexicon::attachment>(made));
    return made;
}

void kept_lookups::place(std::uint64_t h, unsigned long at) { lookup_memo_slots::place(s_slots, h, at); }

void kept_lookups::clear() {
    std::fill(s_slots.begin(), s_slots.end(), 0);
    s_store.clear();
    s_count = 0;
}

const character* kept_lookups::add(const text& word, std::uint64_t h, sequence<text>::iterator first,
                                   sequence<text>::iterator last) {
    unsigned long units = record_head + word.length();
    unsigned long count = 0;
    for (sequence<text>::iterator i = first; i != last; ++i, ++count)
        units += 1 + i->length();
    if (units > store_limit / 4)
        return nullptr;  // never kept: it would crowd out everything else
    if (s_count + 1 > entry_limit || s_store.size() + units > store_limit)
        clear();
    if (2 * (s_count + 1) > s_slots.size()) {
        std::vector<std::uint64_t>(2 * s_slots.size(), 0).swap(s_slots);
        for (unsigned long at = 0; at < s_store.size();) {
            const character* r = s_store.data() + at;
            place(hash_of(r), at);
            unsigned long next = at + record_head + r[2].code();
            for (std::uint32_t k = 0; k < r[3].code(); ++k)
                next += 1 + s_store[next].code();
            at = next;
        }
    }
    const unsigned long at = s_store.size();
    s_store.push_back(character(static_cast<std::uint32_t>(h)));
    s_store.push_back(character(static_cast<std::uint32_t>(h >> 32)));
    s_store.push_back(character(static_cast<std::uint32_t>(word.length())));
    s_store.push_back(character(static_cast<std::uint32_t>(count)));
    s_store.insert(s_store.end(), word.characters(), word.characters() + word.length());
    for (sequence<text>::iterator i = first; i != last; ++i) {
        s_store.push_back(character(static_cast<std::uint32_t>(i->length())));
        s_store.insert(s_store.end(), i->characters(), i->characters() + i->length());
    }
    place(h, at);
    ++s_count;
    return s_store.data() + at;
}

kept_lookups::answers kept_lookups::ask(lexicon& l, const text& word, const text& tag, std::vector<character>& key,
                                        std::uint64_t h) {
    return ask(l, word_tag_key(key, word, tag), h);
}

kept_lookups::answers kept_lookups::ask(lexicon& l, const text& word, std::uint64_t h) {
    s_lookup_arena.clear();
    s_lookup_arena.allocate_new_block(lookup_block);
    sequence<text> results(s_lookup_arena);
    l.lookup(word, results.end(), s_lookup_arena);
    if (const character* r = add(word, h, results.begin(), results.end()))
        return answers_of(r);
    // Too large to keep: read from a record of its own.
    s_fallback.clear();
    unsigned long count = 0;
    for (const text& t : results) {
        s_fallback.push_back(character(static_cast<std::uint32_t>(t.length())));
        s_fallback.insert(s_fallback.end(), t.characters(), t.characters() + t.length());
        ++count;
    }
    return answers(s_fallback.data(), count);
}

sequence<text>::iterator kept_lookups::lookup(lexicon& l, const text& word, sequence<text>::iterator position,
                                              suballocator& arena) {
    const std::uint64_t h = lookup_memo::hash(word.characters(), word.length());
    if (const character* r = find(word, h)) {
        sequence<text>::iterator first = position;
        bool none = true;
        answers(r + record_head + r[2].code(), r[3].code()).each([&](const text& t) {
            const unsigned long n = t.length() > 0 ? t.length() : 1;
            character* c = static_cast<character*>(arena.allocate(n * sizeof(character)));
            std::copy(t.characters(), t.characters() + t.length(), c);
            sequence<text>::iterator at = position.insert_before(text(c, t.length()));
            if (none)
                first = at;
            none = false;
        });
        return first;
    }
    sequence<text>::iterator first = l.lookup(word, position, arena);
    add(word, h, first, position);
    return first;
}

void lookup_memo_slots::place(std::vector<std::uint64_t>& slots, std::uint64_t h, unsigned long at) {
    const unsigned long mask = slots.size() - 1;
    unsigned long i = static_cast<unsigned long>(h) & mask;
    while (slots[i] != 0)
        i = (i + 1) & mask;
    slots[i] = (h & hash_half) | static_cast<std::uint32_t>(at + 1);
}

}  // namespace velnor

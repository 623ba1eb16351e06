#include "kit/analysis/lookup_memo.h"

#include "kit/foundation/character_hash.h"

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

std::uint64_t lookup_memo::hash(const character* key, unsigned long length) {
    // The low bits choose the slot, the high ones are kept in it: both
    // halves are mixed together.
    const std::uint64_t h = hash_characters(key, length, 14695981039346656037ull);
    return h ^ (h >> 32);
}

const lookup_memo::entry* lookup_memo::find(const character* key, unsigned long length, std::uint64_t h) const {
    const unsigned long mask = s_slots.size() - 1;
    const std::uint64_t high = h & 0xFFFFFFFF00000000ull;
    for (unsigned long i = static_cast<unsigned long>(h) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = s_slots[i];
        if (slot == 0)
            return nullptr;
        if ((slot & 0xFFFFFFFF00000000ull) != high)
            continue;
        const entry* e = s_entries.data() + (static_cast<std::uint32_t>(slot) - 1);
        if (e->key_length == length &&
            (length == 0 || std::memcmp(key, e + 1, length * sizeof(character)) == 0))
            return e;
    }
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

void lookup_memo::place(std::uint64_t h, unsigned long at) {
    const unsigned long mask = s_slots.size() - 1;
    unsigned long i = static_cast<unsigned long>(h) & mask;
    while (s_slots[i] != 0)
        i = (i + 1) & mask;
    s_slots[i] = slot_of(h, at);
}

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

kept_lookups::kept_lookups() : s_memo(entry_limit), s_characters(64 * 1024, 1.0f) {}

kept_lookups* kept_lookups::of(lexicon& l) {
    if (lexicon::attachment* a = l.attached())
        return dynamic_cast<kept_lookups*>(a);
    kept_lookups* made = new kept_lookups;
    l.attach(std::unique_ptr<lexicon::attachment>(made));
    return made;
}

namespace {

text copy_in(suballocator& arena, const text& t) {
    const unsigned long n = t.length() > 0 ? t.length() : 1;
    character* c = static_cast<character*>(arena.allocate(n * sizeof(character)));
    std::copy(t.characters(), t.characters() + t.length(), c);
    return text(c, t.length());
}

}  // namespace

sequence<text>::iterator kept_lookups::lookup(lexicon& l, const text& word, sequence<text>::iterator position,
                                              suballocator& arena) {
    const std::uint64_t h = lookup_memo::hash(word.characters(), word.length());
    if (const lookup_memo::entry* known = s_memo.find(word.characters(), word.length(), h)) {
        const text* r = s_memo.results(*known);
        sequence<text>::iterator first = position;
        for (std::uint32_t i = 0; i < known->result_count; ++i) {
            sequence<text>::iterator at = position.insert_before(copy_in(arena, r[i]));
            if (i == 0)
                first = at;
        }
        return first;
    }
    sequence<text>::iterator first = l.lookup(word, position, arena);
    if (s_characters.get_bytes_allocated() > character_bytes_limit) {
        s_memo.clear();
        s_characters.clear();
    }
    s_kept.clear();
    for (sequence<text>::iterator i = first; i != position; ++i)
        s_kept.push_back(copy_in(s_characters, *i));
    s_memo.add(word.characters(), word.length(), h, s_kept.begin(), s_kept.end(), 0);
    return first;
}

}  // namespace velnor

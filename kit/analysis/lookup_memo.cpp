#include "kit/analysis/lookup_memo.h"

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

}  // namespace

lookup_memo::lookup_memo(unsigned long entry_limit)
    : s_entry_limit(std::max<unsigned long>(entry_limit, 1)),
      // Room for words of about 16 characters, and 4 results each, on
      // average; longer ones empty the memo sooner.
      s_character_limit(16 * s_entry_limit),
      s_result_limit(4 * s_entry_limit),
      s_slots(first_slot_count, 0) {
    // What a stage of a few hundred words needs, at once.
    s_entries.reserve(first_slot_count / 2);
    s_keys.reserve(8 * first_slot_count);
    s_results.reserve(first_slot_count / 2);
}

std::uint64_t lookup_memo::hash(const character* key, unsigned long length) {
    // FNV-1a over the code points.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned long i = 0; i < length; ++i) {
        h ^= key[i].code();
        h *= 1099511628211ull;
    }
    return h ^ (h >> 29);
}

const lookup_memo::entry* lookup_memo::find(const character* key, unsigned long length, std::uint64_t h) const {
    const unsigned long mask = s_slots.size() - 1;
    for (unsigned long i = static_cast<unsigned long>(h) & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = s_slots[i];
        if (slot == 0)
            return nullptr;
        const entry& e = s_entries[slot - 1];
        if (e.hash == h && e.key_length == length &&
            (length == 0 || std::memcmp(key, s_keys.data() + e.key_at, length * sizeof(character)) == 0))
            return &e;
    }
}

void lookup_memo::make_room(unsigned long key_length) {
    if (s_entries.size() >= s_entry_limit || s_keys.size() + key_length > s_character_limit ||
        s_results.size() >= s_result_limit)
        clear();
}

const lookup_memo::entry& lookup_memo::insert(const character* key, unsigned long length, std::uint64_t h,
                                              unsigned long results_at, std::uint32_t value) {
    const unsigned long key_at = s_keys.size();
    s_keys.insert(s_keys.end(), key, key + length);
    s_entries.push_back(entry{key_at, length, results_at, s_results.size() - results_at, h, value});
    // At most half the slots in use: probes stay short.
    if (2 * s_entries.size() > s_slots.size())
        grow_slots();
    else
        place(s_entries.size() - 1);
    return s_entries.back();
}

void lookup_memo::place(unsigned long index) {
    const unsigned long mask = s_slots.size() - 1;
    unsigned long i = static_cast<unsigned long>(s_entries[index].hash) & mask;
    while (s_slots[i] != 0)
        i = (i + 1) & mask;
    s_slots[i] = static_cast<std::uint32_t>(index + 1);
}

void lookup_memo::grow_slots() {
    std::vector<std::uint32_t> doubled(2 * s_slots.size(), 0u);
    s_slots.swap(doubled);
    for (unsigned long i = 0; i < s_entries.size(); ++i)
        place(i);
}

void lookup_memo::clear() {
    // The vectors keep their capacity: filling again allocates nothing.
    s_keys.clear();
    s_results.clear();
    s_entries.clear();
    std::fill(s_slots.begin(), s_slots.end(), 0u);
}

}  // namespace velnor

// Arc tables of wide states. A state's explicit arcs are a chain of
// siblings that find_arc walks one by one until it meets the code; a state
// with dozens of arcs (a letter class looping on itself, the first letter of
// every word) costs dozens of steps on every character of every lookup. For
// the label positions where such a chain begins, the answer of the walk for
// each of the 64 codes is worked out once when the index is loaded, and
// find_arc reads it in one step. Only the walk decides what is stored, so a
// table answers exactly as the walk would; what the walk could not read
// (damage) stays with the walk, which reports it at the lookup as before.
#include "kit/lexicon/fsmindex.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velnor {

namespace {

// A chain shorter than this costs the walk no more than the table's probe.
const unsigned long wide_state_arcs = 4;
// The tables take at most this many bytes beyond half the machine's size.
const unsigned long arc_table_allowance = 64 * 1024;
// Arcs of a state carry distinct codes: a longer chain loops.
const unsigned long most_chain = 256;

std::uint32_t arc_slot_of(std::uint32_t position, std::uint64_t mask) {
    return static_cast<std::uint32_t>((position * 0x9E3779B1u >> 7) & mask);
}

}  // namespace

const std::uint32_t* fsmindex::marked_arc_table(std::uint32_t label) const {
    const std::uint64_t mask = s_arc_table_slots.size() - 1;
    for (std::uint64_t i = arc_slot_of(label, mask);; i = (i + 1) & mask) {
        const std::uint64_t slot = s_arc_table_slots[i];
        if (slot == 0)
            return nullptr;
        if (static_cast<std::uint32_t>(slot) == label + 1)
            return s_arc_tables.data() + (slot >> 32) * arc_table_entries;
    }
}

void fsmindex::make_arc_tables() {
    s_arc_tables.clear();
    s_arc_table_marks.clear();
    s_arc_table_slots.clear();
    if (s_sibling_blocks.empty())
        return;
    // The noted siblings: every label that has one, and where it leads.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> next;
    for (std::size_t block = 0; block < s_sibling_blocks.size(); ++block) {
        const std::uint64_t* notes = s_sibling_notes.data() + s_sibling_blocks[block];
        std::uint32_t k = 0;
        for (unsigned bit = 0; bit < 64; ++bit)
            if (notes[0] >> bit & 1)
                next.emplace_back(static_cast<std::uint32_t>(block * 64 + bit),
                                  static_cast<std::uint32_t>(notes[1 + k++]));
    }
    // A chain begins at a label that no other label has as its sibling.
    std::vector<std::uint32_t> followers;
    followers.reserve(next.size());
    for (const auto& n : next)
        followers.push_back(n.second);
    std::sort(followers.begin(), followers.end());
    // Where find_arc starts: the chain's first label, and its first label
    // past the diacritic arcs of each start state's limit.
    std::vector<unsigned char> limits;
    const unsigned char* functions = start_state_function_table();
    for (unsigned c = 1; c <= functions[0]; ++c)
        if (functions[c] != 255 && functions[c] < s_header[47])
            limits.push_back(start_state_block(functions[c]).diacritic_limit());
    std::sort(limits.begin(), limits.end());
    limits.erase(std::unique(limits.begin(), limits.end()), limits.end());

    // The arcs from a label to the chain's end (as far as siblings were noted).
    auto arcs_from = [&](std::uint32_t label) {
        unsigned long n = 1;
        std::uint32_t at = label;
        unsigned char byte = fsm_byte(at);
        std::uint32_t target;
        while ((byte & 2) && n <= most_chain && noted_sibling(at, target, byte) && is_label(byte)) {
            at = target;
            ++n;
        }
        return n;
    };
    std::vector<std::pair<unsigned long, std::uint32_t>> wide;  // arcs, position
    for (const auto& n : next) {
        const std::uint32_t head = n.first;
        if (std::binary_search(followers.begin(), followers.end(), head))
            continue;
        std::vector<std::uint32_t> starts(1, head);
        for (unsigned char limit : limits) {
            std::uint32_t at = head;
            unsigned char byte = fsm_byte(at);
            std::uint32_t target;
            // A damaged machine may lead its siblings round in a loop.
            for (unsigned long steps = 0; steps < most_chain && (byte & 0xFC) < limit && (byte & 2) &&
                                          noted_sibling(at, target, byte) && is_label(byte);
                 ++steps)
                at = target;
            starts.push_back(at);
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (std::uint32_t start : starts) {
            const unsigned long arcs = arcs_from(start);
            if (arcs >= wide_state_arcs)
                wide.emplace_back(arcs, start);
        }
    }
    if (wide.empty())
        return;
    // The widest first, as many as the allowance holds.
    std::sort(wide.begin(), wide.end(), [](const std::pair<unsigned long, std::uint32_t>& a,
                                           const std::pair<unsigned long, std::uint32_t>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const unsigned long table_bytes = arc_table_entries * sizeof(std::uint32_t);
    const std::size_t most = (s_fsm_length / 2 + arc_table_allowance) / table_bytes;
    if (wide.size() > most)
        wide.resize(most);

    std::size_t size = 4;
    while (size < 2 * wide.size())
        size *= 2;
    s_arc_table_slots.assign(size, 0);
    s_arc_table_marks.assign(s_fsm_length / 64 + 1, 0);
    s_arc_tables.assign(wide.size() * arc_table_entries, 0);
    const std::uint64_t mask = size - 1;
    for (std::size_t t = 0; t < wide.size(); ++t) {
        const std::uint32_t start = wide[t].second;
        std::uint32_t* table = s_arc_tables.data() + t * arc_table_entries;
        for (unsigned code = 0; code < arc_table_entries; ++code) {
            std::uint32_t arc = 0;
            try {
                table[code] = walk_to_arc(start, static_cast<unsigned char>(code << 2), arc) ? arc + 1 : 0;
            } catch (...) {
                table[code] = ask_the_walk;
            }
        }
        std::uint64_t i = arc_slot_of(start, mask);
        while (s_arc_table_slots[i] != 0)
            i = (i + 1) & mask;
        s_arc_table_slots[i] = std::uint64_t(t) << 32 | (start + 1u);
        s_arc_table_marks[start >> 6] |= std::uint64_t(1) << (start & 63);
    }
}

}  // namespace velnor

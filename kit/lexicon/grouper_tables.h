#ifndef VELNOR_LEXICON_GROUPER_TABLES_H
#define VELNOR_LEXICON_GROUPER_TABLES_H

// What one finite-state lexicon keeps for its grouper runs: the group type
// names with their two marks per lookup, and the cache of the types (and
// their contexts) found behind each *TYPE* arc of the machine.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <cstdint>

namespace velnor {

// One group found by a grouper lookup: its type name (held by the lexicon's
// type table) and its tags [start, end) by tag index.
struct group_struct {
    text type;
    std::uint64_t start;
    std::uint64_t end;
};

// The bars of one group type during one lookup, as positions in the coded
// tag string.
struct group_limits {
    std::uint64_t furthest_end;  // the furthest pattern end taken
    std::uint64_t emitted_end;   // the end of the last group emitted
};

class group_type_table {
public:
    group_type_table();
    group_type_table(const group_type_table&) = delete;
    group_type_table& operator=(const group_type_table&) = delete;

    // The index of the name, which is copied and appended when new.
    unsigned long add_group(const text& name);
    void reset_bars();

    unsigned long size() const { return s_names.size(); }
    const text& name(unsigned long type) const { return s_names[type]; }
    group_limits& bars(unsigned long type) { return s_bars[type]; }

private:
    suballocator s_arena;
    resizable_array<text> s_names;
    resizable_array<group_limits> s_bars;
};

// A group type that may end at a machine location: where its context arcs
// begin and the label byte there, or complete when it has no context.
struct group_context {
    unsigned long type;
    std::uint32_t location;
    unsigned char arc;
    bool complete;
};

class loc_to_type_list_map {
public:
    loc_to_type_list_map();
    loc_to_type_list_map(const loc_to_type_list_map&) = delete;
    loc_to_type_list_map& operator=(const loc_to_type_list_map&) = delete;

    // Appends the record unless the location's list already has the type.
    void add_group(unsigned long type, unsigned long location, std::uint32_t context_location, unsigned char arc,
                   bool complete);
    // The location's list, or an empty one.
    const resizable_array<group_context>& get_groups(unsigned long location) const;
    bool has_location(unsigned long location) const { return s_map.find(location) != s_map.end(); }
    // Marks a location as decoded even when no type was found there.
    void add_location(unsigned long location);

private:
    suballocator s_arena;
    resizable_array<group_context> s_empty;
    hash_map<unsigned long, resizable_array<group_context>> s_map;
};

}  // namespace velnor

#endif

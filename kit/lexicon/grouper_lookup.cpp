// Grouper lookup: tag patterns of a grouper machine over the coded tags of
// one sentence, with the type names and contexts behind each pattern end.
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsmindex.h"

#include <vector>

namespace velnor {

// ---------------------------------------------------------------------------
// Tables

group_type_table::group_type_table() : s_arena(1024, 2.0f) {}

unsigned long group_type_table::add_group(const text& name) {
    for (unsigned long i = 0; i < s_names.size(); ++i)
        if (s_names[i] == name)
            return i;
    character* copy = nullptr;
    if (name.length() > 0) {
        copy = static_cast<character*>(s_arena.allocate(name.length() * sizeof(character)));
        for (unsigned long i = 0; i < name.length(); ++i)
            copy[i] = name.characters()[i];
    }
    s_names.push_back(text(copy, name.length()));
    s_bars.push_back(group_limits{0, 0});
    return s_names.size() - 1;
}

void group_type_table::reset_bars() {
    for (unsigned long i = 0; i < s_bars.size(); ++i)
        s_bars[i] = group_limits{0, 0};
}

loc_to_type_list_map::loc_to_type_list_map() : s_arena(1024, 2.0f), s_map(s_arena) {}

void loc_to_type_list_map::add_location(unsigned long location) {
    s_map.insert(pair<const unsigned long, resizable_array<group_context>>(location, s_empty));
}

void loc_to_type_list_map::add_group(unsigned long type, unsigned long location, std::uint32_t context_location,
                                     unsigned char arc, bool complete) {
    resizable_array<group_context>& list = s_map[location];
    for (unsigned long i = 0; i < list.size(); ++i)
        if (list[i].type == type)
            return;
    list.push_back(group_context{type, context_location, arc, complete});
}

const resizable_array<group_context>& loc_to_type_list_map::get_groups(unsigned long location) const {
    auto it = s_map.find(location);
    return it == s_map.end() ? s_empty : it->second;
}

// ---------------------------------------------------------------------------
// The search

void fsmindex::create_group(const text&, std::uint64_t start, std::uint64_t end, const unsigned char* codes,
                            std::uint64_t& first, std::uint64_t& last) const {
    const unsigned char esc = esc_code();
    std::uint64_t n = 0;
    for (std::uint64_t i = 1; i < start; ++i)
        if (codes[i] != esc)
            ++n;
    first = n;
    for (std::uint64_t i = start; i < end; ++i)
        if (codes[i] != esc)
            ++n;
    last = n;
}

namespace {

// Filler counts have 10 bits: a longer chain of ESC labels is damage.
const unsigned long longest_name_chain = 1024;
const unsigned long most_siblings = fsmindex::most_siblings;

struct pattern_end_loc {
    std::uint32_t location;  // the label of the state's *TYPE* arc
    std::uint64_t position;  // the input position reached there
};

class grouper_walk {
public:
    grouper_walk(const fsmindex& index, const unsigned char* codes, unsigned long length,
                 const fsmindex::index_start_state_block& start, suballocator& arena, group_type_table& types,
                 loc_to_type_list_map& locations)
        : x(index),
          codes(codes),
          length(length),
          arena(arena),
          types(types),
          locations(locations),
          D(start.diacritic_limit()),
          ESC(index.esc_code()),
          TABLE(index.tablelabel_code()),
          stride(index.pointer_width() + 1u),
          reversed(length + 1, 0) {
        root = x.follow(start.position());
        if (!x.is_label(x.fsm_byte(root)))
            x.mangled("a start state has no entry label");
        x.reverse_tagcode_string(codes, reversed.data(), length);
    }

    sequence<group_struct>::iterator run(sequence<group_struct>::iterator position);

private:
    unsigned char code(std::uint64_t i) const { return i < length ? codes[i] : 0; }
    unsigned char reversed_code(std::uint64_t i) const { return i < length ? reversed[i] : 0; }

    bool context_code(unsigned char c) const {
        return c == x.left_code() || c == x.right_code() || c == x.left_not_code() || c == x.right_not_code();
    }

    bool label_at(std::uint32_t& at) const { return x.label_at(at); }

    void decode_types(std::uint32_t type_arc);
    void decode_chain(std::uint32_t label, std::uint32_t type_arc);
    bool contexts_hold(const group_context& g, std::uint64_t p, std::uint64_t e) const;
    bool context_holds(std::uint32_t arc, std::uint64_t p, std::uint64_t e, bool chained) const;

    const fsmindex& x;
    const unsigned char* codes;
    unsigned long length;
    suballocator& arena;
    group_type_table& types;
    loc_to_type_list_map& locations;
    const unsigned char D, ESC, TABLE;
    const std::uint32_t stride;
    std::uint32_t root = 0;
    std::vector<unsigned char> reversed;
};

// One name behind a *TYPE* arc: its code byte and the ESC labels after it.
// A final label names a type with no context; a context arc after the name
// names a type whose contexts begin there.
void grouper_walk::decode_chain(std::uint32_t label, std::uint32_t type_arc) {
    const unsigned char k = x.fsm_byte(label) & 0xFC;
    unsigned long count = 0;
    std::uint32_t at = label;
    for (;;) {
        if (x.fsm_byte(at) & 1) {
            unsigned long type = types.add_group(x.decode_tag(k, count, arena, true));
            locations.add_group(type, type_arc, 0, 0, true);
        }
        std::uint32_t next = at + 1;
        if (!label_at(next))
            return;
        unsigned char b = x.fsm_byte(next);
        unsigned char c = b & 0xFC;
        if (c == ESC) {
            if (++count >= longest_name_chain)
                x.mangled("a type name chain does not end");
            at = next;
            continue;
        }
        if (c < D) {
            unsigned long type = types.add_group(x.decode_tag(k, count, arena, true));
            locations.add_group(type, type_arc, next, b, false);
        }
        return;
    }
}

void grouper_walk::decode_types(std::uint32_t type_arc) {
    locations.add_location(type_arc);
    std::uint32_t a = type_arc + 1;
    if (!label_at(a))
        return;
    unsigned long walked = 0;
    for (;;) {
        unsigned char b = x.fsm_byte(a);
        if ((b & 0xFC) == TABLE) {
            // Dense entries in storage order; an explicit arc after the
            // table stands in for the entry of its code.
            std::uint32_t cursor = a;
            bool have_cursor = (b & 2) != 0;
            if (have_cursor) {
                cursor = x.next_sibling(a);
                have_cursor = label_at(cursor);
            }
            std::uint32_t e = x.dense_table(a);
            for (unsigned long entries = 0;; ++entries) {
                if (entries > most_siblings)
                    x.mangled("a dense table does not end");
                unsigned char eb = x.fsm_byte(e);
                if (!x.is_label(eb))
                    x.mangled("a dense table entry is not a label");
                if (have_cursor && (x.fsm_byte(cursor) & 0xFC) == (eb & 0xFC)) {
                    decode_chain(cursor, type_arc);
                    if (x.fsm_byte(cursor) & 2) {
                        cursor = x.next_sibling(cursor);
                        have_cursor = label_at(cursor);
                    } else {
                        have_cursor = false;
                    }
                } else if ((eb & 0xFC) != TABLE) {
                    decode_chain(e, type_arc);
                }
                if (!(eb & 2))
                    break;
                e += stride;
            }
            return;
        }
        decode_chain(a, type_arc);
        if (!(b & 2))
            return;
        if (++walked > most_siblings)
            x.mangled("the arcs of a state loop");
        a = x.next_sibling(a);
        if (!label_at(a))
            return;
    }
}

// A context arc at `arc` holds when its walk reaches a final label at a tag
// boundary of its input (the *RIGHT* ones read the tags from the group's
// end, the *LEFT* ones the reversed tags from the one before the group's
// start); the -NOT ones hold when that walk fails.
//
// Choices where the machine format leaves room:
// - The walk starts on the context arc itself, so a context arc with the
//   final bit is an empty context: it holds at once (and its -NOT form
//   never holds).
// - A context reached from another context's path (at a tag boundary) is
//   anchored like any context, at the group: a chained *RIGHT* reads from
//   the group's end, a chained *LEFT* from the tag before its start. Only
//   one such further context is followed; context arcs on its own path are
//   not looked at.
// - Several context arcs in that state are alternatives: the first that
//   holds lets the first context's path succeed; when none does, the first
//   context's path goes on.
bool grouper_walk::context_holds(std::uint32_t arc, std::uint64_t p, std::uint64_t e, bool chained) const {
    const unsigned char c = x.fsm_byte(arc) & 0xFC;
    const bool left = c == x.left_code() || c == x.left_not_code();
    const bool negated = c == x.left_not_code() || c == x.right_not_code();
    std::uint64_t q;
    if (left)
        q = x.end_code() != 1 ? length - p - 1 : length - p;
    else
        q = e;
    auto in = [&](std::uint64_t i) { return left ? reversed_code(i) : code(i); };

    bool matched = false;
    std::uint32_t label = arc;
    for (;;) {
        const unsigned char next = in(q);
        if (next != ESC) {
            if (x.fsm_byte(label) & 1) {
                matched = true;
                break;
            }
            std::uint32_t s = label + 1;
            if (!chained && label_at(s)) {
                bool held = false;
                for (unsigned long walked = 0;; ++walked) {
                    if (walked > most_siblings)
                        x.mangled("the arcs of a state loop");
                    unsigned char b = x.fsm_byte(s);
                    if (context_code(b & 0xFC) && context_holds(s, p, e, true)) {
                        held = true;
                        break;
                    }
                    if (!(b & 2))
                        break;
                    s = x.next_sibling(s);
                    if (!label_at(s))
                        break;
                }
                if (held) {
                    matched = true;
                    break;
                }
            }
        }
        if (next == 0)
            break;
        std::uint32_t s = label + 1;
        std::uint32_t found;
        if (!label_at(s) || !x.find_arc(s, next, found))
            break;
        label = found;
        ++q;
    }
    return negated ? !matched : matched;
}

bool grouper_walk::contexts_hold(const group_context& g, std::uint64_t p, std::uint64_t e) const {
    std::uint32_t arc = g.location;
    for (unsigned long walked = 0;; ++walked) {
        if (walked > most_siblings)
            x.mangled("the arcs of a state loop");
        unsigned char b = x.fsm_byte(arc);
        if (!context_code(b & 0xFC))
            return false;  // not a context: the group is dropped
        if (context_holds(arc, p, e, false))
            return true;
        if (!(b & 2))
            return false;
        arc = x.next_sibling(arc);
        if (!label_at(arc))
            return false;
    }
}

sequence<group_struct>::iterator grouper_walk::run(sequence<group_struct>::iterator position) {
    sequence<group_struct>::iterator first = position;
    bool found = false;
    const unsigned char END = x.end_code();
    const unsigned char TYPE = x.type_code();

    std::uint64_t zero = 1;
    while (zero < length && codes[zero] != 0)
        ++zero;

    suballocator ends_arena(1024, 2.0f);
    vector<pattern_end_loc> ends(ends_arena);
    // The tags in [from, to): codes other than ESC.
    auto tags_in = [&](std::uint64_t from, std::uint64_t to) {
        std::uint64_t n = 0;
        for (std::uint64_t i = from; i < to; ++i)
            if (codes[i] != ESC)
                ++n;
        return n;
    };
    // The tags before p, kept as p moves on: a group's first tag is counted
    // from there (as create_group counts it from the start).
    std::uint64_t tags_before = 0;
    for (std::uint64_t p = 1; p < zero;) {
        // Walk as far as the tags allow, noting the pattern ends met.
        ends.clear();
        std::uint32_t m = root + 1;
        std::uint64_t q = p;
        for (;;) {
            std::uint32_t s = m;
            const bool has = label_at(s);
            const unsigned char ch = code(q);
            if (has && (x.fsm_byte(s) & 0xFC) == TYPE && ch != ESC)
                ends.push_back(pattern_end_loc{s, q});
            if (!has || ch == 0 || ch == END)
                break;
            std::uint32_t arc;
            if (!x.find_arc(s, ch, arc))
                break;
            ++q;
            m = arc + 1;
        }

        // Longest first.
        for (unsigned long k = ends.size(); k-- > 0;) {
            const std::uint32_t loc = ends[k].location;
            const std::uint64_t e = ends[k].position;
            if (!locations.has_location(loc))
                decode_types(loc);
            const resizable_array<group_context>& list = locations.get_groups(loc);
            for (unsigned long i = 0; i < list.size(); ++i) {
                const group_context& g = list[i];
                group_limits& bars = types.bars(g.type);
                if (p < bars.emitted_end || bars.furthest_end >= e)
                    continue;
                bars.furthest_end = e;
                if (!g.complete && !contexts_hold(g, p, e))
                    continue;
                bars.emitted_end = e;
                // A pattern that ends before it reads a tag is a fault of
                // the machine.
                if (!(p < e))
                    x.mangled("a group pattern matches no tag");
                group_struct group;
                group.type = types.name(g.type);
                group.start = tags_before;
                group.end = tags_before + tags_in(p, e);
                sequence<group_struct>::iterator it = position.insert_before(group);
                if (!found) {
                    first = it;
                    found = true;
                }
            }
        }

        const std::uint64_t from = p;
        ++p;
        while (p < zero && codes[p] == ESC)
            ++p;
        tags_before += tags_in(from, p);
    }
    return first;
}

}  // namespace

sequence<group_struct>::iterator fsmindex::grouper_fsm_lookup(const unsigned char* codes, unsigned long length,
                                                              const index_start_state_block& start, stack_record*,
                                                              unsigned long, suballocator& arena,
                                                              sequence<group_struct>::iterator position,
                                                              group_type_table& types,
                                                              loc_to_type_list_map& locations) const {
    if (length == 0 || codes[0] != s_tagsep)
        throw internal_assertion_failure(
            " input string not started with tagsep: assertion failed (bchar == tagsep) in fsmalg");
    grouper_walk walk(*this, codes, length, start, arena, types, locations);
    return walk.run(position);
}

}  // namespace velnor

// One walk over the machine when an index is loaded: every arc list
// reachable from a start state is read once, and what the lookups need to
// know about its positions is noted: where each dense table ends.
//
// The FSM block is a tree of arc lists in preorder: an arc list is a 0, a
// jump, or a label followed by its destination (an arc list) and, when the
// label's bit 1 is set, by the arc list of the state's next arc. A label
// reached as a flag operand (in the list behind an INSTR label) is an
// operand whatever its code; any other label with the TABLELABEL code has a
// dense table as its destination. The walk never refuses a file: what it
// cannot read (a position outside the block, a jump that leads nowhere) it
// leaves to the lookups, which report it when they get there.
#include "kit/lexicon/fsmindex.h"

#include <algorithm>
#include <vector>

namespace velnor {

fsmindex::dense_table_bounds fsmindex::measure_table(std::uint32_t first) const {
    const std::uint64_t stride = pointer_width() + 1u;
    dense_table_bounds bounds{0, 0};
    if (first >= s_fsm_length || !is_label(s_fsm[first]))
        return bounds;
    const unsigned char w = s_fsm[first] & 0xFC;
    unsigned char top = 0;
    for (std::uint64_t e = first; e + stride <= s_fsm_length; e += stride) {
        const unsigned char b = s_fsm[e];
        if (!is_label(b))
            break;
        ++bounds.entries;
        const unsigned char code = b & 0xFC;
        if (code != tablelabel_code() && code > w)
            top = std::max<unsigned char>(top, static_cast<unsigned char>(code - w));
        if (!(b & 2))
            break;
    }
    bounds.top = top;
    return bounds;
}

fsmindex::dense_table_bounds fsmindex::table_bounds(std::uint32_t first) const {
    auto known = s_dense_tables.find(first);
    return known != s_dense_tables.end() ? known->second : measure_table(first);
}

namespace {

// Where an arc list is read from, and what its labels are.
struct list_place {
    std::uint32_t position;
    bool operands;
};

}  // namespace

void fsmindex::survey_machine() {
    const std::uint64_t length = s_fsm_length;
    // Bit 0: read as ordinary arcs, bit 1: read as flag operands.
    std::vector<unsigned char> seen(length, 0);
    std::vector<list_place> roots;
    // One arc list still to be read, in the order of the block.
    struct unit {
        bool operands;
    };
    std::vector<unit> work;

    // A jump's target, or length when the jump cannot be followed.
    auto target_of = [&](std::uint64_t p) -> std::uint64_t {
        std::uint32_t target;
        return read_jump(p, target) ? length : target;
    };
    auto add_root = [&](std::uint64_t p, bool operands) {
        if (p < length)
            roots.push_back(list_place{static_cast<std::uint32_t>(p), operands});
    };

    const unsigned char* functions = start_state_function_table();
    for (unsigned c = 1; c <= functions[0]; ++c) {
        if (functions[c] == 255 || functions[c] >= s_header[47])
            continue;
        const index_start_state_block& start = start_state_block(functions[c]);
        std::uint64_t m = start.position();
        if (m >= length)
            continue;
        if (is_jump(s_fsm[m]))
            m = target_of(m);
        if (m >= length || !is_label(s_fsm[m]))
            continue;
        const unsigned char D = start.diacritic_limit();
        const unsigned char INSTR = start.instr();
        add_root(m + 1, false);
        while (!roots.empty()) {
            const list_place root = roots.back();
            roots.pop_back();
            const unsigned char mark = root.operands ? 2 : 1;
            if (seen[root.position] & mark)
                continue;
            seen[root.position] |= mark;
            std::uint64_t p = root.position;
            work.assign(1, unit{root.operands});
            while (!work.empty() && p < length) {
                const unit u = work.back();
                work.pop_back();
                const unsigned char b = s_fsm[p];
                if (!is_label(b)) {
                    if (b != 0)
                        add_root(target_of(p), u.operands);
                    p += b == 0 ? 1 : jump_length(b);
                    continue;
                }
                const unsigned char code = b & 0xFC;
                const bool instr = !u.operands && code == INSTR && code < D && code != tablelabel_code();
                if (!u.operands && code == tablelabel_code() && p + 1 < length) {
                    std::uint64_t first = p + 1;
                    if (is_jump(s_fsm[first]))
                        first = target_of(first);
                    if (first < length && !s_dense_tables.count(static_cast<std::uint32_t>(first)))
                        s_dense_tables.emplace(static_cast<std::uint32_t>(first),
                                               measure_table(static_cast<std::uint32_t>(first)));
                }
                if (b & 2)
                    work.push_back(unit{u.operands});
                work.push_back(unit{instr});
                ++p;
            }
        }
    }
}

}  // namespace velnor

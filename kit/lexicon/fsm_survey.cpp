// One walk over the machine when an index is loaded: every arc list
// reachable from a start state is read once, and what the lookups would
// otherwise work out again and again is noted: where each arc's next
// sibling stands (skipping a destination walks its whole subtree) and the
// byte there, and where each dense table ends.
//
// The FSM block is a tree of arc lists in preorder: an arc list is a 0, a
// jump, or a label followed by its destination (an arc list) and, when the
// label's bit 1 is set, by the arc list of the state's next arc. A label
// reached as a flag operand (in the list behind an INSTR label) is an
// operand whatever its code; any other label with the TABLELABEL code has a
// dense table as its destination. The walk never refuses a file: what it
// cannot read (a position outside the block, a jump that leads nowhere) it
// leaves unnoted, and the lookups work it out when they get there, as they
// would without the walk, reporting the damage then.
#include "kit/lexicon/fsmindex.h"

#include <algorithm>
#include <utility>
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

namespace {

std::uint32_t slot_of(std::uint32_t key, std::uint32_t mask) {
    return (key * 0x9E3779B1u >> 7) & mask;
}

}  // namespace

fsmindex::dense_table_bounds fsmindex::table_bounds(std::uint32_t first) const {
    // A table the walk did not read is measured now.
    if (first >= s_fsm_length || s_table_marks.empty() ||
        !(s_table_marks[first >> 6] & (std::uint64_t(1) << (first & 63))))
        return measure_table(first);
    // One it read answers within its bounds when they matter; otherwise no
    // code beyond it could find an entry there, and it needs none.
    if (s_bounded_tables) {
        const std::uint32_t mask = static_cast<std::uint32_t>(s_tables.size() - 1);
        for (std::uint32_t i = slot_of(first, mask);; i = (i + 1) & mask) {
            const noted_table& t = s_tables[i];
            if (t.first == first)
                return t.bounds;
            if (t.first == no_table)
                break;
        }
    }
    return dense_table_bounds{0xFFFFFFFFu, 0xFF};
}

std::uint32_t fsmindex::counted_sibling(std::uint32_t label) const {
    std::uint64_t p = std::uint64_t(label) + 1;
    unsigned long n = 1;
    while (n > 0) {
        unsigned char b = fsm_byte(p);
        if (b == 0 || is_jump(b)) {
            --n;
            p += b == 0 ? 1 : jump_length(b);
        } else {
            if (b & 2)
                ++n;
            ++p;
        }
    }
    fsm_byte(p);
    return follow(static_cast<std::uint32_t>(p));
}

namespace {

// Where an arc list is read from, and what its labels are.
struct list_place {
    std::uint32_t position;
    bool operands;
};

// One arc list still to be read, in the order of the block: whether its
// labels are operands, and the label whose next sibling stands where the
// list ends (none: all ones).
struct unit {
    std::uint32_t sibling_of;
    bool operands;
};

const std::uint32_t nobody = 0xFFFFFFFFu;

}  // namespace

void fsmindex::survey_machine() {
    const std::uint64_t length = s_fsm_length;
    // Bit 0: read as ordinary arcs, bit 1: read as flag operands.
    std::vector<unsigned char> seen(length, 0);
    std::vector<list_place> roots;
    std::vector<unit> work;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> siblings;
    std::vector<std::uint32_t> tables;

    // A jump's target, or length when the jump cannot be followed.
    auto target_of = [&](std::uint64_t p) -> std::uint64_t {
        std::uint32_t target;
        return read_jump(p, target) ? length : target;
    };
    auto add_root = [&](std::uint64_t p, bool operands) {
        if (p < length)
            roots.push_back(list_place{static_cast<std::uint32_t>(p), operands});
    };
    // A list ended at p: the label waiting for it has its next sibling
    // there, or at the label a jump there leads to.
    auto ended = [&](const unit& u, std::uint64_t p) {
        if (u.sibling_of == nobody || p >= length)
            return;
        std::uint64_t at = p;
        if (is_jump(s_fsm[p]))
            at = target_of(p);
        if (at < length)
            siblings.emplace_back(u.sibling_of, static_cast<std::uint32_t>(at));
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
            work.assign(1, unit{nobody, root.operands});
            while (!work.empty() && p < length) {
                const unit u = work.back();
                work.pop_back();
                const unsigned char b = s_fsm[p];
                if (!is_label(b)) {
                    if (b != 0)
                        add_root(target_of(p), u.operands);
                    p += b == 0 ? 1 : jump_length(b);
                    if (p <= length)
                        ended(u, p);
                    continue;
                }
                const unsigned char code = b & 0xFC;
                const bool instr = !u.operands && code == INSTR && code < D && code != tablelabel_code();
                if (!u.operands && code == tablelabel_code() && p + 1 < length) {
                    std::uint64_t first = p + 1;
                    if (is_jump(s_fsm[first]))
                        first = target_of(first);
                    if (first < length)
                        tables.push_back(static_cast<std::uint32_t>(first));
                }
                // The list at p is this label, its destination and, with
                // bit 1, the next arc's list: it ends where the last of them
                // ends.
                if (b & 2) {
                    work.push_back(unit{u.sibling_of, u.operands});
                    work.push_back(unit{static_cast<std::uint32_t>(p), instr});
                } else {
                    work.push_back(unit{u.sibling_of, instr});
                }
                ++p;
            }
        }
    }

    // The siblings, in position order, behind a bitmap with running counts.
    std::sort(siblings.begin(), siblings.end());
    siblings.erase(std::unique(siblings.begin(), siblings.end(),
                               [](const std::pair<std::uint32_t, std::uint32_t>& a,
                                  const std::pair<std::uint32_t, std::uint32_t>& b) { return a.first == b.first; }),
                   siblings.end());
    s_sibling_blocks.assign(length / 64 + 1, 0);
    s_sibling_notes.clear();
    s_sibling_notes.reserve(s_sibling_blocks.size() + siblings.size());
    std::size_t next = 0;
    for (std::size_t block = 0; block < s_sibling_blocks.size(); ++block) {
        s_sibling_blocks[block] = static_cast<std::uint32_t>(s_sibling_notes.size());
        const std::size_t bits_at = s_sibling_notes.size();
        s_sibling_notes.push_back(0);
        for (; next < siblings.size() && siblings[next].first >> 6 == block; ++next) {
            const std::uint32_t target = siblings[next].second;
            s_sibling_notes[bits_at] |= std::uint64_t(1) << (siblings[next].first & 63);
            s_sibling_notes.push_back(std::uint64_t(s_fsm[target]) << 32 | target);
        }
    }

    // The dense tables: marked, and those whose bounds matter noted with
    // them. A table's bounds matter when some code beyond its last entry
    // would find a label of that very code where an entry would stand.
    std::sort(tables.begin(), tables.end());
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    s_table_marks.assign(length / 64 + 1, 0);
    std::vector<std::uint32_t> bounded;
    for (std::uint32_t first : tables) {
        s_table_marks[first >> 6] |= std::uint64_t(1) << (first & 63);
        if (bounds_matter(first))
            bounded.push_back(first);
    }
    s_bounded_tables = !bounded.empty();
    if (!bounded.empty()) {
        std::size_t size = 4;
        while (size < 2 * bounded.size())
            size *= 2;
        s_tables.assign(size, noted_table{no_table, dense_table_bounds{0, 0}});
        const std::uint32_t mask = static_cast<std::uint32_t>(size - 1);
        for (std::uint32_t first : bounded) {
            std::uint32_t i = slot_of(first, mask);
            while (s_tables[i].first != no_table)
                i = (i + 1) & mask;
            s_tables[i] = noted_table{first, measure_table(first)};
        }
    }
}

// Whether some code beyond the table's bounds would, unbounded, find an
// entry: the place of that entry (at the stride, or through the offset
// index) holds a label of that code.
bool fsmindex::bounds_matter(std::uint32_t first) const {
    const dense_table_bounds bounds = measure_table(first);
    if (first >= s_fsm_length || !is_label(s_fsm[first]))
        return true;
    const unsigned w = s_fsm[first] & 0xFC;
    const std::uint64_t stride = pointer_width() + 1u;
    for (unsigned d = 4; w + d <= 0xFC; d += 4) {
        if (coding_flags() & 0x40) {
            if (first < 1)
                return true;  // unbounded, the damage would be reported
            if (s_fsm[first - 1] < d)
                continue;  // the range byte answers for it either way
        }
        std::uint64_t e;
        if (coding_flags() & 0x20) {
            const std::uint32_t back = d / 4 + 1;
            if (first < back)
                return true;
            const unsigned char off = s_fsm[first - back];
            if (off == 0)
                continue;
            const bool inside = off % stride == 0 && off / stride < bounds.entries && d <= bounds.top;
            if (inside)
                continue;
            e = std::uint64_t(first) + off;
        } else {
            if (d / 4 < bounds.entries && d <= bounds.top)
                continue;
            e = std::uint64_t(first) + std::uint64_t(d / 4) * stride;
        }
        // Past the block, unbounded, the damage would be reported.
        if (e >= s_fsm_length || (is_label(s_fsm[e]) && (s_fsm[e] & 0xFC) == w + d))
            return true;
    }
    return false;
}

}  // namespace velnor

// Lookup of a word in a strict finite-state machine with tags, and the
// tracing operations that print arcs and paths.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"

#include <iostream>

namespace velnor {

namespace {

// Filler counts have 10 bits, so a longer tag chain can only come from a
// damaged block (a jump looping back into the chain).
const unsigned long longest_tag_chain = 1024;

// The acceptor walk: the word's codes up to *TAGSEP* read arc by arc, then
// every tag behind it emitted. Its places are an arc list (a jump to
// follow), a label (a diacritic, INSTR or the arc for the next code), the
// operand alternatives behind an INSTR, and a failure, which pops the
// newest choice point and resumes by its kind.
class fsm_walk {
public:
    fsm_walk(const fsmindex& index, const unsigned char* codes, const fsmindex::index_start_state_block& start,
             stack_record* stack, unsigned long records, suballocator& arena, sequence<text>::iterator position)
        : x(index),
          codes(codes),
          stack(stack),
          records(records),
          arena(arena),
          position(position),
          first(position),
          D(start.diacritic_limit()),
          INSTR(start.instr()),
          TABLE(index.tablelabel_code()),
          L0(index.l0()),
          stride(index.pointer_width() + 1ul),
          top(records),  // the stack grows down from the array's end
          reg(start.initial_flags()) {
        m = x.follow(start.position());
        if (!x.is_label(x.fsm_byte(m)))
            x.mangled("a start state has no entry label");
        m = m + 1;
    }

    sequence<text>::iterator run();

private:
    enum place { arc_list, at_label, at_operand, failing, stop };

    void push(program_counter_type kind, unsigned char label, std::uint32_t at) {
        if (top <= 1)
            throw stack_overflow("stack overflow");
        --top;
        stack_record& r = stack[top];
        r.label = label;
        r.flags = static_cast<std::uint16_t>(reg);
        r.pc = kind;
        r.input = pos;
        r.arc = at;
        r.output = static_cast<std::uint32_t>(idle);
    }
    // Steps taken on the current path since input was last read. A machine
    // stored without loops takes at most one step per byte of its block;
    // more means a damaged block loops without reading input.
    void step() {
        if (++idle > x.fsm_length())
            x.mangled("the machine loops without reading input");
    }
    std::uint32_t sibling(std::uint32_t at, unsigned long& walked) const {
        if (++walked > fsmindex::most_siblings)
            x.mangled("the arcs of a state loop");
        return x.next_sibling(at);
    }
    // A label position reached through a sibling or a jump; a 0 there ends
    // the arcs, anything else but a label is damage.
    bool label_or_end(std::uint32_t at) const {
        unsigned char b = x.fsm_byte(at);
        if (b != 0 && !x.is_label(b))
            x.mangled("a jump leads to a jump");
        return b != 0;
    }

    place next_arc_list();
    place next_label();
    place next_operand();
    place backtrack();
    // The tags behind the *TAGSEP* arc whose destination is at `tag`.
    void emit_tags(std::uint32_t tag);
    // One tag chain from the label on: a tag wherever a label is final.
    void emit_chain(std::uint32_t label);

    const fsmindex& x;
    const unsigned char* codes;
    stack_record* stack;
    unsigned long records;
    suballocator& arena;
    sequence<text>::iterator position;
    sequence<text>::iterator first;
    bool found = false;
    const unsigned char D, INSTR, TABLE, L0;
    const unsigned long stride;
    unsigned long top;
    std::uint32_t reg;
    std::uint32_t pos = 0;
    std::uint32_t m = 0;
    std::uint32_t t = 0;  // the operand alternative tried
    std::uint64_t idle = 0;
    unsigned long alternatives = 0;
};

sequence<text>::iterator fsm_walk::run() {
    for (place at = arc_list;;) {
        switch (at) {
        case arc_list:
            at = next_arc_list();
            break;
        case at_label:
            at = next_label();
            break;
        case at_operand:
            at = next_operand();
            break;
        case failing:
            at = backtrack();
            break;
        default:
            return found ? first : position;
        }
    }
}

fsm_walk::place fsm_walk::next_arc_list() {
    unsigned char b = x.fsm_byte(m);
    if (b == 0)
        return failing;
    if (x.is_jump(b)) {
        m = x.jump_target(m);
        if (!label_or_end(m))
            return failing;
    }
    return at_label;
}

fsm_walk::place fsm_walk::next_label() {
    unsigned char b = x.fsm_byte(m);
    unsigned char K = b & 0xFC;
    if (K < D) {
        if (b & 2)
            push(input_epsilon_pc, b, m);
        step();
        if (K != INSTR) {
            m = m + 1;
            return arc_list;
        }
        t = x.follow(m + 1);
        alternatives = 0;
        return at_operand;
    }
    const unsigned char ch = codes[pos];
    if (ch == 0)
        throw internal_assertion_failure(
            "input string not terminated with tagsep: assertion failed (bchar != 0) in fsmalg");
    if (!x.find_arc(m, ch, m))
        return failing;
    ++pos;
    idle = 0;
    if (ch != x.tagsep_code()) {
        m = m + 1;
        return arc_list;
    }
    // Emit the tags after *TAGSEP*, then look for further paths.
    emit_tags(x.follow(m + 1));
    return failing;
}

fsm_walk::place fsm_walk::next_operand() {
    unsigned char b = x.fsm_byte(t);
    if (b == 0)
        return failing;
    if (!x.is_label(b))
        x.mangled("a jump leads to a jump");
    if (!fsmindex::operand_holds(b, L0, reg)) {
        if (!(b & 2))
            return failing;
        t = sibling(t, alternatives);
        return at_operand;  // apply this step to the next alternative
    }
    if (b & 2)
        push(operand_pc, b, t);
    reg = fsmindex::operand_applied(b, L0, reg);
    step();
    m = t + 1;
    return arc_list;
}

fsm_walk::place fsm_walk::backtrack() {
    if (top >= records)
        return stop;
    const stack_record& r = stack[top++];
    pos = r.input;
    reg = r.flags;
    idle = r.output;
    step();
    if (r.pc == input_epsilon_pc) {
        m = x.next_sibling(r.arc);
        return label_or_end(m) ? at_label : failing;
    }
    if (r.pc == operand_pc) {
        t = x.next_sibling(r.arc);
        alternatives = 0;
        return at_operand;
    }
    throw internal_assertion_failure("assertion failed (pc == operand_pc) in fsmalg");
}

// The tags are the arcs behind *TAGSEP*: explicit ones, or a dense table
// whose entries give way to the explicit arcs after it of the same code.
void fsm_walk::emit_tags(std::uint32_t tag) {
    if (!label_or_end(tag))
        return;
    unsigned char tb = x.fsm_byte(tag);
    if ((tb & 0xFC) != TABLE) {
        std::uint32_t a = tag;
        unsigned long walked_tags = 0;
        for (;;) {
            emit_chain(a);
            if (!(x.fsm_byte(a) & 2))
                return;
            a = sibling(a, walked_tags);
            if (!label_or_end(a))
                return;
        }
    }
    std::uint32_t cursor = 0;
    bool have_cursor = false;
    unsigned long walked_cursor = 0;
    if (tb & 2) {
        cursor = sibling(tag, walked_cursor);
        have_cursor = label_or_end(cursor);
    }
    for (std::uint32_t e = x.dense_table(tag);; e += static_cast<std::uint32_t>(stride)) {
        unsigned char eb = x.fsm_byte(e);
        if (!x.is_label(eb))
            x.mangled("a dense table entry is not a label");
        if (have_cursor && (x.fsm_byte(cursor) & 0xFC) == (eb & 0xFC)) {
            emit_chain(cursor);
            if (x.fsm_byte(cursor) & 2) {
                cursor = sibling(cursor, walked_cursor);
                have_cursor = label_or_end(cursor);
            } else {
                have_cursor = false;
            }
        } else {
            emit_chain(e);
        }
        if (!(eb & 2))
            return;
    }
}

// A tag's code byte is followed by its filler labels; a final label after
// n of them is the tag with n fillers.
void fsm_walk::emit_chain(std::uint32_t label) {
    const unsigned char k = x.fsm_byte(label) & 0xFC;
    unsigned long count = 0;
    std::uint32_t at = label;
    for (;;) {
        if (x.fsm_byte(at) & 1) {
            sequence<text>::iterator it = position.insert_before(x.decode_tag(k, count, arena, true));
            if (!found) {
                first = it;
                found = true;
            }
        }
        std::uint32_t y = at + 1;
        unsigned char b = x.fsm_byte(y);
        if (b == 0)
            return;
        if (++count >= longest_tag_chain)
            x.mangled("a tag chain does not end");
        if (x.is_jump(b)) {
            y = x.jump_target(y);
            b = x.fsm_byte(y);
            if (b == 0)
                return;
            if (!x.is_label(b))
                x.mangled("a jump leads to a jump");
        }
        at = y;
    }
}

}  // namespace

sequence<text>::iterator fsmindex::fsm_lookup(const unsigned char* codes, const index_start_state_block& start,
                                              stack_record* stack, unsigned long records, suballocator& arena,
                                              sequence<text>::iterator position) const {
    return fsm_walk(*this, codes, start, stack, records, arena, position).run();
}

// ---------------------------------------------------------------------------
// Tracing

bool fsmindex::dfc(unsigned char byte, bool after_instr, const index_start_state_block& start) const {
    std::ostream& err = std::cerr;
    unsigned char code = byte & 0xFC;
    bool instr = false;
    if (after_instr) {
        err << "U." << (code - l0()) / 16 << "." << ((code - l0()) / 4) % 4;
    } else if (byte == 0) {
        err << "BUFTERM";
    } else if (code == start.instr()) {
        err << "INSTR";
        instr = true;
    } else if (code == s_end) {
        err << "END";
    } else if (code == esc_code()) {
        err << "ESC";
    } else if (code == eps_code()) {
        err << "EPS";
    } else if (code == tablelabel_code()) {
        err << "TABLELABEL";
    } else if (code == nid_code()) {
        err << "NID";
    } else if (code == s_eos) {
        err << "TB";
    } else if (code == s_tagsep) {
        err << "TAGSEP";
    } else if (code < start.diacritic_limit()) {
        err << "DIACRITIC(" << static_cast<unsigned>(code) << ")";
    } else {
        unsigned long entry = (code >= l0()) ? (code - l0()) / 4ul : s_dict_count;
        unsigned ch = entry < s_dict_count ? host_word(s_dict_table + 2 * entry) & 0xFF : 0;
        if (ch > 31)
            err << static_cast<char>(ch);
        else
            err << "(" << static_cast<unsigned>(code) << ")";
    }
    if (byte != 0) {
        if (byte & 2)
            err << "*";
        if (byte & 1)
            err << "$";
    }
    return instr;
}

void fsmindex::dcs(const unsigned char* codes, unsigned long length, const index_start_state_block& start) const {
    unsigned long i = 0;
    for (; i < length && codes[i] != 0; ++i) {
        dfc(codes[i], false, start);
        std::cerr << " ";
    }
    std::cerr << (i == length ? "..." : "BUFTERM") << "\n";
}

void fsmindex::print_fsm_path(std::uint32_t position, unsigned long n, const index_start_state_block& start) const {
    std::ostream& err = std::cerr;
    err << " (" << position << ")";
    std::uint64_t p = position;
    bool after_instr = false;
    for (unsigned long item = 0; item < n; ++item) {
        if (p >= s_fsm_length) {
            err << "\n";
            return;
        }
        unsigned char b = s_fsm[p];
        err << " ";
        if (b != 0 && !is_label(b)) {
            err << "bad-pointer(" << static_cast<unsigned>(b) << ")";
            p += jump_length(b);
            continue;
        }
        if (b == 0) {
            dfc(b, false, start);
            err << "\n";
            return;
        }
        bool was_instr = after_instr;
        after_instr = dfc(b, was_instr, start);
        if (!was_instr && (b & 0xFC) == tablelabel_code()) {
            err << "\n";
            return;
        }
        ++p;
        if (p >= s_fsm_length)
            continue;
        unsigned char next = s_fsm[p];
        if (next == 0) {
            err << " FAILPTR\n";
            return;
        }
        if (is_jump(next)) {
            std::uint32_t target = jump_target(static_cast<std::uint32_t>(p));
            err << " ==>" << " (" << target << ")";
            p = target;
        }
    }
    err << " ...\n";
}

void fsmindex::display_path(std::uint32_t position, const index_start_state_block& start) const {
    print_fsm_path(position, 12, start);
}

void fsmindex::report_backtrack_pc(program_counter_type kind) {
    static const char* const names[] = {"input_epsilon", "gentable_excepted", "gentable_unexcepted",
                                        "output_epsilon", "output_match",     "output",
                                        "output_nonid",  "operand",          "nonid epsilon"};
    const char* name = static_cast<unsigned>(kind) <= 8 ? names[kind] : "backtrack: bad PC on return";
    std::cerr << "\tto " << name << "\n";
}

}  // namespace velnor

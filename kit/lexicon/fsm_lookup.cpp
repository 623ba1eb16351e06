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

}  // namespace

void fsmindex::emit_chain(std::uint32_t label, suballocator& arena, sequence<text>::iterator position,
                          sequence<text>::iterator& first, bool& found) const {
    const unsigned char k = fsm_byte(label) & 0xFC;
    unsigned long count = 0;
    std::uint32_t x = label;
    for (;;) {
        if (fsm_byte(x) & 1) {
            sequence<text>::iterator it = position.insert_before(decode_tag(k, count, arena, true));
            if (!found) {
                first = it;
                found = true;
            }
        }
        std::uint32_t y = x + 1;
        unsigned char b = fsm_byte(y);
        if (b == 0)
            return;
        if (++count >= longest_tag_chain)
            mangled("a tag chain does not end");
        if (is_jump(b)) {
            y = jump_target(y);
            b = fsm_byte(y);
            if (b == 0)
                return;
            if (!is_label(b))
                mangled("a jump leads to a jump");
        }
        x = y;
    }
}

sequence<text>::iterator fsmindex::fsm_lookup(const unsigned char* codes, const index_start_state_block& start,
                                              stack_record* stack, unsigned long records, suballocator& arena,
                                              sequence<text>::iterator position) const {
    sequence<text>::iterator first = position;
    bool found = false;
    const unsigned char D = start.diacritic_limit();
    const unsigned char INSTR = start.instr();
    const unsigned char TABLE = tablelabel_code();
    const unsigned char L0 = l0();
    const unsigned long stride = pointer_width() + 1ul;

    unsigned long top = records;  // the stack grows down from the array's end
    std::uint32_t pos = 0;
    std::uint32_t reg = start.initial_flags();
    std::uint32_t m = follow(start.position());
    if (!is_label(fsm_byte(m)))
        mangled("a start state has no entry label");
    m = m + 1;
    std::uint32_t t = 0;
    // Steps taken on the current path since input was last read. A machine
    // stored without loops takes at most one step per byte of its block;
    // more means a damaged block loops without reading input.
    std::uint64_t idle = 0;
    unsigned long alternatives = 0;

    auto push = [&](program_counter_type kind, unsigned char label, std::uint32_t at) {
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
    };
    auto step = [&] {
        if (++idle > s_fsm_length)
            mangled("the machine loops without reading input");
    };
    auto sibling = [&](std::uint32_t at, unsigned long& walked) {
        if (++walked > most_siblings)
            mangled("the arcs of a state loop");
        return next_sibling(at);
    };
    // A label position reached through a sibling or a jump; a 0 there ends
    // the arcs, anything else but a label is damage.
    auto label_or_end = [&](std::uint32_t at) {
        unsigned char b = fsm_byte(at);
        if (b != 0 && !is_label(b))
            mangled("a jump leads to a jump");
        return b != 0;
    };

    enum { arc_list, at_label, at_operand, failing } state = arc_list;
    for (;;) {
        switch (state) {
        case arc_list: {
            unsigned char b = fsm_byte(m);
            if (b == 0) {
                state = failing;
                break;
            }
            if (is_jump(b)) {
                m = jump_target(m);
                if (!label_or_end(m)) {
                    state = failing;
                    break;
                }
            }
            state = at_label;
            break;
        }
        case at_label: {
            unsigned char b = fsm_byte(m);
            unsigned char K = b & 0xFC;
            if (K < D) {
                if (b & 2)
                    push(input_epsilon_pc, b, m);
                step();
                if (K != INSTR) {
                    m = m + 1;
                    state = arc_list;
                } else {
                    t = follow(m + 1);
                    alternatives = 0;
                    state = at_operand;
                }
                break;
            }
            const unsigned char ch = codes[pos];
            if (ch == 0)
                throw internal_assertion_failure(
                    "input string not terminated with tagsep: assertion failed (bchar != 0) in fsmalg");
            if (!find_arc(m, ch, m)) {
                state = failing;
                break;
            }
            ++pos;
            idle = 0;
            if (ch != s_tagsep) {
                m = m + 1;
                state = arc_list;
                break;
            }
            // Emit the tags after *TAGSEP*, then look for further paths.
            std::uint32_t tag = follow(m + 1);
            if (label_or_end(tag)) {
                unsigned char tb = fsm_byte(tag);
                if ((tb & 0xFC) == TABLE) {
                    std::uint32_t cursor = 0;
                    bool have_cursor = false;
                    unsigned long walked_cursor = 0;
                    if (tb & 2) {
                        cursor = sibling(tag, walked_cursor);
                        have_cursor = label_or_end(cursor);
                    }
                    std::uint32_t e = dense_table(tag);
                    for (;;) {
                        unsigned char eb = fsm_byte(e);
                        if (!is_label(eb))
                            mangled("a dense table entry is not a label");
                        if (have_cursor && (fsm_byte(cursor) & 0xFC) == (eb & 0xFC)) {
                            emit_chain(cursor, arena, position, first, found);
                            if (fsm_byte(cursor) & 2) {
                                cursor = sibling(cursor, walked_cursor);
                                have_cursor = label_or_end(cursor);
                            } else {
                                have_cursor = false;
                            }
                        } else {
                            emit_chain(e, arena, position, first, found);
                        }
                        if (!(eb & 2))
                            break;
                        e += static_cast<std::uint32_t>(stride);
                    }
                } else {
                    std::uint32_t a = tag;
                    unsigned long walked_tags = 0;
                    for (;;) {
                        emit_chain(a, arena, position, first, found);
                        if (!(fsm_byte(a) & 2))
                            break;
                        a = sibling(a, walked_tags);
                        if (!label_or_end(a))
                            break;
                    }
                }
            }
            state = failing;
            break;
        }
        case at_operand: {
            unsigned char b = fsm_byte(t);
            if (b == 0) {
                state = failing;
                break;
            }
            if (!is_label(b))
                mangled("a jump leads to a jump");
            unsigned c = b & 0xFC;
            unsigned f = (c - L0) / 16;
            unsigned v = ((c - L0) / 4) % 4;
            unsigned u = (reg >> (2 * f)) & 3;
            if (v != 0 && u != 0 && u != v) {
                if (b & 2) {
                    t = sibling(t, alternatives);
                    break;  // apply this step to the next alternative
                }
                state = failing;
                break;
            }
            if (b & 2)
                push(operand_pc, b, t);
            if (v == 0)
                reg &= ~(3u << (2 * f));
            else if (u == 0)
                reg |= v << (2 * f);
            reg &= 0xFFFF;
            step();
            m = t + 1;
            state = arc_list;
            break;
        }
        case failing: {
            if (top >= records)
                return found ? first : position;
            const stack_record& r = stack[top++];
            pos = r.input;
            reg = r.flags;
            idle = r.output;
            step();
            if (r.pc == input_epsilon_pc) {
                m = next_sibling(r.arc);
                state = label_or_end(m) ? at_label : failing;
            } else if (r.pc == operand_pc) {
                t = next_sibling(r.arc);
                alternatives = 0;
                state = at_operand;
            } else {
                throw internal_assertion_failure("assertion failed (pc == operand_pc) in fsmalg");
            }
            break;
        }
        }
    }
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

// Transducer lookups: forward (first side read, second side produced) and
// inverse (second side read, first side produced), depth-first with the
// caller's choice-point stack and output buffer.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"

namespace velnor {

namespace {

// Arcs of a state carry distinct 6-bit codes, so a longer run of siblings
// (or of operand alternatives) can only come from a jump looping back.
const unsigned long most_siblings = 256;

}  // namespace

bool fsmindex::walk_to_arc(std::uint32_t m, unsigned char ch, std::uint32_t& arc) const {
    const unsigned char TABLE = tablelabel_code();
    bool have_table = false, use_table = false;
    std::uint32_t table = 0;
    unsigned long walked = 0;
    unsigned char b = fsm_byte(m);
    for (;;) {
        if (!is_label(b))
            mangled("a jump leads to a jump");
        unsigned char K = b & 0xFC;
        if (K == ch) {
            arc = m;
            return true;
        }
        if (K == TABLE) {
            table = m;
            if (!(b & 2)) {
                use_table = true;
                break;
            }
            have_table = true;
        } else {
            if (have_table && K > ch) {
                use_table = true;
                break;
            }
            if (!(b & 2)) {
                use_table = have_table;
                break;
            }
        }
        if (++walked > most_siblings)
            mangled("the arcs of a state loop");
        m = next_sibling(m, b);
        if (b == 0) {
            use_table = have_table;
            break;
        }
    }
    return use_table && dense_entry(dense_table(table), ch, arc);
}

namespace {

// One transducer walk. The states of the walk are the places of the
// algorithm (a first-side list, a second-side list, a table entry, an
// operand); a failure pops the newest choice point and resumes by its kind.
class fst_walk {
public:
    fst_walk(const fsmindex& index, const unsigned char* codes, unsigned char* output, unsigned long length,
             const fsmindex::index_start_state_block& start, stack_record* stack, unsigned long records,
             suballocator& arena, sequence<text>::iterator position, bool first_only)
        : x(index),
          codes(codes),
          buffer(output),
          length(length),
          stack(stack),
          records(records),
          arena(arena),
          position(position),
          first(position),
          first_only(first_only),
          D(start.diacritic_limit()),
          INSTR(start.instr()),
          TABLE(index.tablelabel_code()),
          NID(index.nid_code()),
          L0(index.l0()),
          stride(index.pointer_width() + 1u),
          top(records),
          reg(start.initial_flags()) {
        // A result needs room for its NUL, so a buffer of length L holds
        // at most L - 1 produced bytes.
        if (length == 0)
            throw buffer_overflow("buffer overflow");
        m = x.follow(start.position());
        if (!x.is_label(x.fsm_byte(m)))
            x.mangled("a start state has no entry label");
    }

    sequence<text>::iterator forward();
    sequence<text>::iterator inverse();

private:
    enum place { first_side, second_side, table_entry, fail };

    bool diacritic(unsigned char code) const { return code < D && code != TABLE; }

    void push(program_counter_type kind, unsigned char label, std::uint32_t at, std::uint32_t output,
              unsigned char exception_label = 0, std::uint32_t exception = 0) {
        if (top <= 1)
            throw stack_overflow("stack overflow");
        --top;
        stack_record& r = stack[top];
        r.label = label;
        r.exception_label = exception_label;
        r.flags = static_cast<std::uint16_t>(reg);
        r.pc = kind;
        r.input = pos;
        r.output = output;
        r.arc = at;
        // Table choice points keep the exception cursor here; the others
        // keep the steps taken without reading input, for the loop check.
        r.exception = (kind == gentable_excepted_pc || kind == gentable_unexcepted_pc) ? exception
                                                                                        : static_cast<std::uint32_t>(idle);
    }

    // Counts a step taken without reading input. A well-formed machine
    // takes at most one step per byte of its block between two reads; more
    // means that a damaged block loops.
    void step() {
        if (++idle > x.fsm_length())
            x.mangled("the machine loops without reading input");
    }

    void append(unsigned char c) {
        buffer[out++] = c;
        if (out >= length)
            throw buffer_overflow("buffer overflow");
    }

    // The accept check on a label just taken; true when the walk is to stop.
    bool accept(unsigned char label) {
        if (!(label & 1) || codes[pos] != 0)
            return false;
        buffer[out] = 0;
        sequence<text>::iterator it = position.insert_before(x.decode_codes(buffer, arena, true));
        if (!found) {
            first = it;
            found = true;
        }
        return first_only;
    }

    bool label_at(std::uint32_t& at) const { return x.label_at(at); }

    // The next sibling of the arc at `at`; false when there is none.
    bool sibling(std::uint32_t& at) {
        at = x.next_sibling(at);
        return label_at(at);
    }

    // The walk through the output (forward) or first-side (inverse) table
    // at the TABLELABEL label at m: sets the exception cursor and the first
    // entry.
    void open_table(std::uint32_t label) {
        cursor_label = 0;
        cursor = 0;
        if (x.fsm_byte(label) & 2) {
            std::uint32_t c = label;
            if (sibling(c)) {
                cursor = c;
                cursor_label = x.fsm_byte(c);
            }
        }
        entry = x.dense_table(label);
    }

    // Applies the operand rule at t; false when the operand fails.
    bool apply_operand(std::uint32_t& t);

    // Takes the operand alternatives from t on: the walk goes on from the
    // first side behind the one that applies, or fails. True when the walk
    // is to stop.
    bool take_operand(std::uint32_t t, place& at) {
        if (!apply_operand(t)) {
            at = fail;
            return false;
        }
        if (accept(x.fsm_byte(t)))
            return true;
        m = t + 1;
        at = first_side;
        return false;
    }

    // One step of a table walk at `entry`: false when the walk moves to the
    // next entry or fails (`at` says which); otherwise the entry or the
    // exception taken, with its symbol, and the choice point for the rest.
    bool table_choice(place& at, std::uint32_t& taken, unsigned char& symbol) {
        unsigned char eb = x.fsm_byte(entry);
        if (!x.is_label(eb))
            x.mangled("a dense table entry is not a label");
        unsigned char t = eb & 0xFC;
        if (t == TABLE) {
            if (!(eb & 2))
                at = fail;
            else
                entry += stride;
            return false;
        }
        if (cursor_label != 0 && (cursor_label & 0xFC) == t) {
            if (eb & 2)
                push(gentable_excepted_pc, eb, entry, out, cursor_label, cursor);
            taken = cursor;
        } else {
            if (eb & 2)
                push(gentable_unexcepted_pc, eb, entry, out, cursor_label, cursor);
            taken = entry;
        }
        symbol = t;
        return true;
    }

    // Resumes a table walk from its choice point r, at the entry after it.
    place resume_table(const stack_record& r) {
        idle = 0;
        cursor = r.exception;
        cursor_label = r.exception_label;
        if (r.pc == gentable_excepted_pc) {
            // The exception was used: the cursor moves on.
            if (cursor_label & 2) {
                std::uint32_t c = cursor;
                cursor_label = sibling(c) ? x.fsm_byte(c) : 0;
                cursor = c;
            } else {
                cursor_label = 0;
            }
        }
        entry = r.arc + stride;
        return table_entry;
    }

    const fsmindex& x;
    const unsigned char* codes;
    unsigned char* buffer;
    unsigned long length;
    stack_record* stack;
    unsigned long records;
    suballocator& arena;
    sequence<text>::iterator position;
    sequence<text>::iterator first;
    bool found = false;
    bool first_only;
    const unsigned char D, INSTR, TABLE, NID, L0;
    const std::uint32_t stride;
    unsigned long top;
    std::uint32_t reg;
    std::uint32_t m = 0;
    std::uint32_t pos = 0;
    std::uint32_t out = 0;
    std::uint32_t entry = 0;
    std::uint32_t cursor = 0;
    unsigned char cursor_label = 0;
    std::uint64_t idle = 0;
};

bool fst_walk::apply_operand(std::uint32_t& t) {
    unsigned long walked = 0;
    for (;;) {
        unsigned char b = x.fsm_byte(t);
        if (b == 0)
            return false;
        if (!x.is_label(b))
            x.mangled("a jump leads to a jump");
        unsigned c = b & 0xFC;
        unsigned f = (c - L0) / 16;
        unsigned v = ((c - L0) / 4) % 4;
        unsigned u = (reg >> (2 * f)) & 3;
        if (v != 0 && u != 0 && u != v) {
            if (!(b & 2))
                return false;
            if (++walked > most_siblings)
                x.mangled("the arcs of a state loop");
            t = x.next_sibling(t);
            continue;
        }
        if (b & 2)
            push(operand_pc, b, t, out);
        if (v == 0)
            reg &= ~(3u << (2 * f));
        else if (u == 0)
            reg |= v << (2 * f);
        reg &= 0xFFFF;
        return true;
    }
}

sequence<text>::iterator fst_walk::forward() {
    const unsigned char entry_label = x.fsm_byte(m);
    if (accept(entry_label))
        return first;
    m = m + 1;
    place at = first_side;
    for (;;) {
        switch (at) {
        case first_side: {
            step();
            if (!label_at(m)) {
                at = fail;
                break;
            }
            unsigned char b = x.fsm_byte(m);
            unsigned char c = b & 0xFC;
            if (diacritic(c)) {
                if (b & 2)
                    push(input_epsilon_pc, b, m, out);
                if (c == INSTR) {
                    if (take_operand(x.follow(m + 1), at))
                        return first;
                } else {
                    m = m + 1;
                    at = second_side;
                }
                break;
            }
            const unsigned char ch = codes[pos];
            std::uint32_t arc;
            if (ch == 0 || !x.find_arc(m, ch, arc)) {
                at = fail;
                break;
            }
            append(ch);
            ++pos;
            idle = 0;
            if (accept(x.fsm_byte(arc)))
                return first;
            std::uint32_t d = arc + 1;
            if (!label_at(d)) {
                at = fail;
                break;
            }
            unsigned char y = x.fsm_byte(d);
            if ((y & 0xFC) != NID) {
                m = d;
            } else if (y & 2) {
                // The identity pair first; the pairs behind NID later.
                push(output_pc, y, d, out - 1);
                m = d;
                if (!sibling(m)) {
                    at = fail;
                    break;
                }
            } else {
                --out;
                m = d + 1;
                at = second_side;
            }
            break;
        }
        case second_side: {
            step();
            if (!label_at(m)) {
                at = fail;
                break;
            }
            unsigned char b = x.fsm_byte(m);
            unsigned char c = b & 0xFC;
            if (c == TABLE) {
                open_table(m);
                at = table_entry;
                break;
            }
            if (diacritic(c)) {
                if (b & 2)
                    push(output_epsilon_pc, b, m, out);
            } else {
                if (b & 2)
                    push(output_match_pc, b, m, out);
                append(c);
            }
            if (accept(b))
                return first;
            m = m + 1;
            at = first_side;
            break;
        }
        case table_entry: {
            step();
            std::uint32_t taken;
            unsigned char t;
            if (!table_choice(at, taken, t))
                break;
            append(t);
            if (accept(x.fsm_byte(taken)))
                return first;
            m = taken + 1;
            at = first_side;
            break;
        }
        case fail: {
            if (top >= records)
                return found ? first : position;
            const stack_record& r = stack[top++];
            pos = r.input;
            out = r.output;
            reg = r.flags;
            at = fail;
            switch (r.pc) {
            case output_pc:
                idle = r.exception;
                m = r.arc + 1;
                at = second_side;
                break;
            case gentable_excepted_pc:
            case gentable_unexcepted_pc:
                at = resume_table(r);
                break;
            case input_epsilon_pc:
                idle = r.exception;
                m = r.arc;
                if (sibling(m))
                    at = first_side;
                break;
            case output_epsilon_pc:
            case output_match_pc:
                idle = r.exception;
                m = r.arc;
                if (sibling(m))
                    at = second_side;
                break;
            case operand_pc: {
                idle = r.exception;
                if (take_operand(x.next_sibling(r.arc), at))
                    return first;
                break;
            }
            default:
                throw internal_assertion_failure("invalid pc on backtrack: assertion failed (false) in fsmalg");
            }
            break;
        }
        }
    }
}

sequence<text>::iterator fst_walk::inverse() {
    const unsigned char entry_label = x.fsm_byte(m);
    if (accept(entry_label))
        return first;
    m = m + 1;
    place at = first_side;
    // A first-side symbol produced at `taken` (an arc label or a table
    // entry or exception): its code, and where its destination begins.
    unsigned char symbol = 0;
    std::uint32_t taken = 0;
    bool produce = false;
    for (;;) {
        if (produce) {
            produce = false;
            step();
            append(symbol);
            const bool matched = symbol == codes[pos];
            ++pos;
            if (matched && accept(x.fsm_byte(taken)))
                return first;
            std::uint32_t d = taken + 1;
            if (!label_at(d)) {
                --pos;
                at = fail;
                continue;
            }
            unsigned char y = x.fsm_byte(d);
            const bool nid = (y & 0xFC) == NID;
            if (!matched) {
                --pos;
                if (!nid) {
                    at = fail;
                    continue;
                }
                m = d + 1;
                at = second_side;
                continue;
            }
            if (!nid) {
                idle = 0;
                m = d;
                at = first_side;
                continue;
            }
            // x:0 before the identity pair x:x.
            if (y & 2)
                push(output_nonid_pc, y, d, out);
            --pos;
            std::uint32_t e = d + 1;
            if (!label_at(e) || !diacritic(x.fsm_byte(e) & 0xFC)) {
                at = fail;
                continue;
            }
            unsigned char eb = x.fsm_byte(e);
            if (eb & 2)
                push(nonid_epsilon_pc, eb, e, out);
            if (accept(eb))
                return first;
            m = e + 1;
            at = first_side;
            continue;
        }
        switch (at) {
        case first_side: {
            step();
            if (!label_at(m)) {
                at = fail;
                break;
            }
            unsigned char b = x.fsm_byte(m);
            unsigned char c = b & 0xFC;
            if (diacritic(c)) {
                if (b & 2)
                    push(output_epsilon_pc, b, m, out);
                if (c == INSTR) {
                    if (take_operand(x.follow(m + 1), at))
                        return first;
                } else {
                    m = m + 1;
                    at = second_side;
                }
                break;
            }
            if (c == TABLE) {
                open_table(m);
                at = table_entry;
                break;
            }
            if (b & 2)
                push(output_match_pc, b, m, out);
            symbol = c;
            taken = m;
            produce = true;
            break;
        }
        case second_side: {
            step();
            if (!label_at(m)) {
                at = fail;
                break;
            }
            unsigned char b = x.fsm_byte(m);
            unsigned char z = b & 0xFC;
            if (diacritic(z)) {
                if (b & 2)
                    push(input_epsilon_pc, b, m, out);
                if (accept(b))
                    return first;
                m = m + 1;
                at = first_side;
                break;
            }
            const unsigned char ch = codes[pos];
            std::uint32_t arc;
            if (ch == 0 || !x.find_arc(m, ch, arc)) {
                at = fail;
                break;
            }
            ++pos;
            idle = 0;
            if (accept(x.fsm_byte(arc)))
                return first;
            m = arc + 1;
            at = first_side;
            break;
        }
        case table_entry: {
            step();
            if (!table_choice(at, taken, symbol))
                break;
            produce = true;
            break;
        }
        case fail: {
            if (top >= records)
                return found ? first : position;
            const stack_record& r = stack[top++];
            pos = r.input;
            out = r.output;
            reg = r.flags;
            at = fail;
            if (r.pc > nonid_epsilon_pc)
                throw internal_assertion_failure(
                    "invalid program counter on backtrack: assertion failed (false) in fsmalg");
            switch (r.pc) {
            case output_epsilon_pc:
            case output_match_pc:
                idle = r.exception;
                m = r.arc;
                if (sibling(m))
                    at = first_side;
                break;
            case output_nonid_pc:
                // The identity pair: the symbol was read after all.
                idle = 0;
                m = r.arc;
                if (sibling(m))
                    at = first_side;
                break;
            case nonid_epsilon_pc: {
                idle = r.exception;
                std::uint32_t e = r.arc;
                if (!sibling(e) || !diacritic(x.fsm_byte(e) & 0xFC))
                    break;
                unsigned char eb = x.fsm_byte(e);
                if (eb & 2)
                    push(nonid_epsilon_pc, eb, e, out);
                if (accept(eb))
                    return first;
                m = e + 1;
                at = first_side;
                break;
            }
            case input_epsilon_pc:
                idle = r.exception;
                m = r.arc;
                if (sibling(m))
                    at = second_side;
                break;
            case gentable_excepted_pc:
            case gentable_unexcepted_pc:
                at = resume_table(r);
                break;
            case output_pc:
                idle = r.exception;
                if (accept(r.label))
                    return first;
                m = r.arc + 1;
                at = first_side;
                break;
            case operand_pc: {
                idle = r.exception;
                if (take_operand(x.next_sibling(r.arc), at))
                    return first;
                break;
            }
            default:
                throw internal_assertion_failure(
                    "invalid program counter on backtrack: assertion failed (false) in fsmalg");
            }
            break;
        }
        }
    }
}

}  // namespace

sequence<text>::iterator fsmindex::fst_lookup_forward(const unsigned char* codes, unsigned char* output,
                                                      unsigned long output_length,
                                                      const index_start_state_block& start, stack_record* stack,
                                                      unsigned long records, suballocator& arena,
                                                      sequence<text>::iterator position, bool first_only) const {
    fst_walk walk(*this, codes, output, output_length, start, stack, records, arena, position, first_only);
    return walk.forward();
}

sequence<text>::iterator fsmindex::fst_lookup_inverse(const unsigned char* codes, unsigned char* output,
                                                      unsigned long output_length,
                                                      const index_start_state_block& start, stack_record* stack,
                                                      unsigned long records, suballocator& arena,
                                                      sequence<text>::iterator position, bool first_only) const {
    fst_walk walk(*this, codes, output, output_length, start, stack, records, arena, position, first_only);
    return walk.inverse();
}

}  // namespace velnor

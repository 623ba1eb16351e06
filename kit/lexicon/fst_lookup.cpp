// Transducer lookups: forward (first side read, second side produced) and
// inverse (second side read, first side produced), depth-first with the
// caller's choice-point stack and output buffer.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"

namespace velnor {

namespace {

// One transducer walk. The places of the walk are those of the algorithm
// (a first-side list, a second-side list, a table entry, a first-side
// symbol produced); each step goes from one place to the next, a failure
// pops the newest choice point and resumes by its kind. The forward walk
// reads the first side and writes the second, the inverse walk the other
// way round; they share their choice points, the operands, the tables, the
// epsilons before the first side and the resumption of every kind.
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
    // `produced`: a first-side symbol written by the inverse walk, to be
    // compared with the input; `stop`: the walk is over (a first-only
    // lookup found its result, or no choice point is left).
    enum place { first_side, second_side, table_entry, produced, fail, stop };

    // --- Steps of both walks ---

    sequence<text>::iterator result() const { return found ? first : position; }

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

    // The newest choice point, taken off the stack with the input and
    // output positions and the flags it saved; null when none is left.
    const stack_record* pop() {
        if (top >= records)
            return nullptr;
        const stack_record& r = stack[top++];
        pos = r.input;
        out = r.output;
        reg = r.flags;
        return &r;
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

    // A step to the list at m: false at its end, else its first label b
    // (a jump there followed).
    bool step_to_label(unsigned char& b) {
        step();
        if (!label_at(m))
            return false;
        b = x.fsm_byte(m);
        return true;
    }

    // The entry label of the start state: accepted or not, the walk goes
    // on with its first-side list.
    place enter() {
        if (accept(x.fsm_byte(m)))
            return stop;
        m = m + 1;
        return first_side;
    }

    // The arc for the next input code from the list at m; false when there
    // is none. The code is read: the loop check starts again.
    bool read_input(std::uint32_t& arc) {
        const unsigned char ch = codes[pos];
        if (ch == 0 || !x.find_arc(m, ch, arc))
            return false;
        ++pos;
        idle = 0;
        return true;
    }

    // A diacritic label b (code c) at m on the first side: an epsilon
    // followed by its second side, or an INSTR followed by its operands.
    // Its siblings stay a choice point of the given kind.
    place first_side_diacritic(unsigned char b, unsigned char c, program_counter_type kind) {
        if (b & 2)
            push(kind, b, m, out);
        if (c == INSTR)
            return take_operand(x.follow(m + 1));
        m = m + 1;
        return second_side;
    }

    // Applies the operand rule at t; false when the operand fails.
    bool apply_operand(std::uint32_t& t);

    // Takes the operand alternatives from t on: the walk goes on from the
    // first side behind the one that applies, or fails.
    place take_operand(std::uint32_t t) {
        if (!apply_operand(t))
            return fail;
        if (accept(x.fsm_byte(t)))
            return stop;
        m = t + 1;
        return first_side;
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

    // One step of a table walk at `entry`: false when the walk moves to the
    // next entry or fails (`at` says which); otherwise the entry or the
    // exception taken, with its symbol, and the choice point for the rest.
    bool table_choice(place& at, std::uint32_t& chosen, unsigned char& code) {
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
            chosen = cursor;
        } else {
            if (eb & 2)
                push(gentable_unexcepted_pc, eb, entry, out, cursor_label, cursor);
            chosen = entry;
        }
        code = t;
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

    // The sibling of the label of choice point r, in the list of the given
    // side.
    place resume_sibling(const stack_record& r, place side) {
        idle = r.exception;
        m = r.arc;
        return sibling(m) ? side : fail;
    }

    // An epsilon x:0 of the inverse walk at e, after the NID of the pair:
    // accepted or not, the walk goes on with the first side behind it.
    place nonid_epsilon(std::uint32_t e) {
        unsigned char eb = x.fsm_byte(e);
        if (eb & 2)
            push(nonid_epsilon_pc, eb, e, out);
        if (accept(eb))
            return stop;
        m = e + 1;
        return first_side;
    }

    // Pops the newest choice point and resumes there; the lists that the
    // walk reads its input from and writes its output to are the given
    // places.
    place backtrack(place input_side, place output_side);

    // --- The forward walk ---
    place forward_first_side();
    place forward_second_side();
    place forward_table_entry();

    // --- The inverse walk ---
    place inverse_first_side();
    place inverse_second_side();
    place inverse_produce();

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
    // The first-side symbol the inverse walk writes (an arc label, a table
    // entry or an exception): its code, and where its destination begins.
    unsigned char symbol = 0;
    std::uint32_t taken = 0;
};

bool fst_walk::apply_operand(std::uint32_t& t) {
    unsigned long walked = 0;
    for (;;) {
        unsigned char b = x.fsm_byte(t);
        if (b == 0)
            return false;
        if (!x.is_label(b))
            x.mangled("a jump leads to a jump");
        if (!fsmindex::operand_holds(b, L0, reg)) {
            if (!(b & 2))
                return false;
            if (++walked > fsmindex::most_siblings)
                x.mangled("the arcs of a state loop");
            t = x.next_sibling(t);
            continue;
        }
        if (b & 2)
            push(operand_pc, b, t, out);
        reg = fsmindex::operand_applied(b, L0, reg);
        return true;
    }
}

fst_walk::place fst_walk::backtrack(place input_side, place output_side) {
    const stack_record* popped = pop();
    if (!popped)
        return stop;
    const stack_record& r = *popped;
    switch (r.pc) {
    case input_epsilon_pc:
        return resume_sibling(r, input_side);
    case output_epsilon_pc:
    case output_match_pc:
        return resume_sibling(r, output_side);
    case gentable_excepted_pc:
    case gentable_unexcepted_pc:
        return resume_table(r);
    case operand_pc:
        idle = r.exception;
        return take_operand(x.next_sibling(r.arc));
    case output_pc:
        // Forward: the pairs behind NID, after the identity pair.
        idle = r.exception;
        m = r.arc + 1;
        return second_side;
    case output_nonid_pc:
        // Inverse: the identity pair; the symbol was read after all.
        idle = 0;
        m = r.arc;
        return sibling(m) ? first_side : fail;
    case nonid_epsilon_pc: {
        // Inverse: the next epsilon x:0 of the pair.
        idle = r.exception;
        std::uint32_t e = r.arc;
        if (!sibling(e) || !diacritic(x.fsm_byte(e) & 0xFC))
            return fail;
        return nonid_epsilon(e);
    }
    default:
        throw internal_assertion_failure("invalid program counter on backtrack: assertion failed (false) in fsmalg");
    }
}

// ---------------------------------------------------------------------------
// Forward: the first side is read, the second written.

sequence<text>::iterator fst_walk::forward() {
    for (place at = enter();;) {
        switch (at) {
        case first_side:
            at = forward_first_side();
            break;
        case second_side:
            at = forward_second_side();
            break;
        case table_entry:
            at = forward_table_entry();
            break;
        case fail:
            at = backtrack(first_side, second_side);
            break;
        default:
            return result();
        }
    }
}

// The arc for the next input symbol, written as it is read; an identity
// pair goes on with the first side, a pair behind NID with its second side.
fst_walk::place fst_walk::forward_first_side() {
    unsigned char b;
    if (!step_to_label(b))
        return fail;
    unsigned char c = b & 0xFC;
    if (diacritic(c))
        return first_side_diacritic(b, c, input_epsilon_pc);
    std::uint32_t arc;
    if (!read_input(arc))
        return fail;
    append(codes[pos - 1]);
    if (accept(x.fsm_byte(arc)))
        return stop;
    std::uint32_t d = arc + 1;
    if (!label_at(d))
        return fail;
    unsigned char y = x.fsm_byte(d);
    if ((y & 0xFC) != NID) {
        m = d;
        return first_side;
    }
    if (y & 2) {
        // The identity pair first; the pairs behind NID later.
        push(output_pc, y, d, out - 1);
        m = d;
        return sibling(m) ? first_side : fail;
    }
    --out;
    m = d + 1;
    return second_side;
}

// A second-side symbol (or epsilon, or the table of them) written.
fst_walk::place fst_walk::forward_second_side() {
    unsigned char b;
    if (!step_to_label(b))
        return fail;
    unsigned char c = b & 0xFC;
    if (c == TABLE) {
        open_table(m);
        return table_entry;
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
        return stop;
    m = m + 1;
    return first_side;
}

fst_walk::place fst_walk::forward_table_entry() {
    step();
    place at = table_entry;
    std::uint32_t chosen;
    unsigned char t;
    if (!table_choice(at, chosen, t))
        return at;
    append(t);
    if (accept(x.fsm_byte(chosen)))
        return stop;
    m = chosen + 1;
    return first_side;
}

// ---------------------------------------------------------------------------
// Inverse: the second side is read, the first written.

sequence<text>::iterator fst_walk::inverse() {
    for (place at = enter();;) {
        switch (at) {
        case first_side:
            at = inverse_first_side();
            break;
        case second_side:
            at = inverse_second_side();
            break;
        case table_entry: {
            step();
            at = table_entry;
            if (table_choice(at, taken, symbol))
                at = produced;
            break;
        }
        case produced:
            at = inverse_produce();
            break;
        case fail:
            at = backtrack(second_side, first_side);
            break;
        default:
            return result();
        }
    }
}

// A first-side symbol to write (or an epsilon or INSTR, or the table of
// them).
fst_walk::place fst_walk::inverse_first_side() {
    unsigned char b;
    if (!step_to_label(b))
        return fail;
    unsigned char c = b & 0xFC;
    if (diacritic(c))
        return first_side_diacritic(b, c, output_epsilon_pc);
    if (c == TABLE) {
        open_table(m);
        return table_entry;
    }
    if (b & 2)
        push(output_match_pc, b, m, out);
    symbol = c;
    taken = m;
    return produced;
}

// The arc for the next input symbol on the second side, or an epsilon.
fst_walk::place fst_walk::inverse_second_side() {
    unsigned char b;
    if (!step_to_label(b))
        return fail;
    unsigned char z = b & 0xFC;
    if (diacritic(z)) {
        if (b & 2)
            push(input_epsilon_pc, b, m, out);
        if (accept(b))
            return stop;
        m = m + 1;
        return first_side;
    }
    std::uint32_t arc;
    if (!read_input(arc))
        return fail;
    if (accept(x.fsm_byte(arc)))
        return stop;
    m = arc + 1;
    return first_side;
}

// The first-side symbol at `taken` written. An identity pair reads it too,
// so it must match the input; a pair behind NID goes on with its second
// side, where a matching symbol first tries x:0 (the epsilons after NID)
// and keeps the identity pair x:x for later.
fst_walk::place fst_walk::inverse_produce() {
    step();
    append(symbol);
    const bool matched = symbol == codes[pos];
    ++pos;
    if (matched && accept(x.fsm_byte(taken)))
        return stop;
    std::uint32_t d = taken + 1;
    if (!label_at(d)) {
        --pos;
        return fail;
    }
    unsigned char y = x.fsm_byte(d);
    const bool nid = (y & 0xFC) == NID;
    if (!matched) {
        --pos;
        if (!nid)
            return fail;
        m = d + 1;
        return second_side;
    }
    if (!nid) {
        idle = 0;
        m = d;
        return first_side;
    }
    // x:0 before the identity pair x:x.
    if (y & 2)
        push(output_nonid_pc, y, d, out);
    --pos;
    std::uint32_t e = d + 1;
    if (!label_at(e) || !diacritic(x.fsm_byte(e) & 0xFC))
        return fail;
    return nonid_epsilon(e);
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

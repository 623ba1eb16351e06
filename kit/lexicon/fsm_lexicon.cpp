// The finite-state lexicon: chooses the search for its index, codes the
// word and runs the search over its own buffers, growing them when a word
// or a sentence does not fit.
#include "kit/lexicon/fsm_lexicon.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"

namespace velnor {

namespace {

// A symbol takes its code byte and at most 1023 filler bytes; a word's code
// string needs no more than this per character, plus its closing bytes.
const unsigned long most_bytes_per_character = 1025;
const unsigned long closing_bytes = 8;

// Outputs longer than this are not taken for words: a machine asking for
// more is reported with the search's own overflow.
const unsigned long largest_output_buffer = 1ul << 26;

}  // namespace

fsm_lexicon::fsm_lexicon(memory_allocator_interface& allocator, const fsmindex& index,
                         unsigned long code_buffer_size, unsigned long output_buffer_size,
                         unsigned long stack_records)
    : s_allocator(allocator),
      s_index(index),
      s_codes(nullptr),
      s_code_size(code_buffer_size),
      s_output(nullptr),
      s_output_size(output_buffer_size),
      s_stack(nullptr),
      s_records(stack_records) {
    try {
        s_codes = static_cast<unsigned char*>(s_allocator.allocate(s_code_size));
        s_stack = static_cast<stack_record*>(s_allocator.allocate(s_records * sizeof(stack_record)));
        s_output = static_cast<unsigned char*>(s_allocator.allocate(s_output_size));
    } catch (...) {
        if (s_codes)
            s_allocator.deallocate(s_codes);
        if (s_stack)
            s_allocator.deallocate(s_stack);
        throw;
    }
}

fsm_lexicon::~fsm_lexicon() {
    s_allocator.deallocate(s_codes);
    if (s_output)
        s_allocator.deallocate(s_output);
    s_allocator.deallocate(s_stack);
}

void fsm_lexicon::resize_result_buffer(unsigned long size) {
    if (s_output) {
        s_allocator.deallocate(s_output);
        s_output = nullptr;
        s_output_size = 0;
    }
    s_output = static_cast<unsigned char*>(s_allocator.allocate(size));
    s_output_size = size;
}

bool fsm_lexicon::valid_function_code(start_state_code code) const {
    if (code == nonexistent_start_state)
        return false;
    return s_index.start_state_code_valid(code);
}

void fsm_lexicon::grow_code_buffer(unsigned long at_least) {
    unsigned long size = s_code_size ? s_code_size : 1;
    while (size < at_least)
        size *= 2;
    unsigned char* bigger = static_cast<unsigned char*>(s_allocator.allocate(size));
    s_allocator.deallocate(s_codes);
    s_codes = bigger;
    s_code_size = size;
}

// A word too long for the code buffer grows the buffer instead of failing
// its document; the bound makes sure that a real overflow still comes out.
unsigned long fsm_lexicon::code_word(const text& word, bool add_eos, bool add_tagsep) {
    const unsigned long most = (word.length() + 1) * most_bytes_per_character + closing_bytes;
    for (;;) {
        try {
            return s_index.string_to_codes(word, s_codes, s_code_size, add_eos, add_tagsep);
        } catch (const buffer_overflow&) {
            if (s_code_size >= most)
                throw;
        }
        grow_code_buffer(s_code_size * 2 < most ? s_code_size * 2 : most);
    }
}

unsigned long fsm_lexicon::code_tags(const text& tags) {
    const unsigned long most = (tags.length() + 1) * most_bytes_per_character + closing_bytes;
    for (;;) {
        try {
            return s_index.tag_string_to_codes(tags, s_codes, s_code_size, false, false);
        } catch (const buffer_overflow&) {
            if (s_code_size >= most)
                throw;
        }
        grow_code_buffer(s_code_size * 2 < most ? s_code_size * 2 : most);
    }
}

sequence<text>::iterator fsm_lexicon::lookup(const text& word, start_state_code code, bool inverse,
                                             bool first_only, sequence<text>::iterator position,
                                             suballocator& arena) {
    if (code == nonexistent_start_state)
        throw internal_assertion_failure("assertion failed (function_code != nonexistent_start_state) in fsmlexicon");
    const bool acceptor = s_index.nid_code() == 1 && s_index.eps_code() == 1 && s_index.tagsep_code() != 1;
    if (acceptor && inverse)
        throw internal_assertion_failure("assertion failed (!(fsm_lookup && inverse_lookup)) in fsmlexicon");
    if (code_word(word, !inverse, acceptor) == 0)
        return position;
    const fsmindex::index_start_state_block& start = start_state(code);
    if (acceptor)
        return s_index.fsm_lookup(s_codes, start, s_stack, s_records, arena, position);
    for (;;) {
        sequence<text>::iterator before = position;
        --before;
        try {
            if (inverse)
                return s_index.fst_lookup_inverse(s_codes, s_output, s_output_size, start, s_stack, s_records, arena,
                                                  position, first_only);
            return s_index.fst_lookup_forward(s_codes, s_output, s_output_size, start, s_stack, s_records, arena,
                                              position, first_only);
        } catch (const buffer_overflow&) {
            // A long result grows the output buffer and the search runs
            // again; what the failed run inserted is taken out first.
            if (s_output_size >= largest_output_buffer)
                throw;
            ++before;
            position.c->erase(before, position);
        }
        unsigned long size = s_output_size ? s_output_size * 2 : 1024;
        resize_result_buffer(size < largest_output_buffer ? size : largest_output_buffer);
    }
}

sequence<group_struct>::iterator fsm_lexicon::grouper_lookup(const text& tags, start_state_code code, bool,
                                                             sequence<group_struct>::iterator position,
                                                             suballocator& arena) {
    if (code == nonexistent_start_state)
        throw internal_assertion_failure("assertion failed (function_code != nonexistent_start_state) in fsmlexicon");
    unsigned long length = code_tags(tags);
    s_types.reset_bars();
    return s_index.grouper_fsm_lookup(s_codes, length, start_state(code), s_stack, s_records, arena,
                                      position, s_types, s_locations);
}

}  // namespace velnor

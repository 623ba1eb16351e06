#ifndef VELNOR_LEXICON_FSM_LEXICON_H
#define VELNOR_LEXICON_FSM_LEXICON_H

// The lookup object over one shared finite-state index: the scratch memory
// of one lookup (code buffer, output buffer, choice-point stack) and the
// grouper's tables. Serves one user at a time; the platform pools them.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/lexicon/grouper_tables.h"
#include "kit/platform/platform_interface.h"

namespace velnor {

class fsm_lexicon : public pool_element_interface {
public:
    fsm_lexicon(memory_allocator_interface& allocator, const fsmindex& index, unsigned long code_buffer_size,
                unsigned long output_buffer_size, unsigned long stack_records);
    ~fsm_lexicon() override;
    fsm_lexicon(const fsm_lexicon&) = delete;
    fsm_lexicon& operator=(const fsm_lexicon&) = delete;

    // A new output buffer of the given size; the old contents are dropped.
    void resize_result_buffer(unsigned long size);
    bool valid_function_code(start_state_code code) const;

    // The analyses of a word, inserted before the position in the order
    // found; the first of them, or the position when there is none.
    sequence<text>::iterator lookup(const text& word, start_state_code code, bool inverse, bool first_only,
                                    sequence<text>::iterator position, suballocator& arena);

    // The groups over a tag text (each tag between the open-tag and
    // close-tag characters), inserted before the position in the order
    // found.
    sequence<group_struct>::iterator grouper_lookup(const text& tags, start_state_code code, bool,
                                                    sequence<group_struct>::iterator position, suballocator& arena);

    const fsmindex& index() const { return s_index; }
    unsigned long code_buffer_size() const { return s_code_size; }
    unsigned long output_buffer_size() const { return s_output_size; }
    unsigned long stack_records() const { return s_records; }
    const group_type_table& type_table() const { return s_types; }

private:
    unsigned long code_word(const text& word, bool add_eos, bool add_tagsep);
    unsigned long code_tags(const text& tags);
    void grow_code_buffer(unsigned long at_least);

    memory_allocator_interface& s_allocator;
    const fsmindex& s_index;
    unsigned char* s_codes;
    unsigned long s_code_size;
    unsigned char* s_output;
    unsigned long s_output_size;
    stack_record* s_stack;
    unsigned long s_records;
    group_type_table s_types;
    loc_to_type_list_map s_locations;
    // Recent lookups and their results, so that a word met again costs a
    // probe and a copy: slots of a fixed size in sets of four, made on first
    // use, each starting on a cache line: one word holding the key (the
    // function code and the kind of lookup), the word's length and the
    // number of results, then the word, then each result's length and
    // characters. A short word without results is read from one line. A
    // word met anew takes an empty slot of its set, else the last one. The
    // words a tagger or the segmenter asks for in a real text fill
    // thousands of slots: 2 MB of them keep most words until they come
    // again.
    static const unsigned memo_slot_bits = 14;
    static const unsigned memo_way_bits = 2;
    static const unsigned long memo_ways = 1ul << memo_way_bits;
    static const unsigned long memo_slots = 1ul << memo_slot_bits;
    static const unsigned long memo_slot_words = 32;
    std::uint32_t* s_memo = nullptr;
    void* s_memo_block = nullptr;
    // Words that hardly ever come again (a word list read once) would pay
    // the probe for nothing: when a round of lookups finds few of its words
    // kept, the slots rest for a while.
    static const std::uint32_t memo_round = 4096;
    static const std::uint32_t memo_rest = 16 * memo_round;
    // Words too long for a slot (a phrase's tag string), and the results of
    // a word that do not fit in its slot, are kept the same way in one store
    // of fixed size, found through their own direct-mapped index (a word's
    // hash and where its entry begins, plus one); when the store is full,
    // everything in it is dropped and it fills again. An entry: the key,
    // the word's length, the number of results, the word, the results. Made
    // on first use. A slot whose results are in the store keeps its word
    // and says so in place of a count.
    static const unsigned long_index_bits = 13;
    static const unsigned long long_store_words = 1ul << 18;
    // One word and its results take at most this share of the store.
    static const unsigned long longest_entry = long_store_words / 8;
    std::uint32_t* s_long_index = nullptr;
    std::uint32_t* s_long_store = nullptr;
    unsigned long s_long_used = 0;
    void make_long_memo();
    // The store's entry for a word and key (whose hash is h), or null.
    const std::uint32_t* find_long(const text& word, std::uint32_t key, std::uint64_t h) const;
    // Keeps the word's results (from first up to the position) in the
    // store; false when they are too large for it.
    bool keep_long(const text& word, std::uint32_t key, std::uint64_t h, sequence<text>::iterator first,
                   sequence<text>::iterator position);
    sequence<text>::iterator long_lookup(const text& word, std::uint32_t key, std::uint64_t h, start_state_code code,
                                         bool inverse, bool first_only, sequence<text>::iterator position,
                                         suballocator& arena);
    std::uint32_t s_memo_probes = 0;
    std::uint32_t s_memo_hits = 0;
    std::uint32_t s_memo_resting = 0;
    void make_memo();
    static std::uint64_t memo_hash(const text& word, std::uint32_t key);
    // The first of the slots where a word with this hash is, or is to
    // be, kept.
    std::uint32_t* memo_set(std::uint64_t h);
    static sequence<text>::iterator recall(const std::uint32_t* results, std::uint32_t count,
                                           sequence<text>::iterator position, suballocator& arena);
    // The results from first up to the position, each its length and
    // characters, written from w on; false when they do not fit before end.
    static bool write_results(std::uint32_t*& w, const std::uint32_t* end, sequence<text>::iterator first,
                              sequence<text>::iterator position, std::uint32_t& count);
    void remember(std::uint32_t* slot, const text& word, std::uint32_t key, std::uint64_t h,
                  sequence<text>::iterator first, sequence<text>::iterator position);
    sequence<text>::iterator search(const text& word, start_state_code code, bool inverse, bool first_only,
                                    sequence<text>::iterator position, suballocator& arena);

    // The start state of the last code looked up: a lexicon serves one
    // function nearly always.
    start_state_code s_start_code = nonexistent_start_state;
    // Whether the index is an acceptor (searched by the acceptor walk): it
    // never changes, so it is decided once.
    bool s_acceptor;
    const fsmindex::index_start_state_block* s_start = nullptr;
    const fsmindex::index_start_state_block& start_state(start_state_code code) {
        if (code != s_start_code) {
            s_start = &s_index.start_state(code);
            s_start_code = code;
        }
        return *s_start;
    }
};

}  // namespace velnor

#endif

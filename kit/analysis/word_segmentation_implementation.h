#ifndef VELNOR_ANALYSIS_WORD_SEGMENTATION_IMPLEMENTATION_H
#define VELNOR_ANALYSIS_WORD_SEGMENTATION_IMPLEMENTATION_H

// Lexicon-driven word segmentation. Simple letter, digit and punctuation
// rules settle most of the text; a chunk they cannot settle goes through the
// segmenter FSM, whose output (the chunk with blanks between tokens, maybe
// with changed characters) is aligned back onto the input for offsets.
// Tokens that end in "." or "!" are checked against the abbreviation
// lexicon, tokens with inner parentheses are split or joined by the
// language's prefix and suffix morphemes, and on request runs of terms that
// the multi-word lexicon knows become one term.
//
// Terms view the segment's own characters unless their characters differ
// from the input, so the segment must outlive the stage.

#include "kit/analysis/lookup_memo.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/platform/resource_names.h"

namespace velnor {

class fsm_lexicon;
class kept_phrase_flags;
class lexicon;
class resource_configuration_interface;
class wordseg_config;

// The chain a tokenizer appends to.
struct token_list_type {
    term* first = nullptr;
    term* last = nullptr;
    unsigned int next_number = 0;

    // Links a term made with the next number behind the last one.
    void append(term* t) {
        if (last)
            last->set_next(t);
        else
            first = t;
        last = t;
        ++next_number;
    }
};

// A token split at its parentheses: up to four parts, in order; a part may
// be empty. `joined` marks the one-word result of a morpheme join, whose
// characters are new.
struct four_tokens {
    text parts[4];
    bool joined = false;
    unsigned long count() const;
};

// The simple spec behind a lexicon spec that must name one FSM file;
// anything else fails with the message of `what` ("segmenter", "grouper").
const resource_spec_interface& safely_get_simple_spec(const lexicon_spec& spec, const char* what);

class segmenter {
public:
    // Code points below this are looked up in the atmospheric table.
    static const unsigned long atmospheric_table_size = 40960;

    segmenter(suballocator& arena, fsm_lexicon& fsm, lexicon& abbreviations, const wordseg_config& config,
              const char* language);

    segmenter(const segmenter&) = delete;
    segmenter& operator=(const segmenter&) = delete;

    void tokenize(const text& input, unsigned long offset, token_list_type& list);
    void tokenize_using_fsm(const text& chunk, unsigned long offset, token_list_type& list);
    void scan_fsm_output_for_offsets(const text& output, const text& input, unsigned long offset,
                                     token_list_type& list);
    // The position after the first blank at or after i, or the length.
    static unsigned long next_token(const text& t, unsigned long i);
    // The first input position at or after `from` where the output token
    // starting at `start` matches the input; the input's length when none.
    static unsigned long find_match_for(const text& output, unsigned long start, const text& input,
                                        unsigned long from);
    void insert_token(const character* characters, unsigned long length, unsigned long start, unsigned long end,
                      token_list_type& list);
    static term::attribute_type determine_token_attribute(const character* characters, unsigned long length);
    static bool alphabetic_contains_embedded_parentheses(const character* characters, unsigned long length);
    four_tokens remove_parentheses_from_token(const character* characters, unsigned long length);
    void append_token(term* t, token_list_type& list);
    // Inline: tokenize asks these of nearly every character.
    static bool atmospheric_char(character c) {
        const std::uint32_t v = c.code();
        if (v <= 0x20)
            return true;
        if (v < 0x80)
            return unicode_utilities::is_white_space(v);
        if (v < atmospheric_table_size && ((v >= 0x80 && v <= 0xA0) || (v >= 0x2000 && v <= 0x2006) ||
                                           (v >= 0x2009 && v <= 0x200B)))
            return true;
        return unicode_utilities::is_white_space(v);
    }
    static bool handle_punct_char(character c) {
        const std::uint32_t v = c.code();
        switch (v) {
        case 0x0022: case 0x003A: case 0x003B: case 0x003F: case 0x005B: case 0x005D:
        case 0x007B: case 0x007C: case 0x007D: case 0x00A1: case 0x00A9: case 0x00AB:
        case 0x00AE: case 0x00B2: case 0x00B3: case 0x00B9: case 0x00BB: case 0x00BF:
        case 0x060C: case 0x061B: case 0x061F:
            return true;
        default:
            return (v >= 0x2012 && v <= 0x2018) || (v >= 0x201A && v <= 0x201F);
        }
    }
    static bool word_char(character c) {
        return (unicode_utilities::attributes(c.code()) &
                (unicode_utilities::alphabetic_bit | unicode_utilities::combining_diacritic_bit)) != 0;
    }

private:
    void append_new(const character* characters, unsigned long length, term::attribute_type attribute,
                    unsigned long start, unsigned long end, token_list_type& list);
    const character* copy_characters(const character* characters, unsigned long length);
    // Inserts each non-empty part with consecutive offsets from start,
    // none past end.
    void insert_parts(const four_tokens& parts, unsigned long start, unsigned long end, token_list_type& list);

    suballocator& s_arena;
    scratch_arena s_fsm_outputs;
    sequence<text> s_outputs;
    sequence<text> s_abbreviation_results;
    fsm_lexicon& s_fsm;
    lexicon& s_abbreviations;
    const wordseg_config& s_config;
    const char* s_language;
};

// What the segmentation stages answer from their term chain: the first
// term, null for the end, the next number as both limits, the segment's
// platform.
class term_list_segmentation : public term_segmentation_interface {
public:
    explicit term_list_segmentation(platform_interface& platform) : s_platform(platform) {}

    const term* first_term() const override { return s_list.first; }
    term* first_term() override { return s_list.first; }
    const term* end_term() const override { return nullptr; }
    term* end_term() override { return nullptr; }
    unsigned int token_number_limit() const override { return s_list.next_number; }
    unsigned int term_number_limit() const override { return s_list.next_number; }
    platform_interface& get_platform() const override { return s_platform; }

protected:
    platform_interface& s_platform;
    token_list_type s_list;
};

class word_segmentation_implementation : public term_list_segmentation {
public:
    word_segmentation_implementation(const resource_configuration_interface& configuration,
                                     const segment_interface& segment, const char* directory, bool multiword);
    ~word_segmentation_implementation() override;

    // Made for every segment and larger than the C heap's small requests,
    // each of which made the heap consolidate its free chunks: the object
    // lives in one of the thread's kept arena blocks instead.
    static void* operator new(std::size_t size) { return arena_blocks::obtain(size); }
    static void operator delete(void* p, std::size_t size) noexcept {
        arena_blocks::release(static_cast<char*>(p), size);
    }

    word_segmentation_implementation(const word_segmentation_implementation&) = delete;
    word_segmentation_implementation& operator=(const word_segmentation_implementation&) = delete;

private:
    // Shifts the offsets of the unit's terms, from first_new on, past the
    // unit's gaps.
    void adjust_offsets(const text_unit& unit, term* first_new);
    void find_phrases();
    // Bit 1: begins a longer phrase; bit 2: a complete phrase; bit 4: not
    // used here.
    unsigned int lookup_phrase_type(const text& words);
    // The same for one word, remembered: through the flags kept with the
    // phrase lexicon when there are, else for the segment (a text repeats
    // often in a segment, and its flags cannot change while the stage runs).
    unsigned int word_phrase_type(const text& word);
    // The same through the flags remembered for the segment.
    unsigned int segment_phrase_type(const text& word);
    term* replace_with_phrase(term* previous, term* first, term* last, const character* characters,
                              unsigned long length);

    const segment_interface& s_segment;
    lexicon_spec s_segmenter_spec;
    lexicon_spec s_abbrev_spec;
    lexicon_spec s_multiword_spec;
    suballocator s_arena;
    platform_implementation& s_platform_implementation;
    const char* s_language;
    const wordseg_config& s_config;
    fsm_lexicon_resource s_segmenter_fsm;
    pooled_lexicon s_abbreviations;
    pooled_lexicon s_multiwords;
    segmenter s_segmenter;
    scratch_arena s_phrase_arena;
    sequence<text> s_phrase_results;
    resizable_string<character> s_phrase;
    unsigned int s_lookups_since_recycle;
    // The flags of words looked up alone, when the lexicon keeps none: open
    // addressing over the words' own characters (which outlive the stage's
    // work), at most half full.
    struct word_flags {
        const character* characters;
        unsigned long length;
        unsigned int flags;
    };
    word_flags* s_word_flags;
    unsigned long s_word_flags_mask;
    unsigned long s_word_flags_room;
    kept_phrase_flags* s_kept_flags = nullptr;
};

}  // namespace velnor

#endif

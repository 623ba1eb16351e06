#ifndef VELNOR_CJK_CHA_WSEG_IMPLEMENTATION_H
#define VELNOR_CJK_CHA_WSEG_IMPLEMENTATION_H

// Word segmentation of Japanese, Chinese and Thai segments. The segment's
// text goes to UTF-8 and is cut into sentences; the lattice analyser finds
// each sentence's cheapest morphemes, with the text-unit ends as breaks that
// no word crosses. Terms are the morphemes, or, for Japanese and for every
// sentence whose path holds a tag that calls for the word grouper, the
// phrase units that the "bunsetu" transducer marks. Terms of white space
// only are dropped (their numbers are not handed out again). On request
// every term gets a tag assignment and a stem, from the same analysis.
//
// Terms, tag assignments and stems are numbered from 1. The pooled lexicon
// and transducers are held only while the stage is built.

#include "kit/analysis/stage_interfaces.h"
#include "kit/cjk/cha_records.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"

#include <vector>

namespace velnor {

class resource_configuration_interface;
struct morph;
struct path;

class cha_wseg_implementation : public term_segmentation_interface {
public:
    // `tagging` and `stemming` make the tags and stems; `basic_only` keeps
    // to single morphemes. The failures of the platform's getters, the
    // tables and the analysis pass; the pooled objects taken so far are
    // given back.
    cha_wseg_implementation(const resource_configuration_interface& configuration, const segment_interface& segment,
                            const char* language, const char* directory, bool tagging, bool stemming,
                            bool basic_only);
    ~cha_wseg_implementation() override;

    cha_wseg_implementation(const cha_wseg_implementation&) = delete;
    cha_wseg_implementation& operator=(const cha_wseg_implementation&) = delete;

    const term* first_term() const override { return s_tokens.first; }
    term* first_term() override { return s_tokens.first; }
    const term* end_term() const override { return nullptr; }
    term* end_term() override { return nullptr; }
    // One past the highest term number.
    unsigned int token_number_limit() const override { return s_term_counter; }
    unsigned int term_number_limit() const override { return s_term_counter; }
    platform_interface& get_platform() const override;

    // For the chained CJK stages.
    const cha_record_list<tag_assignment>& tags() const { return s_tags; }
    const cha_record_list<term>& stems() const { return s_stems; }
    // Whether the tag or the stem came from a dictionary; false for a
    // record beyond those made.
    bool found(const tag_assignment& assignment) const;
    bool found(const term* stem) const;
    // The stem made for a token term, or null.
    const term* get_corresponding_stem(const term* token) const;
    // The tag assignment made for a token term, or null. The chained stages
    // cut the chain of tags after each sentence's last one.
    tag_assignment* tag_of_term(const term* token) const;
    // One past the highest tag-assignment number.
    unsigned int tag_counter() const { return s_tag_counter; }
    unsigned int stem_counter() const { return s_stem_counter; }

    // The attribute of a term's characters: alphabetic (2) when all are
    // letters (the kit's alphabetic or combining test, kana, ideographs,
    // enclosed and squared CJK, Thai), punctuation (1) when all are
    // punctuation or there is none, else unknown (0).
    static term::attribute_type get_attribute(const character* characters, unsigned long length);
    static bool is_punctuation_char(unsigned long c);
    // Not alphabetic, and every character white space, a line or page
    // break, or none at all.
    static bool is_space_token(const term& t);

private:
    class analysis;

    void make_terms(analysis& a, const segment_interface& segment);
    // One sentence: the bytes [start, end) with its breaks.
    void get_ccj_tokens(analysis& a, unsigned long start, unsigned long end,
                        const std::vector<unsigned long>& breaks);
    static const morph& morph_of(const analysis& a, const path& p);
    void create_basic_morphemes(analysis& a);
    void create_words(analysis& a);
    // A term over the bytes [begin, end) of the sentence buffer, numbered.
    term* make_term(analysis& a, unsigned long begin, unsigned long end);
    void make_tag_assignment(const text& tag, bool found, term* token);
    // The characters copied into the arena.
    text copy_text(const std::vector<character>& characters);
    void make_stem_term(const text& stem, bool found, term* token);

    platform_interface& s_platform;
    suballocator s_arena;
    bool s_tagging;
    bool s_stemming;
    bool s_japanese;
    bool s_basic_only;
    cha_record_list<term> s_tokens;
    cha_record_list<tag_assignment> s_tags;
    cha_record_list<term> s_stems;
    // The tables live in the arena with the records, so that a stage
    // makes no heap allocation for them.
    vector<std::uint8_t> s_tag_found;   // by tag number
    vector<std::uint8_t> s_stem_found;  // by stem number
    unsigned int s_term_counter = 1;
    unsigned int s_tag_counter = 1;
    unsigned int s_stem_counter = 1;
    vector<tag_assignment*> s_tag_of_term;  // by term number
    vector<term*> s_stem_of_term;           // by term number
};

}  // namespace velnor

#endif

#ifndef VELNOR_ANALYSIS_TAGGED_STEMMING_H
#define VELNOR_ANALYSIS_TAGGED_STEMMING_H

// Tagged stemming: word segmentation, document analysis, case normalisation
// and part-of-speech tagging over one segment, plus the stems of every tag
// assignment from the stem-tag lexicon (the configuration's
// `tagged_stemmer`), which is keyed by word and tag (the word, 0xFFFFFFFE,
// the tag, 0xFFFFFFFF), so a word gets the stems that fit its part of
// speech. Each spelling of the assignment's term adds the stems it has
// with that tag; compound parts (cut at every '#', empty parts kept) or
// joined compounds are alternatives in the same chain. An assignment none
// of whose spellings is known gets one stem copying its term.
//
// Questions of the inner stages go to the stage that owns the answer:
// term_number_limit() and the sentence terms are the normalisation's, the
// term chain, token_number_limit() and the platform the segmentation's.
//
// The factory sends a segment whose first language is "japanese",
// "simplified-chinese" or "traditional-chinese" to the CJK tagged stemmer.
// A Thai segment stays here: its inner segmentation and tagging are the CJK
// stages, and its stem-tag lexicon is the analyser's, built for this
// configuration and looked up by word and tag.

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"
#include "kit/analysis/word_segmentation.h"

namespace velnor {

class resource_configuration_interface;

class tagged_stemming_implementation : public tagged_stemming_interface {
public:
    tagged_stemming_implementation(const resource_configuration_interface& configuration,
                                   const segment_interface& segment, bool multiword, bool disambiguate,
                                   bool track_found_tags, bool track_found_stems, bool split_compounds,
                                   character delimiter, const char* directory);
    ~tagged_stemming_implementation() override;

    tagged_stemming_implementation(const tagged_stemming_implementation&) = delete;
    tagged_stemming_implementation& operator=(const tagged_stemming_implementation&) = delete;

    const term* get_corresponding_stems(const tag_assignment* assignment) const override;
    unsigned int stem_number_limit() const override { return s_count; }
    // False beyond the recorded flags: always when stems are not tracked.
    bool found(const term* stem) const override;

    VELNOR_FORWARD_TERM_CHAIN(s_segmentation)
    VELNOR_FORWARD_PLATFORM(s_segmentation)
    VELNOR_FORWARD_SENTENCE_TERMS(s_normalization)
    VELNOR_FORWARD_TERM_LIMIT(s_normalization)
    VELNOR_FORWARD_LANGUAGE_SETTINGS(s_analysis)
    VELNOR_FORWARD_DOCUMENT_STRUCTURE(s_analysis)
    VELNOR_FORWARD_TAGS(s_tagging)

private:
    void stem_tagged_sentence(const sentence& s);
    term* new_stem(const text& name, const term& original, bool found);
    // A found stem, copied from a kept result with its compounds joined.
    term* new_joined_stem(const text& result, const term& original);

    platform_interface& s_platform;
    word_segmentation s_segmentation;
    document_analysis s_analysis;
    case_normalization s_normalization;
    part_of_speech_tagging s_tagging;
    bool s_track_found;
    bool s_split;
    bool s_korean;
    character s_delimiter;
    unsigned int s_count;
    suballocator s_arena;
    platform_implementation& s_implementation;
    lexicon* s_lexicon;
    vector<term*> s_stems;
    vector<bool> s_found;
    // What only the constructor uses, dropped when it returns.
    struct construction;
    construction* s_work;
};

tagged_stemming_interface* make_tagged_stemming(const resource_configuration_interface& configuration,
                                                const segment_interface& segment, bool multiword, bool disambiguate,
                                                bool track_found_tags, bool track_found_stems, bool split_compounds,
                                                character delimiter, const char* directory);
void delete_tagged_stemming(tagged_stemming_interface* stage);

// Owns one tagged stemming stage.
class tagged_stemming : public tagged_stemming_interface {
public:
    tagged_stemming(const resource_configuration_interface& configuration, const segment_interface& segment,
                    bool multiword, bool disambiguate, bool track_found_tags, bool track_found_stems,
                    bool split_compounds, character delimiter, const char* directory);
    ~tagged_stemming() override;

    tagged_stemming() = delete;
    tagged_stemming(const tagged_stemming&) = delete;
    tagged_stemming& operator=(const tagged_stemming&) = delete;

    const term* get_corresponding_stems(const tag_assignment* assignment) const override {
        return s_impl->get_corresponding_stems(assignment);
    }
    unsigned int stem_number_limit() const override { return s_impl->stem_number_limit(); }
    bool found(const term* stem) const override { return s_impl->found(stem); }

    VELNOR_FORWARD_TERM_CHAIN(*s_impl)
    VELNOR_FORWARD_PLATFORM(*s_impl)
    VELNOR_FORWARD_SENTENCE_TERMS(*s_impl)
    VELNOR_FORWARD_TERM_LIMIT(*s_impl)
    VELNOR_FORWARD_LANGUAGE_SETTINGS(*s_impl)
    VELNOR_FORWARD_DOCUMENT_STRUCTURE(*s_impl)
    VELNOR_FORWARD_TAGS(*s_impl)

    tagged_stemming_interface* get_implementation() const { return s_impl; }

private:
    tagged_stemming_interface* s_impl;
};

}  // namespace velnor

#endif

#ifndef VELNOR_CJK_CHA_SINGLE_STAGES_H
#define VELNOR_CJK_CHA_SINGLE_STAGES_H

// Stemming and tagging of Japanese, Chinese and Thai text over an existing
// document analysis and normalisation. The terms stay as they are: each
// sentence's terms are analysed again, as one lattice whose paths respect
// the term boundaries, and each term takes one stem or one tag from the
// morphemes that the cheapest path puts inside it (through the "stemmer" or
// "tagger" transducer's heads when the term holds several morphemes).
//
// The stages keep their CJK lexicon until they are destroyed; the
// transducer goes back to the pool when the construction ends. Stems are
// numbered from 0, tag assignments from 1.

#include "kit/analysis/stage_interfaces.h"
#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_records.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/utf8_map.h"
#include "kit/foundation/suballocator.h"

#include <memory>
#include <vector>

namespace velnor {

class conjugation_table;
class held_cha_lexicon;
class held_transducer;
class matrix_table;
class platform_implementation;
class resource_configuration_interface;
class tag_table;

// The analysis that the two stages share.
class cha_term_analysis {
public:
    enum result_kind { stems, tags };

    // The CJK lexicon of the configuration's "stemmer" lexicon and the
    // "stemmer" transducer for stems; the "tagger-lexicon" lexicon and the
    // "tagger" transducer for tags. A failure gives back what was taken.
    cha_term_analysis(platform_implementation& platform, const resource_configuration_interface& configuration,
                      const char* language, const char* directory, result_kind kind);
    ~cha_term_analysis();

    cha_term_analysis(const cha_term_analysis&) = delete;
    cha_term_analysis& operator=(const cha_term_analysis&) = delete;

    // The bytes of one term in the sentence's buffer.
    struct term_bytes {
        unsigned long start;
        unsigned long length;
    };

    // Analyses the terms of one sentence and answers how many groups (runs
    // of morphemes that start a term) the cheapest path holds. When that is
    // the number of terms, `results` holds each term's stem or tag (UTF-8)
    // with its found flag.
    unsigned long analyse(const unsigned char* buffer, const std::vector<term_bytes>& terms,
                          std::vector<unit_result>& results);

    // Gives the transducer back; analyse may not be called afterwards.
    void release_transducer();

    unicode_to_utf8_map& map() { return s_map; }

private:
    result_kind s_kind;
    const tag_table& s_tags;
    const conjugation_table& s_conjugations;
    std::unique_ptr<held_cha_lexicon> s_lexicon;
    cha_tagger_hmm s_hmm;
    unicode_to_utf8_map s_map;
    std::unique_ptr<cha_morph_tokenizer> s_tokenizer;
    std::unique_ptr<held_transducer> s_transducer;
    std::unique_ptr<bunsetu_grouper> s_grouper;
    // Working storage of one sentence.
    std::vector<long> s_chosen;
    std::vector<std::size_t> s_group_starts;
    std::vector<unit_morph> s_unit;
};

// What the stemmer and the tagger share: the analysis and the terms of the
// sentence at hand with their results.
class cha_single_stage {
protected:
    cha_single_stage(const resource_configuration_interface& configuration,
                     const document_analysis_interface& analysis, const normalization_interface& normalization,
                     const char* directory, cha_term_analysis::result_kind kind, const char* arena_name);

    // Analyses the sentence's terms into s_terms and s_results (one result
    // a term); false when it has no terms. `composed`: the terms' UTF-8 is
    // the kit's composed one, else the map's. A path whose groups do not
    // match the terms raises internal_assertion_failure with `mismatch`.
    bool analyse_sentence(const sentence& s, bool composed, const char* mismatch);

    platform_interface& s_platform;
    const normalization_interface& s_normalization;
    suballocator s_arena;
    cha_term_analysis s_analysis;
    cha_flags s_found;          // by record number
    std::vector<const term*> s_terms;
    std::vector<unit_result> s_results;

private:
    std::vector<unsigned char> s_buffer;
    std::vector<unsigned char> s_converted;
    std::vector<cha_term_analysis::term_bytes> s_bytes;
};

class cha_stemmer : public word_stemming_interface, private cha_single_stage {
public:
    cha_stemmer(const resource_configuration_interface& configuration, const document_analysis_interface& analysis,
                const normalization_interface& normalization, const char* directory);
    ~cha_stemmer() override;

    cha_stemmer(const cha_stemmer&) = delete;
    cha_stemmer& operator=(const cha_stemmer&) = delete;

    const term* first_term(const sentence* s) const override;
    const term* end_term(const sentence*) const override { return nullptr; }
    unsigned int term_number_limit() const override { return s_counter; }
    platform_interface& get_platform() const override { return s_platform; }
    bool found(const term* stem) const override;

private:
    const term* stem_sentence(const sentence& s);

    std::vector<const term*> s_sentence_stems;  // by sentence number
    unsigned int s_counter = 0;
};

class cha_tagger : public tagging_interface, private cha_single_stage {
public:
    cha_tagger(const resource_configuration_interface& configuration, const document_analysis_interface& analysis,
               const normalization_interface& normalization, const char* directory);
    ~cha_tagger() override;

    cha_tagger(const cha_tagger&) = delete;
    cha_tagger& operator=(const cha_tagger&) = delete;

    const tag_assignment* first_tag_assignment(const sentence* s) const override;
    const tag_assignment* end_tag_assignment(const sentence*) const override { return nullptr; }
    unsigned int tag_assignment_number_limit() const override { return s_counter; }
    bool found(const tag_assignment& assignment) const override;
    platform_interface& get_platform() const override { return s_platform; }

private:
    const tag_assignment* tag_sentence(const sentence& s);

    std::vector<const tag_assignment*> s_sentence_tags;  // by sentence number
    unsigned int s_counter = 1;
};

}  // namespace velnor

#endif

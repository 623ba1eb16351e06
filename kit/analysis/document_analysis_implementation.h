#ifndef VELNOR_ANALYSIS_DOCUMENT_ANALYSIS_IMPLEMENTATION_H
#define VELNOR_ANALYSIS_DOCUMENT_ANALYSIS_IMPLEMENTATION_H

// Sentences and paragraphs of a segment. The constructor
// - collects paragraph and sentence breaks, title, query and document
//   regions from the markup (analysis-markup configuration);
// - marks sentence ends after listed punctuation followed by a sentence
//   start word (analysis-language configuration of each term's language);
// - cuts the main path of terms into sentences (at most the token limit
//   each, optionally without unbalanced quotes and brackets);
// - turns a sentence with abbreviations that may end it into a lattice of
//   alternative splits;
// - groups the sentences into paragraphs, marks headings, queries and the
//   bibliography section, and maps each language setting to its sentences.
// Sentences chain in document order through their next links; alternative
// sentences hang off alternative links and are kept in creation order.

#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/arena_hash.h"
#include "kit/platform/analysis_config.h"
#include "kit/platform/platform.h"

#include <cstdint>
#include <vector>

namespace velnor {

class resource_configuration_interface;

class document_analysis_implementation : public document_analysis_interface {
public:
    document_analysis_implementation(const resource_configuration_interface& configuration,
                                     const segment_interface& segment,
                                     const term_segmentation_interface& segmentation);
    ~document_analysis_implementation() override;

    document_analysis_implementation(const document_analysis_implementation&) = delete;
    document_analysis_implementation& operator=(const document_analysis_implementation&) = delete;

    language_setting_list::const_iterator first_language_setting() const override;
    language_setting_list::iterator first_language_setting() override;
    language_setting_list::const_iterator end_language_setting() const override;
    language_setting_list::iterator end_language_setting() override;
    void insert_language_setting_before(language_setting_list::iterator position,
                                        const language_setting& setting) override;
    paragraph_list::const_iterator first_paragraph() const override;
    paragraph_list::const_iterator end_paragraph() const override;
    paragraph_list::const_iterator first_paragraph(markup_element_list::const_iterator element) const override;
    paragraph_list::const_iterator end_paragraph(markup_element_list::const_iterator element) const override;
    const sentence* first_sentence(markup_element_list::const_iterator element) const override;
    const sentence* end_sentence(markup_element_list::const_iterator element) const override;
    const sentence* first_sentence(language_setting_list::const_iterator setting) const override;
    const sentence* end_sentence(language_setting_list::const_iterator setting) const override;
    const sentence* first_bibliography_sentence() const override { return s_first_bibliography; }
    const sentence* end_bibliography_sentence() const override { return s_end_bibliography; }
    unsigned int sentence_number_limit() const override { return s_next_sentence_number; }
    unsigned int paragraph_number_limit() const override { return s_next_paragraph_number; }
    platform_interface& get_platform() const override { return s_platform; }

    struct term_info {
        bool sentence_start = false;
        bool sentence_end = false;
        bool markup_sentence_start = false;
        bool paragraph_start = false;
    };
    struct offset_pair {
        unsigned long start;
        unsigned long end;
    };
    struct term_pair {
        const term* first;
        const term* end;
    };

private:
    // Markup.
    void process_markup_tree(const markup& element);

    // Language settings and their configurations.
    void restart_languages();
    // The configuration of the setting the term lies in; the settings are
    // passed in order, and most terms lie in the current one.
    const analysis_language_config& language_configuration(const term* t) {
        if (s_language_setting != s_language_settings.end() &&
            t->start_char_offset() <= s_language_setting->end_char_offset())
            return *s_language_config;
        return next_language_configuration(t);
    }
    const analysis_language_config& next_language_configuration(const term* t);
    const char* current_language() const;
    bool current_language_is(const char* const* languages) const;

    // Boundaries.
    void determine_paragraph_starts();
    void determine_sentence_starts();
    void construct_sentence_list();
    void construct_single_sentence(const term* first, const term* end, unsigned long count, bool lattice);
    // The main-path terms before the cut as copies, when an alternative
    // not among them reaches past the cut; else null.
    const term* copies_before_cut(const term* first, const term* cut);
    sentence* make_sentence(term_pair piece);
    term_pair remove_unbalanced_punctuation(const term* first, const term* end);
    void compute_segment_paragraphs();
    void determine_language_sentences();

    // Abbreviation ambiguity.
    void construct_abbreviation_sentence_ambiguity();
    void split_at_abbreviations(sentence& s, vector<term_pair>& pieces);
    void make_alternative_splits(sentence& s, const vector<term_pair>& pieces);

    // Headings, queries, bibliography.
    void mark_regions(const vector<offset_pair>& regions, bool heading);
    void mark_headings_by_capitalisation();
    bool is_title_by_rubrics(const sentence& s);
    bool is_bibliography_start(const sentence& s);
    bool is_bibliography_end(const sentence& s);

    // Term tests.
    // Steps from t over closing brackets, sentence-end symbols and closing
    // quotes that follow it before `limit`; returns the last term stepped
    // over (t when none).
    const term* step_over_closers(const term* t, const term* limit);
    bool starts_sentence(const term* t);
    bool is_sent_start(const term& t, const analysis_language_config& configuration);
    bool is_open_quote(const term& t);
    bool is_close_quote(const term& t);
    bool is_paren_pair(const term& open, const term& close) const;
    // Inline: asked of every term; most start with a character that no
    // entry of the list starts with.
    bool is_sentence_ending_punct(const term& t, const analysis_language_config& configuration) {
        const text& name = t.name();
        if (s_ending_config == &configuration && name.length() > 0 &&
            !may_start_ending(name.characters()[0].code()))
            return false;
        return is_sentence_ending_punct_in_list(t, configuration);
    }
    bool is_sentence_ending_punct_in_list(const term& t, const analysis_language_config& configuration);
    // Whether an entry of s_ending_config's list may start with c: the
    // bit of c's low ten bits is set.
    bool may_start_ending(std::uint32_t c) const { return (s_ending_first[(c >> 6) & 15] >> (c & 63)) & 1; }
    term_info& info(const term* t) { return s_term_info[static_cast<unsigned long>(t->number())]; }

    const resource_configuration_interface& s_configuration;
    const segment_interface& s_segment;
    const term_segmentation_interface& s_segmentation;
    platform_interface& s_platform;
    platform_implementation& s_platform_implementation;
    suballocator s_arena;
    const analysis_markup_config& s_markup_config;
    const analysis_language_config* s_language_config;
    language_setting_list::iterator s_language_setting;
    bool s_has_alternatives;
    unsigned long s_ambiguity_limit;
    unsigned long s_token_limit;
    bool s_strip_unbalanced_quotes;
    unsigned int s_next_sentence_number;
    unsigned int s_next_paragraph_number;
    paragraph_list s_paragraphs;
    sequence<sentence> s_sentences;
    language_setting_list s_language_settings;
    vector<unsigned long> s_paragraph_breaks;
    vector<unsigned long> s_sentence_breaks;
    vector<offset_pair> s_title_regions;
    vector<offset_pair> s_query_regions;
    const sentence* s_first_bibliography;
    const sentence* s_end_bibliography;
    unsigned long s_document_end;
    bool s_in_double_quote;
    bool s_in_single_quote;
    vector<bool> s_visited;
    vector<term_info> s_term_info;
    sequence<term> s_term_copies;
    hash_map<unsigned long, sentence*> s_first_sentences;
    hash_map<unsigned long, sentence*> s_end_sentences;
    // The sentences in document order (the main chain).
    sentence* s_first_sentence;
    // The first language setting's configuration, fetched once: every walk
    // over the terms restarts with it.
    const analysis_language_config* s_first_language_config;
    // The first characters of the sentence-ending punctuation of
    // s_ending_config, a bit for the low ten bits of each: a term whose
    // first character's bit is clear cannot be in the list, whatever its
    // script. (Small: the object is made for every segment.)
    const analysis_language_config* s_ending_config;
    std::uint64_t s_ending_first[16];
    // Working lists, kept from one use to the next.
    stage_vector<const term*> s_walk_terms;
    stage_vector<sentence*> s_made;
    stage_vector<character> s_words;
};

}  // namespace velnor

#endif

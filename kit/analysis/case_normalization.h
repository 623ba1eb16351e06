#ifndef VELNOR_ANALYSIS_CASE_NORMALIZATION_H
#define VELNOR_ANALYSIS_CASE_NORMALIZATION_H

// Case normalisation: every sentence of a document analysis gets its own
// copy of its term graph, with case variants as alternatives where a word's
// capitals may come from its place: the first word of a sentence, the
// capitalised words of a heading, the lower-case words of a query. Japanese,
// Chinese and Korean sentences are copied without variants. The
// configuration and the directory are not used.

#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/suballocator.h"

#include <vector>

namespace velnor {

class resource_configuration_interface;

class case_normalization_implementation : public normalization_interface {
public:
    explicit case_normalization_implementation(const document_analysis_interface& analysis);
    ~case_normalization_implementation() override;

    case_normalization_implementation(const case_normalization_implementation&) = delete;
    case_normalization_implementation& operator=(const case_normalization_implementation&) = delete;

    const term* first_term(const sentence* s) const override;
    const term* end_term(const sentence*) const override { return nullptr; }
    unsigned int term_number_limit() const override { return s_next_number; }
    platform_interface& get_platform() const override { return s_platform; }

private:
    void normalize_sentence(const sentence& s, bool no_case);
    term* copy_of(const term* source);
    void add_sentence_start_variants(term* first);
    void sentence_start_step(term& t, bool& walked, bool& after_punct);
    // The heading's or the query's variants of a copy.
    void expand_for_region(term& copy, bool heading, bool query);
    void expand_uppercase_term(term& t);
    void expand_lowercase_term(term& t);
    // A new variant of source, placed as t's first alternative.
    void insert_variant(term& t, const term& source, const character* characters, unsigned long length);
    // The same for characters already in the stage's arena.
    void add_variant(term& t, const term& source, const character* own, unsigned long length);
    term* allocate_new_term(const text& name, const term& source);

    platform_interface& s_platform;
    const document_analysis_interface& s_analysis;
    suballocator s_arena;
    vector<bool> s_visited;
    vector<term*> s_copies;
    vector<term*> s_first_terms;
    unsigned int s_next_number;
    // Working storage of one sentence, kept from sentence to sentence so
    // that steady use stops allocating.
    stage_vector<std::pair<const term*, term*>> s_queue;
    stage_vector<term*> s_pending;
    // Indexed by term number from the sentence's first copy: the walk that
    // last reached the term. A new walk takes a new mark instead of
    // clearing the table.
    stage_vector<unsigned int> s_reached;
    unsigned int s_walk;
    stage_vector<character> s_form;
};

normalization_interface* make_case_normalization(const resource_configuration_interface& configuration,
                                                 const document_analysis_interface& analysis,
                                                 const char* directory);
void delete_case_normalization(normalization_interface* stage);

// Marks that open a sentence or a quotation (a lone quote, dash, colon,
// opening parenthesis..., a doubled apostrophe, dash or backquote, or a run of
// periods), after which a capital may be due to the place. Inline: the
// sentence-start walk asks it of every term.
inline bool is_new_sentence_punct(const term& t) {
    const text& n = t.name();
    if (n.length() == 1) {
        const std::uint32_t c = n[0].code();
        switch (c) {
        case 0x22: case 0x28: case 0x2D: case 0x3A: case 0x60: case 0xA1: case 0xA9: case 0xAA:
        case 0xAB: case 0xAE: case 0xBA: case 0xBB: case 0xBF: case 0x2013: case 0x2014:
        case 0x2026: case 0x2039: case 0x203A: case 0x2122:
            return true;
        default:
            return c >= 0x2018 && c <= 0x2021;
        }
    }
    if (n.length() == 2 && n[0] == n[1] &&
        (n[0].code() == 0x27 || n[0].code() == 0x2D || n[0].code() == 0x60))
        return true;
    if (n.length() < 2)
        return false;
    for (unsigned long i = 0; i < n.length(); ++i)
        if (n[i].code() != 0x2E)
            return false;
    return true;
}

// Owns one case normalisation stage.
class case_normalization : public normalization_interface {
public:
    case_normalization(const resource_configuration_interface& configuration,
                       const document_analysis_interface& analysis, const char* directory);
    ~case_normalization() override;

    case_normalization() = delete;
    case_normalization(const case_normalization&) = delete;
    case_normalization& operator=(const case_normalization&) = delete;

    VELNOR_FORWARD_SENTENCE_TERMS(*s_impl)
    VELNOR_FORWARD_TERM_LIMIT(*s_impl)
    VELNOR_FORWARD_PLATFORM(*s_impl)

    normalization_interface* get_implementation() const { return s_impl; }

private:
    normalization_interface* s_impl;
};

}  // namespace velnor

#endif

#ifndef VELNOR_ANALYSIS_WORD_STEMMING_H
#define VELNOR_ANALYSIS_WORD_STEMMING_H

// Word stemming: every case-normalised term of a document is replaced by its
// stems from the language's stem lexicon (the configuration's `stemmer`),
// in a lattice of the same shape: the stems of one term are an alternative
// chain, whose last stem leads by its alternative link to the stems of the
// term's alternative, and whose every stem leads by its next link (from its
// last part) to the stems of the term's next term. A term the lexicon does
// not know, and punctuation, get one stem that copies the word; `found`
// tells the two apart.
//
// Compounds, whose parts the lexicon separates with '#', become next-chains
// of part terms when splitting (a result beginning with '#' stays whole,
// and a trailing '#' adds no part); otherwise each '#' becomes the
// delimiter. A Korean result carrying the compound mark, when it is the
// shortest, is the word's only stem. With remove-unknown the unknown
// spellings among alternatives that share their next term are dropped when
// one of them is known.
//
// The lexicon is the platform's, held only while the stage is built. The
// factory sends a document whose first language is "japanese",
// "simplified-chinese", "thai" or "traditional-chinese" to the CJK stemmer.

#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"

namespace velnor {

class resource_configuration_interface;

class word_stemming_implementation : public word_stemming_interface {
public:
    word_stemming_implementation(const resource_configuration_interface& configuration,
                                 const document_analysis_interface& analysis,
                                 const normalization_interface& normalization, bool split_compounds,
                                 bool remove_unknown, character delimiter, const char* directory);
    ~word_stemming_implementation() override;

    word_stemming_implementation(const word_stemming_implementation&) = delete;
    word_stemming_implementation& operator=(const word_stemming_implementation&) = delete;

    const term* first_term(const sentence* s) const override;
    const term* end_term(const sentence*) const override { return nullptr; }
    unsigned int term_number_limit() const override { return s_count; }
    platform_interface& get_platform() const override { return s_platform; }
    // False for a term of any other stage (beyond this stage's numbers).
    bool found(const term* stem) const override;

private:
    // The stems of one normalised term while the stage is built.
    struct term_stem_info {
        bool stemmed = false;
        term* first = nullptr;
        term* last = nullptr;
    };
    struct chain {
        term* first;
        term* last;
    };

    void stem_sentence(const sentence& s);
    void stem_keep_all(const sentence& s);
    void stem_remove_unknown(const sentence& s);
    void stem_term(const term& t);
    // Stems the group starting at t (t and the alternatives after it that
    // share its next term); returns the first alternative after the group.
    const term* stem_terms_with_common_next(const term& t);
    // The results in s_results, sorted; empty for an unknown word.
    void look_up(const term& t);
    static void append(chain& to, const chain& more);
    chain allocate_alternative_chain(const term& t);
    chain copy_stem(const term& t);
    // One stem, a next-chain of parts when splitting.
    term* allocate_stem(const text& result, const term& t);
    term* new_stem(const text& name, const term& t, bool found);
    void set_next_for_term(const term& r, const term& n);
    void set_alternative_for_term(const term& r, const term& a);

    platform_interface& s_platform;
    const document_analysis_interface& s_analysis;
    const normalization_interface& s_normalization;
    bool s_remove_unknown;
    bool s_split;
    bool s_korean;
    suballocator s_arena;
    character s_delimiter;
    platform_implementation& s_implementation;
    unsigned int s_count;
    lexicon* s_lexicon;
    vector<bool> s_found;
    vector<term*> s_heads;
    // What only the constructor uses, dropped when it returns.
    struct construction;
    construction* s_work;
};

word_stemming_interface* make_word_stemming(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const normalization_interface& normalization, bool split_compounds,
                                            bool remove_unknown, character delimiter, const char* directory);
void delete_word_stemming(word_stemming_interface* stage);

// Owns one word stemming stage.
class word_stemming : public word_stemming_interface {
public:
    word_stemming(const resource_configuration_interface& configuration,
                  const document_analysis_interface& analysis, const normalization_interface& normalization,
                  bool split_compounds, bool remove_unknown, character delimiter, const char* directory);
    ~word_stemming() override;

    word_stemming() = delete;
    word_stemming(const word_stemming&) = delete;
    word_stemming& operator=(const word_stemming&) = delete;

    VELNOR_FORWARD_SENTENCE_TERMS(*s_impl)
    VELNOR_FORWARD_TERM_LIMIT(*s_impl)
    VELNOR_FORWARD_PLATFORM(*s_impl)
    bool found(const term* stem) const override { return s_impl->found(stem); }

    word_stemming_interface* get_implementation() const { return s_impl; }

private:
    word_stemming_interface* s_impl;
};

}  // namespace velnor

#endif

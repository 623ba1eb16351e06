#ifndef VELNOR_ANALYSIS_HMM_ACTIVATION_H
#define VELNOR_ANALYSIS_HMM_ACTIVATION_H

// The decoding state of one user over a shared tagger model. For each
// sentence: reset, one load per word, disambiguate, then tag_assignment for
// each word. Storage grows to the longest sentence seen and is then reused,
// so decoding allocates nothing once it has.

#include "kit/analysis/hmm_network.h"
#include "kit/analysis/lookup_memo.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

#include <cstdint>

namespace velnor {

class lexicon;

// One column of back-pointers (class-local indexes) per word position.
class path_setindex_matrix {
public:
    path_setindex_matrix(suballocator& sub, unsigned long column_size);
    ~path_setindex_matrix() {}

    path_setindex_matrix(const path_setindex_matrix&) = delete;
    path_setindex_matrix& operator=(const path_setindex_matrix&) = delete;

    // Adds columns until there are new_size; only ever grows.
    void resize(unsigned long new_size);
    std::uint8_t* get_column(unsigned long i);
    // The first n columns at once (n at most size()).
    std::uint8_t* const* columns(unsigned long n);
    unsigned long size() const { return s_matrix.size(); }

private:
    suballocator& s_sub;
    unsigned long s_column_size;
    vector<std::uint8_t*> s_matrix;
};

class hmm_activation : public pool_element_interface {
public:
    explicit hmm_activation(const hmm_network& network);
    ~hmm_activation() override;

    hmm_activation(const hmm_activation&) = delete;
    hmm_activation& operator=(const hmm_activation&) = delete;

    void reset() { s_sentence_size = 0; }
    // Appends a word whose proposed tags are these names.
    void load(const vector<text>& tags);
    // Appends a word of this class of the network (a caller that knows the
    // class of a set of tags already).
    void load_class(std::uint16_t word_class) {
        const unsigned long n = s_sentence_size + 1;
        if (n > s_word_classes.size() || n > s_back_pointers.size())
            grow(n);
        s_word_classes[n - 1] = word_class;
        s_sentence_size = n;
    }
    // Chooses the most likely tag sequence for the loaded words.
    void disambiguate() { compute_maximal_path(); }
    // The chosen tag of word i, a view into the network's tag table.
    text tag_assignment(unsigned long i) const;
    // Its main tag (before the first '+'), also a view into the network.
    text main_tag_assignment(unsigned long i) const {
        VELNOR_CHECK(i < s_sentence_size, "hmm_activation");
        return s_network.main_tag_name(s_chosen_tags[i]);
    }
    unsigned long sentence_size() const { return s_sentence_size; }

    const hmm_network& get_network() const { return s_network; }

    // What the tagger's lexicons answered for the words tagged so far (the
    // caller's keys and figures), kept here because the activation outlives
    // the stages that use it: a pooled activation serves one user at a
    // time, and a lexicon's answers never change while it lives. The
    // figures also hold the network's classes, which are this activation's
    // own. The memo holds for one pair of lexicons, known by their serial
    // numbers; asked for another pair, it starts empty.
    lookup_memo& word_memo(const lexicon& words, const lexicon& guesser);

private:
    // Room for n words, kept for later sentences.
    void grow(unsigned long n);
    void compute_maximal_path();

    suballocator s_sub;
    const hmm_network& s_network;
    unsigned long s_sentence_size;
    vector<std::uint16_t> s_word_classes;
    vector<std::uint16_t> s_chosen_tags;
    unsigned long s_column_size;
    path_setindex_matrix s_back_pointers;
    std::int32_t* s_column_a;
    std::int32_t* s_column_b;
    lookup_memo s_word_memo;
    unsigned long long s_memo_lexicon;
    unsigned long long s_memo_guesser;
};

}  // namespace velnor

#endif

#ifndef VELNOR_CJK_CHA_TOKENIZER_H
#define VELNOR_CJK_CHA_TOKENIZER_H

// The morphological lattice over a run of UTF-8 bytes and its minimum-cost
// path. At every byte position that can start a word the tokenizer asks the
// CJK lexicon tree for dictionary words, adds guessed words, and links each
// word to the words that end where it starts; the search keeps, for every
// word and grammatical state, the cheapest path to it, and reads back the
// cheapest path through the whole run.
//
// Path mode serves word segmentation (one lattice per sentence, with forced
// breaks that no word crosses). One-word-path mode serves the stemmer
// lexicon: the text of one word is split into chains of consecutive words
// without any cost search.

#include "kit/cjk/cha_guesser.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/lexicon/morph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnor {

class cha_lexicon;
class cha_spec_lookup;
class conjugation_table;
class matrix_table;
class tag_table;

// One lattice node: a word in one grammatical state with its cheapest
// predecessor. A long run holds many of them and the search walks them
// again and again, so they are kept small: offsets are bytes of a run,
// which reset() holds under 4 GB.
struct path {
    std::uint32_t morph_index;  // index in the morph vector (0 for BOS and EOS)
    std::int32_t previous;      // predecessor path, -1 for BOS
    std::int64_t cost;          // of the cheapest path ending here
    std::int32_t state;         // the state reached after the word
    std::uint32_t start;        // byte offsets of the word
    std::uint32_t end;
    std::uint32_t connect_end;  // where successors start
    std::int32_t next;          // the chosen path's next path, -1 at its end
};

// An element of a one-word chain.
struct one_word_path {
    unsigned long morph_index;
    unsigned long start;
    unsigned long end;
    long next;  // the next element of the chain, -1 at its end
};

// Positions still to be visited, without duplicates; the smallest comes
// out first.
class end_index_queue {
public:
    end_index_queue() { s_positions.reserve(64); }
    void add(unsigned long position);
    bool empty() const { return s_positions.empty(); }
    void clear() { s_positions.clear(); }
    unsigned long take_smallest();

private:
    std::vector<unsigned long> s_positions;  // descending
};

// The search over one run.
class cha_hmm {
public:
    cha_hmm(const matrix_table& matrix, const tag_table& tags);

    // Only the BOS path remains; nothing is chosen. std::length_error for
    // a run that ends at 4 GB or later.
    void reset(unsigned long start, unsigned long end);
    // Adds the word at `start` to the lattice: at most one path per state,
    // each with its cheapest predecessor (the first of equal ones).
    // resource_mangled from the matrix for a connection row that leads
    // nowhere.
    void add(unsigned long start, unsigned long morph_index, const morph& m);
    // The paths that end at `position`. `keep`: leave the first live path
    // where it is.
    void update_connecting_path_list(unsigned long position, bool keep);
    // Adds EOS at the run's end and reads back the chosen path from the
    // cheapest EOS path (the first of equal ones).
    void calculate_minimum_path();
    // The path that the chosen path ends with (the predecessor of the
    // cheapest EOS path); BOS when nothing was chosen.
    long get_last_path() const { return s_last; }
    long prev_path(long p) const { return s_paths[static_cast<std::size_t>(p)].previous; }
    void initialize_eos_morph();

    // The first path of the chosen path, -1 when it is empty; follow `next`.
    long best() const { return s_best; }
    const path& at(long p) const { return s_paths[static_cast<std::size_t>(p)]; }
    const std::vector<path>& paths() const { return s_paths; }
    // The cost of the cheapest path through the run, EOS included.
    std::int64_t best_cost() const { return s_best_cost; }
    const matrix_table& matrix() const { return s_matrix; }
    const tag_table& tags() const { return s_tags; }

protected:
    // Links the word at `start` to every path of `connecting`: at most one
    // new path per state, each with its cheapest predecessor (the first of
    // equal ones).
    void connect(const std::vector<long>& connecting, unsigned long start, unsigned long morph_index,
                 const morph& m);
    // Chooses the cheapest of the paths from `first_eos` on (the EOS paths)
    // and reads the chosen path back from its predecessor.
    void choose_from(std::size_t first_eos);

    unsigned long s_start = 0;
    unsigned long s_end = 0;
    unsigned long s_first_live = 1;
    unsigned long s_last_position = 0;
    bool s_have_position = false;
    std::vector<path> s_paths;
    std::vector<long> s_connecting;
    morph s_eos;
    const matrix_table& s_matrix;
    const tag_table& s_tags;
    long s_best = -1;
    long s_last = 0;
    std::int64_t s_best_cost = 0;
};

// The search of the CJK stemmer and tagger, which analyse the terms of a
// sentence again: the path must respect the term boundaries, so a word is
// linked only to the words of its own term that end where it starts, or, at
// the start of a term, to the words that end the previous term. Positions
// are byte offsets inside the current term.
class cha_tagger_hmm : protected cha_hmm {
public:
    cha_tagger_hmm(const matrix_table& matrix, const tag_table& tags);

    // Only the BOS path remains; no term has begun.
    void reset();
    // The next term, of `length` bytes, begins; std::length_error for a term
    // of 4 GB or more.
    void begin_term(unsigned long length);
    // The paths that the next word at `position` of the current term links to.
    void update_connecting_path_list(unsigned long position);
    // Adds the word at `start` of the current term; answers 1.
    unsigned long add(unsigned long start, unsigned long morph_index, const morph& m);
    // Adds EOS at the end of the last term and reads back the chosen path
    // from the cheapest EOS path.
    void calculate_minimum_path();
    long last_path() const { return s_last; }

    using cha_hmm::at;
    using cha_hmm::best;
    using cha_hmm::best_cost;
    using cha_hmm::initialize_eos_morph;
    using cha_hmm::paths;
    using cha_hmm::prev_path;

private:
    unsigned long s_term_first = 0;      // the current term's first path
    unsigned long s_previous_first = 0;  // the previous term's first path
    unsigned long s_previous_length = 0;
    unsigned long s_term_length = 0;
};

class cha_morph_tokenizer {
public:
    // The lexicon and tables are borrowed; assertion_failure from the
    // guesser when a guessed tag has no generic connection row.
    cha_morph_tokenizer(cha_lexicon& lexicon, const tag_table& tags, const matrix_table& matrix,
                        const char* language, const char* directory);
    // Over any lookup tree (a CJK lexicon's root, or a tree of a test's own).
    cha_morph_tokenizer(cha_spec_lookup& words, const tag_table& tags, const matrix_table& matrix,
                        const char* language, const char* directory);

    cha_morph_tokenizer(const cha_morph_tokenizer&) = delete;
    cha_morph_tokenizer& operator=(const cha_morph_tokenizer&) = delete;

    // Path mode over text[start, end); `breaks` ascend and the last is `end`.
    void tokenize(const unsigned char* text, unsigned long start, unsigned long end, const unsigned long* breaks,
                  unsigned long break_count);
    // The whole text: one-word-path mode with the flag, else path mode.
    void tokenize(const unsigned char* text, unsigned long length, bool one_word_path);

    // Fills the lattice from `start` up to `limit`.
    void add_lexicon_results_to_hmm(const unsigned char* text, unsigned long limit, unsigned long start,
                                    bool one_word_path);
    // Extends the one-word chains with the word at `start`.
    void add(unsigned long start, unsigned long morph_index, const morph& m);

    // The term-by-term search of the single stages: start_run before a
    // sentence, then add_term_to_hmm for each term's bytes after the
    // search's begin_term. Morphs stay valid until the next start_run.
    void start_run();
    void add_term_to_hmm(const unsigned char* bytes, unsigned long length, cha_tagger_hmm& hmm);

    // The words of the last run (valid until the next run).
    const vector<morph*>& morphs() const { return s_morphs; }
    const cha_hmm& hmm() const { return s_hmm; }
    // The chosen path's words, in order, as indices into morphs().
    std::vector<unsigned long> chosen_morphs() const;
    // The chains of the last one-word run.
    const std::vector<std::vector<one_word_path>>& word_paths() const { return s_word_paths; }
    const cha_guesser& guesser() const { return s_guesser; }
    const tag_table& tags() const { return s_tags; }
    const matrix_table& matrix() const { return s_matrix; }
    cha_spec_lookup& words() const { return s_words; }

private:
    // Fills the lattice over text[start, limit) and hands every usable word
    // to add(position, morph index, morph).
    template <class Add>
    void fill(const unsigned char* text, unsigned long limit, unsigned long start, Add add);

    suballocator s_sub;
    suballocator s_morph_sub;
    cha_spec_lookup& s_words;
    const tag_table& s_tags;
    const matrix_table& s_matrix;
    cha_hmm s_hmm;
    cha_guesser s_guesser;
    bool s_japanese;
    // Kept out of the morph arena, which is cleared between runs.
    vector<morph*> s_morphs;
    // The positions of the fill at hand; its room serves every fill.
    end_index_queue s_queue;
    std::vector<std::vector<one_word_path>> s_word_paths;
};

// The stem of one morpheme at `surface`: its base form when the dictionary
// gives one, else its first stem_length bytes followed, for a conjugating
// word, by the ending of its type's basic form. resource_mangled from the
// conjugation table for a type it does not hold.
std::string morph_stem(const morph& m, const unsigned char* surface, const conjugation_table& conjugations);
// The same appended to `out`.
void append_morph_stem(std::string& out, const morph& m, const unsigned char* surface,
                       const conjugation_table& conjugations);

}  // namespace velnor

#endif

#ifndef VELNOR_INTAKE_LANGID_SCORING_H
#define VELNOR_INTAKE_LANGID_SCORING_H

// Language identification by character n-grams: the per-encoding n-gram
// tables, the scoring of windows of text against them, the confidence of
// each (encoding, language) candidate and the order of the candidates.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/heap_hash.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/foundation/trie.h"
#include "kit/intake/langid_document_properties.h"
#include "kit/platform/langid_config.h"

#include <cstdint>
#include <vector>

namespace velnor {

// What stands for white space, digits and punctuation in scored text.
extern const character blank;

// One language known for one encoding, with its running scores.
class language_info {
public:
    // Each alpha value should already be transformed (see language_setup).
    language_info(const char* name, const char* second_name, double window_score, double accumulated_score,
                  const resizable_array<double>& lambda_values, const resizable_array<double>& alpha_values);

    const char* name() const { return s_name.ptr(); }
    const char* second_name() const { return s_second_name.ptr(); }
    // Value k weighs n-grams of order k + 1; index 2 also weighs longer ones.
    const resizable_array<double>& lambda_values() const { return s_lambda_values; }
    const resizable_array<double>& alpha_values() const { return s_alpha_values; }

    double window_score() const { return s_window_score; }
    void set_window_score(double score) { s_window_score = score; }
    double accumulated_score() const { return s_accumulated_score; }
    void set_accumulated_score(double score) { s_accumulated_score = score; }
    std::uint64_t hit_count() const { return s_hit_count; }
    void set_hit_count(std::uint64_t hits) { s_hit_count = hits; }

private:
    char_ptr s_name;
    char_ptr s_second_name;
    double s_window_score;
    double s_accumulated_score;
    resizable_array<double> s_lambda_values;
    resizable_array<double> s_alpha_values;
    std::uint64_t s_hit_count;
    double s_weight;
};

// The score of one n-gram in one language.
struct language_frequency {
    language_frequency() : score(0.0), language(nullptr) {}
    language_frequency(double s, language_info* l) : score(s), language(l) {}

    double score;
    language_info* language;
};

// The n-grams of every language of one encoding in one trie; the scores of
// the n-gram numbered k hang off entry k of a vector of lists.
class language_frequency_map {
public:
    explicit language_frequency_map(character blank_character = blank);
    // The copy has its own trie and lists; the entries point to the same
    // languages.
    language_frequency_map(const language_frequency_map& other);
    ~language_frequency_map();

    // A known n-gram gets the entry at the front of its list.
    void add(const text& ngram, const language_frequency& entry);
    // Counts the n-grams expected to begin at s (unigram, bigram, trigram,
    // cut short by the end and by blanks) and appends to ids the (length,
    // key number) pair of every stored n-gram that is a prefix of the first
    // ten characters of s.
    unsigned long find(const character* s, unsigned long n, resizable_array<unsigned long>& ids) const;
    // Erases every entry of that language.
    void remove(const language_info* language);

    // The entries of the n-gram numbered key_number; null for an unknown
    // number.
    const list<language_frequency>* entries(unsigned long key_number) const;
    // The number of distinct n-grams held.
    unsigned long ngram_count() const;
    character blank_character() const { return s_blank; }

private:
    language_frequency_map& operator=(const language_frequency_map&) = delete;

    suballocator s_arena;
    Trie<character> s_trie;
    vector<list<language_frequency> > s_lists;
    character s_blank;
};

typedef HashMap<char_ptr, list<language_info> > language_table;
typedef HashMap<char_ptr, language_frequency_map> frequency_table;

// The tables of languages and n-grams per encoding that the language
// identifier holds, and the scoring of a block of text against them.
//
// Scoring a block: begin_candidates(), then score_candidate() for each
// candidate encoding with the block's characters as converted for it, then
// finish_candidates(), whose result is the best candidate.
class langid_scorer {
public:
    // detection_size is D: at most D non-blank characters are scored per
    // window.
    explicit langid_scorer(unsigned long detection_size);
    ~langid_scorer();

    unsigned long detection_size() const { return s_detection_size; }

    language_table& languages() { return s_languages; }
    frequency_table& frequency_maps() { return s_frequency_maps; }
    // Null when the encoding has no entry.
    list<language_info>* language_list(const char* encoding);
    language_frequency_map* frequency_map(const char* encoding);
    // The encoding's language list, made empty together with an empty
    // frequency map when the encoding has neither.
    list<language_info>& enter_encoding(const char* encoding);
    // Erases the language's entries from the encoding's map and the
    // language from its list; an encoding left without languages leaves the
    // language table (its frequency map stays).
    void remove_language(const char* encoding, const char* language);
    // Empties both tables.
    void clear();

    // A language with both scores 0, the lambda values as given and each
    // alpha value a replaced by log10(D + a).
    static language_info language_setup(const char* language, const resizable_array<double>& lambda_values,
                                        const resizable_array<double>& alpha_values, unsigned long detection_size);
    // The same with the weights of the language's frequency file.
    static language_info language_setup(const char* language, const frequency_file& file,
                                        unsigned long detection_size) {
        return language_setup(language, file.lambda_values(), file.alpha_values(), detection_size);
    }
    // Adds every (n-gram, score) pair of a score table (anything iterated as
    // pairs of a text and a double) to the map, for that language.
    template <class ScoreTable>
    static void add_language_data_to_map(const ScoreTable& scores, language_frequency_map& map, language_info* info) {
        for (typename ScoreTable::const_iterator it = scores.begin(); it != scores.end(); ++it)
            map.add(it->first, language_frequency(it->second, info));
    }

    // The text as scored: numbers, white space and punctuation become
    // blanks; A-Z, U+00C6 and U+0152 are lowered. A view of the scorer's
    // scratch array, valid until the next call.
    text convert_buffer(const character* chars, unsigned long count);
    // Scores one window of buffer[0 .. count) from start for every language
    // of the encoding, adding each language's normalised window score to its
    // accumulated score.
    void score_languages(const char* encoding, const character* buffer, unsigned long count, unsigned long start);

    // Empties the score list and sets every accumulated score to 0.
    void begin_candidates();
    // Scores up to three windows of the characters as converted for the
    // encoding and appends one candidate per language of the encoding (only
    // the fixed language when one is given) with its confidence.
    void score_candidate(const char* encoding, const character* buffer, unsigned long count, const char* format,
                         const char* fixed_language);
    // Falls back to one candidate when none was scored (utf_8, english, 0
    // while no encoding is known; else the current names with 100), sorts the
    // list and returns the best.
    const properties_score& finish_candidates(const char* encoding, const char* format, const char* language);
    std::vector<properties_score>& scores() { return s_scores; }
    const std::vector<properties_score>& scores() const { return s_scores; }

    // Greater score first; equal scores by encoding name, then language
    // name, bytes compared.
    static bool properties_score_less(const properties_score& a, const properties_score& b);
    // The confidence of a mean normalised window score, 0 to 100.
    static double confidence(double mean_score);

private:
    langid_scorer(const langid_scorer&) = delete;
    langid_scorer& operator=(const langid_scorer&) = delete;

    unsigned long s_detection_size;
    language_table s_languages;
    frequency_table s_frequency_maps;
    resizable_array<character> s_scratch;
    resizable_array<unsigned long> s_ids;
    std::vector<properties_score> s_scores;
};

}  // namespace velnor

#endif

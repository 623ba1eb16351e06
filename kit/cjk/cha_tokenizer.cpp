/*
 * Builds a cost lattice of dictionary and guessed words over UTF-8 bytes, then reads back either
 * its cheapest path or every chain of consecutive words. fill visits positions smallest first,
 * asks the lexicon and the guessers at each one, and hands every fitting morph to a callback.
 * cha_hmm turns each morph into new paths, one per resulting matrix state. calculate_minimum_path
 * appends an end-of-sentence morph and threads next links along the winning path. cha_tagger_hmm
 * limits predecessors to the current and preceding term, so terms are analysed one after another
 * in one lattice.
 */
#include "kit/cjk/cha_tokenizer.h"

#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace velnor {

namespace {

// First block sizes of the general and morph suballocators; start_run also measures the morph
// store against morph_block.
const unsigned long general_block = 1024;
const unsigned long morph_block = 5120;
// An unknown single character costs this many times its weight.
const std::int64_t unknown_factor = 30;
// What entering through a cell of cost 0 costs.
const std::int64_t zero_cell_cost = 10000;

// Paths keep byte offsets in 32 bits; the end of a run (and EOS past it)
// must fit.
void check_offset(unsigned long end) {
    // The 16-byte margin below the 32-bit maximum leaves room for the end-of-sentence morph's
    // length of 3 after the run's end.
    if (end > std::numeric_limits<std::uint32_t>::max() - 16)
        throw std::length_error("a run of the CJK analyser reaches past 4 GB");
}

}  // namespace

// ---- end_index_queue ----

void end_index_queue::add(unsigned long position) {
    // Descending order: the smallest position sits at the back.
    auto at = std::lower_bound(s_positions.begin(), s_positions.end(), position, std::greater<unsigned long>());
    // Example: with [9,6,3], adding 6 finds 6 and returns, so no position is stored twice; adding
    // 4 lands before 3, giving [9,6,4,3].
    if (at != s_positions.end() && *at == position)
        return;
    s_positions.insert(at, position);
}

unsigned long end_index_queue::take_smallest() {
    // Precondition: the queue is not empty; fill checks empty() before each call.
    const unsigned long p = s_positions.back();
    s_positions.pop_back();
    return p;
}

// ---- cha_hmm ----

cha_hmm::cha_hmm(const matrix_table& matrix, const tag_table& tags) : s_matrix(matrix), s_tags(tags) {
    s_paths.reserve(512);
    s_connecting.reserve(512);
    initialize_eos_morph();
}

void cha_hmm::initialize_eos_morph() {
    // Apart from both lengths and a weight of 1, the end-of-sentence morph is zeroed, so it is
    // never unknown and costs 1 plus the connection cost.
    std::memset(&s_eos, 0, sizeof s_eos);
    s_eos.stem_length = 3;
    s_eos.length = 3;
    s_eos.weight = 1;
}

void cha_hmm::reset(unsigned long start, unsigned long end) {
    check_offset(end);
    s_start = start;
    s_end = end;
    s_first_live = 1;
    s_have_position = false;
    s_paths.clear();
    s_connecting.clear();
    // Path 0 is the root: state 0, cost 0, ending at 0, with no predecessor. Scans start at
    // s_first_live = 1 and so never see it.
    s_paths.push_back(path{0, -1, 0, 0, 0, 0, 0, -1});
    s_best = -1;
    s_last = 0;
    s_best_cost = 0;
}

void cha_hmm::update_connecting_path_list(unsigned long position, bool keep) {
    // At the run's start only the root can precede a word, whatever the list held before.
    if (position == s_start) {
        s_connecting.assign(1, 0);
        s_first_live = 1;
        s_last_position = position;
        s_have_position = true;
        return;
    }
    // Many morphs start at one position; because every new path ends past its start, the list
    // built on the first call stays valid for the rest.
    if (s_have_position && position == s_last_position)
        return;
    s_connecting.clear();
    for (unsigned long j = s_first_live; j < s_paths.size(); ++j) {
        const path& q = s_paths[j];
        // Paths that end before the position can no longer be continued;
        // later walks skip those at the front.
        if (q.connect_end <= position && j == s_first_live && !keep)
            ++s_first_live;
        // A path that ends exactly here is both connected now and retired from later scans. This
        // is sound because positions arrive in ascending order.
        if (q.connect_end == position)
            s_connecting.push_back(static_cast<long>(j));
    }
    s_last_position = position;
    s_have_position = true;
}

void cha_hmm::add(unsigned long start, unsigned long morph_index, const morph& m) {
    update_connecting_path_list(start, false);
    connect(s_connecting, start, morph_index, m);
}

void cha_hmm::connect(const std::vector<long>& connecting, unsigned long start, unsigned long morph_index,
                      const morph& m) {
    // Example: an unknown morph of weight 5 adds 150, a known one 5.
    const std::int64_t factor = m.is_unknown ? unknown_factor : 1;
    const std::size_t first_new = s_paths.size();
    for (long q : connecting) {
        const matrix_table::transition t = s_matrix.connect(s_paths[static_cast<std::size_t>(q)].state, m.connection);
        // A matrix cost of 1 adds 0, a cost of 7 adds 6, and a cost of 0 adds 10000.
        const std::int64_t connection_cost = t.cost == 0 ? zero_cell_cost : t.cost - 1;
        const std::int64_t cost = s_paths[static_cast<std::size_t>(q)].cost + factor * m.weight + connection_cost;
        // Only paths made for this same morph are searched. Predecessors reaching one state merge
        // into one path that keeps the cheaper predecessor; on a tie the first one stays.
        std::size_t same = first_new;
        while (same < s_paths.size() && s_paths[same].state != t.state)
            ++same;
        if (same == s_paths.size()) {
            // end and connect_end both hold start plus the morph's length, truncated to 32 bits;
            // check_offset in reset keeps that exact.
            const auto end = static_cast<std::uint32_t>(start + m.length);
            s_paths.push_back(path{static_cast<std::uint32_t>(morph_index), static_cast<std::int32_t>(q), cost,
                                   static_cast<std::int32_t>(t.state), static_cast<std::uint32_t>(start), end, end,
                                   -1});
        } else if (cost < s_paths[same].cost) {
            s_paths[same].cost = cost;
            s_paths[same].previous = static_cast<std::int32_t>(q);
        }
    }
}

void cha_hmm::calculate_minimum_path() {
    // Recording the size first makes only the end-of-sentence paths candidates for the best path.
    const std::size_t first_eos = s_paths.size();
    add(s_end, 0, s_eos);
    choose_from(first_eos);
}

void cha_hmm::choose_from(std::size_t first_eos) {
    s_best = -1;
    s_last = 0;
    s_best_cost = 0;
    // No path ended at s_end, so no end path was made: best stays -1 and chosen_morphs is empty.
    if (first_eos == s_paths.size())
        return;  // nothing reaches the end
    std::size_t eos = first_eos;
    // On equal costs the earliest end path wins.
    for (std::size_t k = first_eos + 1; k < s_paths.size(); ++k)
        if (s_paths[k].cost < s_paths[eos].cost)
            eos = k;
    s_best_cost = s_paths[eos].cost;
    long x = s_paths[eos].previous;
    s_last = x;
    long next = -1;
    // Example: root 0, then path 3, path 7 and end path 9. The walk sets next[7] = -1 and next[3]
    // = 7, then stops at the root, so best is 3 and last is 7. An empty run gives best -1.
    while (x > 0) {
        s_paths[static_cast<std::size_t>(x)].next = static_cast<std::int32_t>(next);
        next = x;
        x = s_paths[static_cast<std::size_t>(x)].previous;
    }
    s_best = next;
}

// ---- cha_tagger_hmm ----

cha_tagger_hmm::cha_tagger_hmm(const matrix_table& matrix, const tag_table& tags) : cha_hmm(matrix, tags) {}

void cha_tagger_hmm::reset() {
    // Tagger positions are measured from each term's start, so the run's own bounds are 0.
    cha_hmm::reset(0, 0);
    s_term_first = 0;
    s_previous_first = 0;
    s_previous_length = 0;
    s_term_length = 0;
}

void cha_tagger_hmm::begin_term(unsigned long length) {
    check_offset(length);
    // The previous term's first path and length are kept so that this term's position 0 can
    // connect to the words ending that term.
    s_previous_first = s_term_first;
    s_previous_length = s_term_length;
    // Paths made for this term are appended from here on.
    s_term_first = s_paths.size();
    s_term_length = length;
}

void cha_tagger_hmm::update_connecting_path_list(unsigned long position) {
    // Only the current term, and at its start the previous one, can hold
    // the word's predecessors.
    s_connecting.clear();
    unsigned long from = s_term_first, to = s_paths.size(), end = position;
    // Example: for the first term after reset, from is 0, to is 1 and end is 0, so the root is the
    // only predecessor.
    if (position == 0) {
        from = s_previous_first;
        to = s_term_first;
        end = s_previous_length;
    }
    for (unsigned long j = from; j < to; ++j)
        if (s_paths[j].end == end)
            s_connecting.push_back(static_cast<long>(j));
}

unsigned long cha_tagger_hmm::add(unsigned long start, unsigned long morph_index, const morph& m) {
    update_connecting_path_list(start);
    connect(s_connecting, start, morph_index, m);
    return 1;
}

void cha_tagger_hmm::calculate_minimum_path() {
    const std::size_t first_eos = s_paths.size();
    // The end morph starts at the last term's length and therefore connects to that term's final
    // words.
    add(s_term_length, 0, s_eos);
    choose_from(first_eos);
}

// ---- cha_morph_tokenizer ----

cha_morph_tokenizer::cha_morph_tokenizer(cha_lexicon& lexicon, const tag_table& tags, const matrix_table& matrix,
                                         const char* language, const char* directory)
    : cha_morph_tokenizer(lexicon.root(), tags, matrix, language, directory) {}

cha_morph_tokenizer::cha_morph_tokenizer(cha_spec_lookup& words, const tag_table& tags, const matrix_table& matrix,
                                         const char* language, const char*)
    : s_sub(general_block, 2.0f), s_morph_sub(morph_block, 2.0f), s_words(words), s_tags(tags), s_matrix(matrix),
      s_hmm(matrix, tags), s_guesser(tags, matrix, language),
      s_japanese(cha_guesser::get_language_type(language) == cha_guesser::japanese), s_morphs(s_sub) {
    s_morphs.reserve(512);
}

void cha_morph_tokenizer::start_run() {
    // The morphs of earlier runs go once they have outgrown the first block.
    if (s_morph_sub.get_bytes_allocated() > morph_block) {
        s_morph_sub.clear();
        s_morph_sub.allocate_new_block(morph_block);
    }
    s_morphs.erase(s_morphs.begin(), s_morphs.end());
}

void cha_morph_tokenizer::tokenize(const unsigned char* text, unsigned long start, unsigned long end,
                                   const unsigned long* breaks, unsigned long break_count) {
    start_run();
    s_hmm.reset(start, end);
    unsigned long from = start;
    for (unsigned long k = 0; k < break_count; ++k) {
        const unsigned long limit = breaks[k];
        // Breaks not beyond the current start or past end are ignored. Example: start 0, end 10
        // and breaks {4, 4, 12, 10} give runs 0–4 and 4–10. No morph crosses the last accepted
        // break, so a path reaches end only if that break equals end.
        if (limit <= from || limit > end)
            continue;
        add_lexicon_results_to_hmm(text, limit, from, false);
        from = limit;
    }
    s_hmm.calculate_minimum_path();
}

void cha_morph_tokenizer::tokenize(const unsigned char* text, unsigned long length, bool one_word_path) {
    if (!one_word_path) {
        // The whole word is one run whose only break is its length.
        tokenize(text, 0, length, &length, 1);
        return;
    }
    start_run();
    // reset leaves best at -1; this mode fills word_paths only and computes no cheapest path.
    s_hmm.reset(0, length);
    s_word_paths.clear();
    add_lexicon_results_to_hmm(text, length, 0, true);
}

template <class Add>
void cha_morph_tokenizer::fill(const unsigned char* text, unsigned long limit, unsigned long start, Add add) {
    end_index_queue& queue = s_queue;
    queue.clear();
    queue.add(start);
    while (!queue.empty()) {
        // Taking the smallest position first means every word that ends at p has been added before
        // any word starting at p connects. Both the connecting-list cache and the retiring of old
        // paths rely on this.
        const unsigned long p = queue.take_smallest();
        // A position at the limit closes the run and is not looked up.
        if (p >= limit)
            continue;
        const unsigned char* at = text + p;
        const unsigned long left = limit - p;
        const std::size_t first = s_morphs.size();
        s_words.lookup(at, left, s_morphs, s_morph_sub);
        if (s_japanese)
            s_guesser.lookup_katakana_words(at, left, s_morphs, s_morph_sub);
        s_guesser.lookup_ascii_words(at, left, s_morphs, s_morph_sub);
        // A word is guessed only when the lexicon and both guessers found nothing here.
        if (s_morphs.size() == first)
            s_guesser.guess_word(at, left, s_morphs, s_morph_sub);
        for (std::size_t i = first; i < s_morphs.size(); ++i) {
            const morph& m = *s_morphs[i];
            // A word of no bytes would take its position again; one that
            // runs past the limit would cross a break.
            if (m.length == 0 || m.length > left)
                continue;
            queue.add(p + m.length);
            add(p, i, m);
        }
    }
}

void cha_morph_tokenizer::add_lexicon_results_to_hmm(const unsigned char* text, unsigned long limit,
                                                     unsigned long start, bool one_word_path) {
    if (one_word_path)
        fill(text, limit, start, [this](unsigned long p, unsigned long i, const morph& m) { add(p, i, m); });
    else
        fill(text, limit, start, [this](unsigned long p, unsigned long i, const morph& m) { s_hmm.add(p, i, m); });
}

void cha_morph_tokenizer::add_term_to_hmm(const unsigned char* bytes, unsigned long length, cha_tagger_hmm& hmm) {
    // Positions start at 0 for each term, the form cha_tagger_hmm's predecessor search expects.
    fill(bytes, length, 0, [&hmm](unsigned long p, unsigned long i, const morph& m) { hmm.add(p, i, m); });
}

void cha_morph_tokenizer::add(unsigned long start, unsigned long morph_index, const morph& m) {
    const one_word_path element{morph_index, start, start + m.length, -1};
    // Each word at byte 0 opens its own chain, so there are as many chains as words at offset 0.
    if (start == 0) {
        s_word_paths.push_back(std::vector<one_word_path>(1, element));
        return;
    }
    // Every chain that ends here takes the word; having taken it, a chain no
    // longer ends here, so later words at this position pass it by.
    for (std::vector<one_word_path>& chain : s_word_paths) {
        if (!chain.empty() && chain.back().end == start) {
            // next points to the index the new element is about to take.
            chain.back().next = static_cast<long>(chain.size());
            chain.push_back(element);
        }
    }
}

std::vector<unsigned long> cha_morph_tokenizer::chosen_morphs() const {
    std::vector<unsigned long> out;
    // Follows the best path's next links; with best -1 the result is empty.
    for (long p = s_hmm.best(); p >= 0; p = s_hmm.at(p).next)
        out.push_back(s_hmm.at(p).morph_index);
    return out;
}

std::string morph_stem(const morph& m, const unsigned char* surface, const conjugation_table& conjugations) {
    std::string stem;
    append_morph_stem(stem, m, surface, conjugations);
    return stem;
}

void append_morph_stem(std::string& out, const morph& m, const unsigned char* surface,
                       const conjugation_table& conjugations) {
    // A non-empty base form replaces the surface. Otherwise the stem is the first stem_length
    // surface bytes plus the basic ending of any non-zero conjugation type.
    if (m.base_form && *m.base_form) {
        out += m.base_form;
        return;
    }
    out.append(reinterpret_cast<const char*>(surface), m.stem_length);
    if (m.conjugation_type != 0)
        out += conjugations.basic_ending(m.conjugation_type);
}

}  // namespace velnor

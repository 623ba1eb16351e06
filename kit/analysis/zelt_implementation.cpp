/*
 * Turns each text unit of the segment stage into a flat list of terms with the unknown attribute,
 * all in the constructor. The unsupported-language configuration gives the n-gram order and says
 * whether white space and punctuation split runs. tokenize_using_zelt cuts the runs, and
 * tokenize_using_ngrams turns each run into terms through append.
 */
#include "kit/analysis/zelt_implementation.h"

#include "kit/foundation/unicode_utilities.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/wordseg_config.h"

namespace velnor {

zelt_implementation::zelt_implementation(const resource_configuration_interface& configuration,
                                         const segment_interface& segment, const char* language)
    : term_list_segmentation(segment.get_platform()),
      s_platform_implementation(implementation_of(s_platform)),
      s_segment(segment),
      s_arena(s_platform.get_memory_allocator(), "zelt segmentation", 1024, 2.0f),
      s_config(s_platform_implementation.get_unsupported_config(configuration.unsupported_config(), "", nullptr)),
      s_language(language),
      s_order(s_config.perform_ngram_tokenization(language)),
      s_split_at_white_space(s_config.perform_whitespace_tokenization(language)),
      s_split_at_punctuation(s_config.perform_punctuation_tokenization(language)) {
    // Orders above largest_order are lowered to it.
    if (s_order > largest_order)
        s_order = largest_order;
    for (text_unit_list::const_iterator unit = s_segment.first_text_unit(); unit != s_segment.end_text_unit();
         ++unit)
        tokenize_using_zelt(unit->characters(), unit->start_char_offset(), s_list);
}

zelt_implementation::~zelt_implementation() {}

bool zelt_implementation::separator(character c) const {
    return (s_split_at_white_space && unicode_utilities::is_white_space(c.code())) ||
           (s_split_at_punctuation && unicode_utilities::is_punctuation(c.code()));
}

void zelt_implementation::tokenize_using_zelt(const text& characters, unsigned long offset,
                                              token_list_type& list) {
    const character* c = characters.characters();
    const unsigned long n = characters.length();
    // With neither split, the whole unit is one run.
    if (!s_split_at_white_space && !s_split_at_punctuation) {
        tokenize_using_ngrams(c, 0, n, offset, list);
        return;
    }
    unsigned long i = 0;
    while (i < n) {
        unsigned long run_end = i;
        while (run_end < n && !separator(c[run_end]))
            ++run_end;
        // A separator at the start of the unit gives an empty run and no terms. For "ab, cd" at
        // unit offset 10 with order 0, the terms are "ab" at 10 to 12 and "cd" at 14 to 16.
        tokenize_using_ngrams(c, i, run_end, offset, list);
        // All separators in a row are skipped, so they never produce a term.
        while (run_end < n && separator(c[run_end]))
            ++run_end;
        i = run_end;
    }
}

void zelt_implementation::tokenize_using_ngrams(const character* characters, unsigned long from, unsigned long to,
                                                unsigned long offset, token_list_type& list) {
    if (s_order == 0) {
        if (to > from && !s_config.is_filter_word(s_language, text(characters + from, to - from)))
            append(characters + from, to - from, offset + from, list);
        return;
    }
    // Takes each window of s_order characters that lies wholly in the run: order 2 turns "abcd"
    // into "ab", "bc" and "cd", and a run shorter than the order gives nothing.
    for (unsigned long p = from; p + s_order <= to; ++p)
        if (!s_config.is_filter_word(s_language, text(characters + p, s_order)))
            append(characters + p, s_order, offset + p, list);
}

void zelt_implementation::append(const character* characters, unsigned long length, unsigned long start,
                                 token_list_type& list) {
    // Terms have no source term and are numbered by the list's next_number.
    list.append(new_term(s_arena, characters, length, term::unknown, start, start + length, nullptr,
                         list.next_number));
}

}  // namespace velnor

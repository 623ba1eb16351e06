/*
 * Fills generator resources from a plain-text configuration and answers both word-list questions
 * by set lookup in an analysis configuration.
 */
#include "kit/intake/plaintext_generator_resources.h"

namespace velnor {

// Replaces the defaults of 131072 and 3; a paragraph count of 0 leaves segments without a
// paragraph limit.
void take_plaintext_settings(plaintext_resources& resources, const plaintext_config& config) {
    resources.max_segment_size = config.get_maximum_segment_size();
    resources.paragraphs_in_segment = config.get_paragraphs_in_segment();
}

bool analysis_language_word_lists::is_sentence_ending_punct(const text& t) const {
    const analysis_config::text_set& set = s_config.sentence_ending_punct();
    return set.find(t) != set.end();
}

bool analysis_language_word_lists::is_uncapitalized_title_word(const text& t) const {
    const analysis_config::text_set& set = s_config.uncapitalized_title_words();
    return set.find(t) != set.end();
}

}  // namespace velnor

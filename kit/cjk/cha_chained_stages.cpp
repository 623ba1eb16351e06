/*
 * Builds the tags of each sentence for the CJK chained stages and sets up the chain of parts the
 * two stages share. The tag implementation tags every sentence once, when it is built, and keeps
 * each sentence's first assignment by sentence number, so later questions only read that table.
 * Tagging a sentence cuts the segmentation's assignment chain after the sentence's last term, so a
 * walk from its first assignment stops there. Terms are followed back to their originals before
 * their tags are looked up.
 */
#include "kit/cjk/cha_chained_stages.h"

#include "kit/analysis/stage_support.h"
#include "kit/cjk/cha_records.h"

namespace velnor {

cha_tag_implementation::cha_tag_implementation(const resource_configuration_interface&,
                                               cha_wseg_implementation& segmentation,
                                               const document_analysis_interface& analysis,
                                               const normalization_interface& normalization, const char*)
    : s_segmentation(segmentation),
      s_analysis(analysis),
      s_normalization(normalization),
      s_sentence_tags(analysis.sentence_number_limit(), nullptr),
      s_limit(segmentation.tag_counter()) {
    // The table starts with one null per sentence number up to the analysis's limit and is filled
    // here, breadth first. A sentence the walk does not reach keeps its null.
    walk_settings_breadth_first(analysis,
                                [this](const sentence& s) { put_at(s_sentence_tags, s.number(), tag_sentence(s)); });
}

cha_tag_implementation::~cha_tag_implementation() {}

const term* cha_tag_implementation::get_original_term(const term* t) {
    // Follows corresponding_term links until a term has none; a null term gives null.
    while (t && t->corresponding_term())
        t = t->corresponding_term();
    return t;
}

const tag_assignment* cha_tag_implementation::tag_sentence(const sentence& s) {
    // An empty sentence has no terms to take tags from, and cuts nothing.
    if (s.first_token() == s.end_token())
        return nullptr;
    const term* first = s_normalization.first_term(&s);
    if (first == nullptr)
        return nullptr;
    const term* last = first;
    // Stops at the last term before the sentence's end term, or at the last term of the chain when
    // no end term comes first.
    while (last->next() != nullptr && last->next() != s_normalization.end_term(&s))
        last = last->next();
    // When the last term has no assignment, nothing is cut and the chain runs on past the
    // sentence.
    if (tag_assignment* cut = s_segmentation.tag_of_term(get_original_term(last)))
        cut->set_next(nullptr);
    return s_segmentation.tag_of_term(get_original_term(first));
}

const tag_assignment* cha_tag_implementation::first_tag_assignment(const sentence* s) const {
    // A null sentence gives null.
    return s ? at_number(s_sentence_tags, s->number()) : nullptr;
}

// The parts are built in declaration order, and each takes the parts built before it.
cha_chain::cha_chain(const resource_configuration_interface& configuration, const segment_interface& segment,
                     const char* language, const char* directory, bool stemming)
    : segmentation(configuration, segment, language, directory, true, stemming, false),
      analysis(configuration, segment, segmentation, directory),
      normalization(configuration, analysis, directory),
      tags(configuration, segmentation, analysis, normalization, directory) {}

cha_tok_implementation::cha_tok_implementation(const resource_configuration_interface& configuration,
                                               const segment_interface& segment, const char* language,
                                               const char* directory)
    : cha_chained_stage(configuration, segment, language, directory, false) {}

cha_tok_implementation::~cha_tok_implementation() {}

cha_tagged_stemmer::cha_tagged_stemmer(const resource_configuration_interface& configuration,
                                       const segment_interface& segment, const char* language,
                                       const char* directory)
    : cha_chained_stage(configuration, segment, language, directory, true) {}

cha_tagged_stemmer::~cha_tagged_stemmer() {}

const term* cha_tagged_stemmer::get_corresponding_stems(const tag_assignment* assignment) const {
    // A null assignment gives null; otherwise the stem that the segmentation kept for the
    // assignment's term.
    return assignment ? s_chain.segmentation.get_corresponding_stem(assignment->corresponding_term()) : nullptr;
}

}  // namespace velnor

/*
 * Builds, in order, a segment from the text and its language settings, terms from rows_of through
 * a segmentation double, the document analysis over both, and case normalisation over that
 * analysis. Each stage is made over the ones before it, so all four are kept in one object.
 */
#include "tests/support/analysis/stage_chain.h"

namespace velnor_test {

stage_chain::stage_chain(stage_resources& resources, const std::string& text, const char* language,
                         const std::vector<std::string>& abbreviations)
    : builder(new segment_builder(resources.platform())) {
    builder->text(text).language(language);
    build(resources, text, abbreviations);
}

stage_chain::stage_chain(stage_resources& resources, const std::string& text, const std::vector<setting>& settings,
                         const std::vector<std::string>& abbreviations)
    : builder(new segment_builder(resources.platform())) {
    builder->text(text);
    for (const setting& s : settings)
        builder->language(s.language, s.start, s.end);
    build(resources, text, abbreviations);
}

void stage_chain::build(stage_resources& resources, const std::string& text,
                        const std::vector<std::string>& abbreviations) {
    // Runs only after the builder holds its text and settings, because the analysis reads
    // builder->get(). terms must be set before the analysis that dereferences it.
    terms.reset(new segmentation_double(resources.platform(), rows_of(text, abbreviations)));
    analysis.reset(new velnor::document_analysis(resources.configuration(), builder->get(), *terms, nullptr));
    normalization.reset(new velnor::case_normalization(resources.configuration(), *analysis, nullptr));
}

const velnor::sentence* stage_chain::first_sentence() const {
    // A text with no paragraphs gives null rather than reading through the end iterator.
    return analysis->first_paragraph() == analysis->end_paragraph() ? nullptr
                                                                     : analysis->first_paragraph()->first_sentence();
}

}  // namespace velnor_test

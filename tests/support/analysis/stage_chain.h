#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_STAGE_CHAIN_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_STAGE_CHAIN_H

// The first stages over one text, kept alive together, for tests of the
// stages built on them: a segment (the text as one unit, one language
// setting over it), its terms from a segmentation double (rows_of, with
// the given abbreviations), the document analysis and case normalisation.
// The resources must hold the document analysis files for the language
// (stage_resources::document_analysis_defaults).
//
//   stage_chain c(r, "Bill paid.");
//   velnor::part_of_speech_tagging t(r.configuration(), *c.analysis, *c.normalization, nullptr, false, false);
//   tag_graph(t.first_tag_assignment(c.first_sentence()));

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/stage_resources.h"

#include <memory>
#include <string>
#include <vector>

namespace velnor_test {

struct stage_chain {
    // Several settings: (language, start, end) each.
    struct setting {
        std::string language;
        unsigned long start, end;
    };

    stage_chain(stage_resources& resources, const std::string& text, const char* language = "english",
                const std::vector<std::string>& abbreviations = {});
    stage_chain(stage_resources& resources, const std::string& text, const std::vector<setting>& settings,
                const std::vector<std::string>& abbreviations = {});

    // The first sentence of the main chain, or null.
    const velnor::sentence* first_sentence() const;

    std::unique_ptr<segment_builder> builder;
    std::unique_ptr<segmentation_double> terms;
    std::unique_ptr<velnor::document_analysis> analysis;
    std::unique_ptr<velnor::case_normalization> normalization;

private:
    void build(stage_resources& resources, const std::string& text, const std::vector<std::string>& abbreviations);
};

}  // namespace velnor_test

#endif

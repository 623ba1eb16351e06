/*
 * Builds the tokenization stage for one segment and the owner that holds it. make_tokenization
 * reads the segment's first language setting and sends a morphological language to the CJK maker.
 * Any other language goes to tokenization_implementation, which chains word segmentation, document
 * analysis, case normalisation and tagging, each built from the one before. The tokenization
 * wrapper gets its stage from make_tokenization and releases it through delete_tokenization.
 */
#include "kit/analysis/tokenization.h"

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/failure.h"

namespace velnor {

// Each stage takes the ones built before it, so the members must stay declared in this order; the
// segmentation is built with its zelt flag false, so it never takes the n-gram form.
tokenization_implementation::tokenization_implementation(const resource_configuration_interface& configuration,
                                                         const segment_interface& segment, const char* directory,
                                                         bool multiword, bool disambiguate, bool track_found)
    : s_segmentation(configuration, segment, directory, multiword, false),
      s_analysis(configuration, segment, s_segmentation, directory),
      s_normalization(configuration, s_analysis, directory),
      s_tagging(configuration, s_analysis, s_normalization, directory, disambiguate, track_found) {}

tokenization_implementation::~tokenization_implementation() {}

tokenization_interface* make_tokenization(const resource_configuration_interface& configuration,
                                          const segment_interface& segment, const char* directory, bool multiword,
                                          bool disambiguate, bool track_found) {
    // A segment without language settings fails here, before any stage is built.
    if (segment.first_language_setting() == segment.end_language_setting())
        throw assertion_failure(segment.get_platform().get_memory_allocator(),
                                stage_messages::no_language_in_segment);
    const char* language = segment.first_language_setting()->language();
    if (stage_languages::is_one_of(language, stage_languages::morphological))
        return make_cha_tok_implementation(configuration, segment, language, directory);
    return new tokenization_implementation(configuration, segment, directory, multiword, disambiguate,
                                           track_found);
}

void delete_tokenization(tokenization_interface* stage) { delete stage; }

tokenization::tokenization(const resource_configuration_interface& configuration, const segment_interface& segment,
                           const char* directory, bool multiword, bool disambiguate, bool track_found)
    : s_impl(make_tokenization(configuration, segment, directory, multiword, disambiguate, track_found)) {}

tokenization::~tokenization() { delete_tokenization(s_impl); }

}  // namespace velnor

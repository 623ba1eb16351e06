/*
 * Chooses and owns the word segmentation stage of a segment. make_word_segmentation first checks
 * the segment's first language. It then takes the n-gram stage when zelt is set, the CJK stage for
 * a morphological language, and the lexicon-driven stage otherwise. The word_segmentation wrapper
 * holds what it makes and gives it back through delete_word_segmentation.
 */
#include "kit/analysis/word_segmentation.h"

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/stage_support.h"
#include "kit/analysis/word_segmentation_implementation.h"
#include "kit/analysis/zelt_implementation.h"
#include "kit/foundation/failure.h"

namespace velnor {

const char* get_language(const segment_interface& segment) {
    if (segment.first_language_setting() == segment.end_language_setting())
        throw assertion_failure(stage_messages::no_language_in_segmentation);
    return segment.first_language_setting()->language();
}

term_segmentation_interface* make_word_segmentation(const resource_configuration_interface& configuration,
                                                    const segment_interface& segment, const char* directory,
                                                    bool multiword, bool zelt) {
    // Called before the zelt test, so even the n-gram stage needs a language setting.
    const char* language = get_language(segment);
    // Zelt wins over the language: a CJK segment still gets the n-gram stage.
    if (zelt)
        return new zelt_implementation(configuration, segment, language);
    if (stage_languages::is_one_of(language, stage_languages::morphological))
        return make_cha_wseg_implementation(configuration, segment, language, directory, false, false, false);
    return new word_segmentation_implementation(configuration, segment, directory, multiword);
}

void delete_word_segmentation(term_segmentation_interface* stage) { delete stage; }

word_segmentation::word_segmentation(const resource_configuration_interface& configuration,
                                     const segment_interface& segment, const char* directory, bool multiword,
                                     bool zelt)
    : s_implementation(make_word_segmentation(configuration, segment, directory, multiword, zelt)) {}

word_segmentation::~word_segmentation() { delete_word_segmentation(s_implementation); }

}  // namespace velnor

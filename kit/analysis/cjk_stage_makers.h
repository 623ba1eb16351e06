#ifndef VELNOR_ANALYSIS_CJK_STAGE_MAKERS_H
#define VELNOR_ANALYSIS_CJK_STAGE_MAKERS_H

// The way from the stage factories to the Japanese, Chinese and Thai
// stages, which live in a library above this one. That library fills the
// table once when it starts (velnor::install_cjk_analyser); until then, and
// for any entry it leaves empty, each maker raises language_not_supported
// "The morphological analyser for the language <name> is not installed
// (<stage>)".
//
// A maker builds its stage with new; the caller deletes it through the
// interface's virtual destructor, as for every other stage.

#include "kit/analysis/stage_interfaces.h"

namespace velnor {

class resource_configuration_interface;

struct cjk_stage_makers {
    // Word segmentation; tagging and stemming make the tags and stems of
    // the same analysis, basic_only keeps to single morphemes.
    term_segmentation_interface* (*cha_wseg_implementation)(const resource_configuration_interface& configuration,
                                                            const segment_interface& segment,
                                                            const char* language, const char* directory,
                                                            bool tagging, bool stemming, bool basic_only);
    tokenization_interface* (*cha_tok_implementation)(const resource_configuration_interface& configuration,
                                                      const segment_interface& segment, const char* language,
                                                      const char* directory);
    tagging_interface* (*cha_tagger)(const resource_configuration_interface& configuration,
                                     const document_analysis_interface& analysis,
                                     const normalization_interface& normalization, const char* directory);
    word_stemming_interface* (*cha_stemmer)(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const normalization_interface& normalization,
                                            const char* directory);
    tagged_stemming_interface* (*cha_tagged_stemmer)(const resource_configuration_interface& configuration,
                                                     const segment_interface& segment, const char* language,
                                                     const char* directory);
};

// Installs the table, which must stay alive while stages may be built; null
// empties it again. Safe against concurrent makers.
void install_cjk_stage_makers(const cjk_stage_makers* table);
const cjk_stage_makers* installed_cjk_stage_makers();

// The makers the factories call.
term_segmentation_interface* make_cha_wseg_implementation(const resource_configuration_interface& configuration,
                                                          const segment_interface& segment, const char* language,
                                                          const char* directory, bool tagging, bool stemming,
                                                          bool basic_only);
tokenization_interface* make_cha_tok_implementation(const resource_configuration_interface& configuration,
                                                    const segment_interface& segment, const char* language,
                                                    const char* directory);
// The language of the two stages below is the analysis's first setting.
tagging_interface* make_cha_tagger(const resource_configuration_interface& configuration,
                                   const document_analysis_interface& analysis,
                                   const normalization_interface& normalization, const char* directory);
word_stemming_interface* make_cha_stemmer(const resource_configuration_interface& configuration,
                                          const document_analysis_interface& analysis,
                                          const normalization_interface& normalization, const char* directory);
tagged_stemming_interface* make_cha_tagged_stemmer(const resource_configuration_interface& configuration,
                                                   const segment_interface& segment, const char* language,
                                                   const char* directory);

}  // namespace velnor

#endif

/*
 * Lets the stage factories build segmentation, tokenization, tagging and stemming stages whose
 * makers are supplied at run time as a table of function pointers. The table is published through
 * one atomic pointer; each maker loads it, picks its entry and calls it with its own arguments
 * unchanged, or raises language_not_supported naming the language and the stage when the table or
 * the entry is null. The tagger and stemmer makers take the language from the analysis's first
 * setting.
 */
#include "kit/analysis/cjk_stage_makers.h"

#include "kit/analysis/stage_support.h"
#include "kit/foundation/failure.h"

#include <atomic>

namespace velnor {

namespace {

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// table's entries as written before the store.
std::atomic<const cjk_stage_makers*> installed_makers{nullptr};

[[noreturn]] void not_installed(const char* language, const char* stage) {
    message m(256);
    m << "The morphological analyser for the language " << (language ? language : "") << " is not installed ("
      << stage << ")";
    // A null language becomes an empty name, both in the message and in the exception.
    throw language_not_supported(m, language ? language : "");
}

// The entry of the installed table, or the failure naming the stage.
template <class Maker>
Maker entry(Maker cjk_stage_makers::*member, const char* language, const char* stage) {
    // Loaded once, so the null check and the call use the same table even if another thread
    // installs a new one meanwhile.
    const cjk_stage_makers* table = installed_makers.load(std::memory_order_acquire);
    // Either case gives the same failure, so a partly filled table only fails for the stages it
    // leaves empty.
    if (table == nullptr || table->*member == nullptr)
        not_installed(language, stage);
    return table->*member;
}

}  // namespace

void install_cjk_stage_makers(const cjk_stage_makers* table) {
    installed_makers.store(table, std::memory_order_release);
}

const cjk_stage_makers* installed_cjk_stage_makers() { return installed_makers.load(std::memory_order_acquire); }

term_segmentation_interface* make_cha_wseg_implementation(const resource_configuration_interface& configuration,
                                                          const segment_interface& segment, const char* language,
                                                          const char* directory, bool tagging, bool stemming,
                                                          bool basic_only) {
    // The stage name passed here is the one the failure message shows.
    return entry(&cjk_stage_makers::cha_wseg_implementation, language, "word segmentation")(
        configuration, segment, language, directory, tagging, stemming, basic_only);
}

tokenization_interface* make_cha_tok_implementation(const resource_configuration_interface& configuration,
                                                    const segment_interface& segment, const char* language,
                                                    const char* directory) {
    return entry(&cjk_stage_makers::cha_tok_implementation, language, "tokenization")(configuration, segment,
                                                                                     language, directory);
}

tagging_interface* make_cha_tagger(const resource_configuration_interface& configuration,
                                   const document_analysis_interface& analysis,
                                   const normalization_interface& normalization, const char* directory) {
    // The language comes from first_language_of(analysis), not from an argument.
    return entry(&cjk_stage_makers::cha_tagger, first_language_of(analysis), "tagging")(configuration, analysis,
                                                                                       normalization, directory);
}

word_stemming_interface* make_cha_stemmer(const resource_configuration_interface& configuration,
                                          const document_analysis_interface& analysis,
                                          const normalization_interface& normalization, const char* directory) {
    return entry(&cjk_stage_makers::cha_stemmer, first_language_of(analysis), "stemming")(configuration, analysis,
                                                                                         normalization, directory);
}

tagged_stemming_interface* make_cha_tagged_stemmer(const resource_configuration_interface& configuration,
                                                   const segment_interface& segment, const char* language,
                                                   const char* directory) {
    return entry(&cjk_stage_makers::cha_tagged_stemmer, language, "tagged stemming")(configuration, segment,
                                                                                    language, directory);
}

}  // namespace velnor

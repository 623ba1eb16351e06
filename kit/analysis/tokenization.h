#ifndef VELNOR_ANALYSIS_TOKENIZATION_H
#define VELNOR_ANALYSIS_TOKENIZATION_H

// Tokenization: word segmentation, document analysis, case normalisation
// and part-of-speech tagging over one segment, answered through one object.
// Each question goes to the stage that owns the answer; term_number_limit()
// is the normalisation's (the terms that are tagged), token_number_limit()
// the segmentation's. The stages are built in that order and destroyed in
// the reverse one; a stage that fails to build takes those before it along.
//
// The factory sends a segment whose first language is "japanese",
// "simplified-chinese", "thai" or "traditional-chinese" to the CJK
// composite.

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/word_segmentation.h"

namespace velnor {

class resource_configuration_interface;

class tokenization_implementation : public tokenization_interface {
public:
    tokenization_implementation(const resource_configuration_interface& configuration,
                                const segment_interface& segment, const char* directory, bool multiword,
                                bool disambiguate, bool track_found);
    ~tokenization_implementation() override;

    tokenization_implementation(const tokenization_implementation&) = delete;
    tokenization_implementation& operator=(const tokenization_implementation&) = delete;

    VELNOR_FORWARD_TERM_CHAIN(s_segmentation)
    // The normalisation's terms are the ones that are tagged.
    VELNOR_FORWARD_SENTENCE_TERMS(s_normalization)
    VELNOR_FORWARD_TERM_LIMIT(s_normalization)
    // The settings are the document analysis's own copy: a new one goes
    // into the sequence its position belongs to.
    VELNOR_FORWARD_LANGUAGE_SETTINGS(s_analysis)
    VELNOR_FORWARD_DOCUMENT_STRUCTURE(s_analysis)
    VELNOR_FORWARD_PLATFORM(s_analysis)
    VELNOR_FORWARD_TAGS(s_tagging)

private:
    word_segmentation s_segmentation;
    document_analysis s_analysis;
    case_normalization s_normalization;
    part_of_speech_tagging s_tagging;
};

tokenization_interface* make_tokenization(const resource_configuration_interface& configuration,
                                          const segment_interface& segment, const char* directory, bool multiword,
                                          bool disambiguate, bool track_found);
void delete_tokenization(tokenization_interface* stage);

// Owns one tokenization stage.
class tokenization : public tokenization_interface {
public:
    tokenization(const resource_configuration_interface& configuration, const segment_interface& segment,
                 const char* directory, bool multiword, bool disambiguate, bool track_found);
    ~tokenization() override;

    tokenization() = delete;
    tokenization(const tokenization&) = delete;
    tokenization& operator=(const tokenization&) = delete;

    VELNOR_FORWARD_TERM_CHAIN(*s_impl)
    VELNOR_FORWARD_SENTENCE_TERMS(*s_impl)
    VELNOR_FORWARD_TERM_LIMIT(*s_impl)
    VELNOR_FORWARD_LANGUAGE_SETTINGS(*s_impl)
    VELNOR_FORWARD_DOCUMENT_STRUCTURE(*s_impl)
    VELNOR_FORWARD_PLATFORM(*s_impl)
    VELNOR_FORWARD_TAGS(*s_impl)

    tokenization_interface* get_implementation() const { return s_impl; }

private:
    tokenization_interface* s_impl;
};

}  // namespace velnor

#endif

#ifndef VELNOR_CJK_CHA_CHAINED_STAGES_H
#define VELNOR_CJK_CHA_CHAINED_STAGES_H

// Tokenization and tagged stemming of Japanese, Chinese (and, for
// tokenization, Thai) segments. They own their whole pipeline: the CJK word
// segmentation, which makes the tags (and stems) in the same analysis as
// the terms, the document analysis over it and the case normalisation over
// that. The tags of each sentence are the segmentation's, with the chain
// cut after the sentence's last one. Each question goes to the stage that
// owns the answer; the parts are built in that order and destroyed in the
// reverse one.

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/cjk/cha_wseg_implementation.h"

#include <vector>

namespace velnor {

class resource_configuration_interface;

// The tags of each sentence of a document analysis built over a CJK word
// segmentation.
class cha_tag_implementation : public tagging_interface {
public:
    cha_tag_implementation(const resource_configuration_interface& configuration,
                           cha_wseg_implementation& segmentation, const document_analysis_interface& analysis,
                           const normalization_interface& normalization, const char* directory);
    ~cha_tag_implementation() override;

    cha_tag_implementation(const cha_tag_implementation&) = delete;
    cha_tag_implementation& operator=(const cha_tag_implementation&) = delete;

    const tag_assignment* first_tag_assignment(const sentence* s) const override;
    const tag_assignment* end_tag_assignment(const sentence*) const override { return nullptr; }
    // The segmentation's tag counter.
    unsigned int tag_assignment_number_limit() const override { return s_limit; }
    bool found(const tag_assignment& assignment) const override { return s_segmentation.found(assignment); }
    platform_interface& get_platform() const override { return s_analysis.get_platform(); }

    // The sentence's first assignment, after cutting the chain behind its
    // last one; null for an empty sentence.
    const tag_assignment* tag_sentence(const sentence& s);
    // The term at the end of the original-term links (the token).
    static const term* get_original_term(const term* t);

private:
    cha_wseg_implementation& s_segmentation;
    const document_analysis_interface& s_analysis;
    const normalization_interface& s_normalization;
    std::vector<const tag_assignment*> s_sentence_tags;  // by sentence number
    unsigned int s_limit;
};

// The four parts of a chained stage, in building order.
struct cha_chain {
    cha_chain(const resource_configuration_interface& configuration, const segment_interface& segment,
              const char* language, const char* directory, bool stemming);

    cha_wseg_implementation segmentation;
    document_analysis analysis;
    case_normalization normalization;
    cha_tag_implementation tags;
};

// What both chained stages answer, each question by the part that owns the
// answer: tokens by the segmentation, a sentence's terms by the
// normalisation, the structure by the document analysis, tags by the tag
// implementation.
template <class Interface>
class cha_chained_stage : public Interface {
public:
    cha_chained_stage(const resource_configuration_interface& configuration, const segment_interface& segment,
                      const char* language, const char* directory, bool stemming)
        : s_chain(configuration, segment, language, directory, stemming) {}

    cha_chained_stage(const cha_chained_stage&) = delete;
    cha_chained_stage& operator=(const cha_chained_stage&) = delete;

    VELNOR_FORWARD_TERM_CHAIN(s_chain.segmentation)
    VELNOR_FORWARD_SENTENCE_TERMS(s_chain.normalization)
    VELNOR_FORWARD_TERM_LIMIT(s_chain.normalization)
    VELNOR_FORWARD_LANGUAGE_SETTINGS(s_chain.analysis)
    VELNOR_FORWARD_DOCUMENT_STRUCTURE(s_chain.analysis)
    VELNOR_FORWARD_PLATFORM(s_chain.analysis)
    VELNOR_FORWARD_TAGS(s_chain.tags)

protected:
    cha_chain s_chain;
};

class cha_tok_implementation : public cha_chained_stage<tokenization_interface> {
public:
    cha_tok_implementation(const resource_configuration_interface& configuration, const segment_interface& segment,
                           const char* language, const char* directory);
    ~cha_tok_implementation() override;
};

class cha_tagged_stemmer : public cha_chained_stage<tagged_stemming_interface> {
public:
    cha_tagged_stemmer(const resource_configuration_interface& configuration, const segment_interface& segment,
                       const char* language, const char* directory);
    ~cha_tagged_stemmer() override;

    // The stem the segmentation made for the assignment's term (one per
    // term, no alternatives), or null.
    const term* get_corresponding_stems(const tag_assignment* assignment) const override;
    // The segmentation's term counter: at least one past every stem number.
    unsigned int stem_number_limit() const override { return s_chain.segmentation.term_number_limit(); }
    using cha_chained_stage<tagged_stemming_interface>::found;
    bool found(const term* stem) const override { return s_chain.segmentation.found(stem); }
};

}  // namespace velnor

#endif

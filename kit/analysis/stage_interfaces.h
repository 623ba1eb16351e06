#ifndef VELNOR_ANALYSIS_STAGE_INTERFACES_H
#define VELNOR_ANALYSIS_STAGE_INTERFACES_H

// The interfaces of the analysis stages. A stage does all its work when it
// is built and afterwards only answers these queries; every pointer it hands
// out points into records owned by the stage or by a stage upstream of it.
//
// Every chain of records (terms, tag assignments, groups) ends in a null
// pointer, so each end operation answers null. Records are numbered per
// stage; a number limit is one past the highest number handed out, and a
// downstream stage sizes its per-record tables by it.
//
// The language-setting operations come from language_interface
// (kit/intake/segment.h), which the segments implement too.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/text.h"
#include "kit/intake/analysis_records.h"
#include "kit/intake/segment.h"
#include "kit/platform/platform_interface.h"

namespace velnor {

typedef sequence<paragraph> paragraph_list;

// Word segmentation (lexicon-driven, n-gram, CJK): one chain of terms for
// the whole segment.
class term_segmentation_interface {
public:
    virtual const term* first_term() const = 0;
    virtual term* first_term() = 0;
    virtual const term* end_term() const = 0;
    virtual term* end_term() = 0;
    virtual unsigned int token_number_limit() const = 0;
    virtual unsigned int term_number_limit() const = 0;
    virtual platform_interface& get_platform() const = 0;
    virtual ~term_segmentation_interface() {}
};

// Sentences, paragraphs and the language settings of a segment.
class document_analysis_interface : public language_interface {
public:
    ~document_analysis_interface() override {}

    virtual paragraph_list::const_iterator first_paragraph() const = 0;
    virtual paragraph_list::const_iterator end_paragraph() const = 0;
    // The paragraphs and sentences inside one markup element.
    virtual paragraph_list::const_iterator first_paragraph(markup_element_list::const_iterator element) const = 0;
    virtual paragraph_list::const_iterator end_paragraph(markup_element_list::const_iterator element) const = 0;
    virtual const sentence* first_sentence(markup_element_list::const_iterator element) const = 0;
    virtual const sentence* end_sentence(markup_element_list::const_iterator element) const = 0;
    // The sentences of one language setting.
    virtual const sentence* first_sentence(language_setting_list::const_iterator setting) const = 0;
    virtual const sentence* end_sentence(language_setting_list::const_iterator setting) const = 0;
    virtual const sentence* first_bibliography_sentence() const = 0;
    virtual const sentence* end_bibliography_sentence() const = 0;
    virtual unsigned int sentence_number_limit() const = 0;
    virtual unsigned int paragraph_number_limit() const = 0;
    virtual platform_interface& get_platform() const = 0;
};

// One term graph per sentence (case variants hang off alternative links).
class normalization_interface {
public:
    virtual const term* first_term(const sentence* s) const = 0;
    virtual const term* end_term(const sentence* s) const = 0;
    virtual unsigned int term_number_limit() const = 0;
    virtual platform_interface& get_platform() const = 0;
    virtual ~normalization_interface() {}
};

// Stems in place of the normalised terms; `found` tells whether a stem came
// from the lexicon.
class word_stemming_interface : public normalization_interface {
public:
    ~word_stemming_interface() override {}
    virtual bool found(const term* stem) const = 0;
};

// Tag assignments per sentence: the alternatives of one term hang off the
// first assignment's alternative link.
class tagging_interface {
public:
    virtual const tag_assignment* first_tag_assignment(const sentence* s) const = 0;
    virtual const tag_assignment* end_tag_assignment(const sentence* s) const = 0;
    virtual unsigned int tag_assignment_number_limit() const = 0;
    virtual bool found(const tag_assignment& assignment) const = 0;
    virtual platform_interface& get_platform() const = 0;
    virtual ~tagging_interface() {}
};

// Groups per sentence, each with its sub-groups.
class term_grouping_interface {
public:
    virtual const group* first_group(const sentence* s) const = 0;
    virtual const group* end_group(const sentence* s) const = 0;
    virtual unsigned int group_number_limit() const = 0;
    virtual platform_interface& get_platform() const = 0;
    virtual ~term_grouping_interface() {}
};

// The four basic stages through one object. It adds no operation; the
// declarations below only make the operations that several bases share
// callable through this interface without naming a base.
class tokenization_interface : public term_segmentation_interface,
                               public normalization_interface,
                               public document_analysis_interface,
                               public tagging_interface {
public:
    ~tokenization_interface() override {}

    using term_segmentation_interface::first_term;
    using term_segmentation_interface::end_term;
    using normalization_interface::first_term;
    using normalization_interface::end_term;
    // The normalisation stage's count: tables sized by it fit the terms
    // that are tagged.
    unsigned int term_number_limit() const override = 0;
    platform_interface& get_platform() const override = 0;
};

// Tokenization plus the stems of every tag assignment.
class tagged_stemming_interface : public term_segmentation_interface,
                                  public normalization_interface,
                                  public document_analysis_interface,
                                  public tagging_interface {
public:
    ~tagged_stemming_interface() override {}

    using term_segmentation_interface::first_term;
    using term_segmentation_interface::end_term;

    // The first stem term of the assignment; the others hang off its
    // alternative link.
    virtual const term* get_corresponding_stems(const tag_assignment* assignment) const = 0;
    const term* first_term(const sentence* s) const override = 0;
    const term* end_term(const sentence* s) const override = 0;
    virtual unsigned int stem_number_limit() const = 0;
    bool found(const tag_assignment& assignment) const override = 0;
    virtual bool found(const term* stem) const = 0;

    unsigned int term_number_limit() const override = 0;
    platform_interface& get_platform() const override = 0;
};

// The stems of one word, looked up outside any segment.
class stem_word_interface {
public:
    virtual sequence<text>::const_iterator first_stem() const = 0;
    virtual sequence<text>::const_iterator end_stem() const = 0;
    virtual unsigned int count() const = 0;
    virtual bool found() const = 0;
    virtual ~stem_word_interface() {}
};

// The long-lived lexicon behind the one-word stemmer.
class word_stemmer_resource_interface {
public:
    virtual ~word_stemmer_resource_interface() {}
};

}  // namespace velnor

#endif

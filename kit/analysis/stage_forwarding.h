/*
 * Defines macros, each expanding to a group of override definitions that answer an interface's
 * operations by calling the same operation on TARGET. Where two interfaces of a composite declare
 * the same name (first_term and end_term in both term_segmentation_interface and
 * normalization_interface, found in several), the macro casts TARGET to the one interface first,
 * so the call reaches that interface's virtual whatever names the target's own class declares or
 * hides. Const overrides cast to a const reference and the others to a plain one, which picks the
 * matching overload. The remaining operations call TARGET directly.
 */
#ifndef VELNOR_ANALYSIS_STAGE_FORWARDING_H
#define VELNOR_ANALYSIS_STAGE_FORWARDING_H

// Handles and composite stages answer the interface operations by asking
// the stage that owns the answer. Each macro below defines, inside a class
// in namespace velnor that derives from the interface, one group of
// operations as calls on TARGET: an expression naming that stage as an
// object (a member such as s_analysis, or (*s_impl)).
//
//   class document_analysis : public document_analysis_interface {
//       VELNOR_FORWARD_LANGUAGE_SETTINGS(*s_impl)
//       VELNOR_FORWARD_DOCUMENT_STRUCTURE(*s_impl)
//       VELNOR_FORWARD_PLATFORM(*s_impl)
//       ...
//
// Const operations reach the target's const overloads.

#include "kit/analysis/stage_interfaces.h"

// term_segmentation_interface: the term chain (term_number_limit and
// get_platform come separately, since composites take them elsewhere).
#define VELNOR_FORWARD_TERM_CHAIN(TARGET)                                                        \
    const term* first_term() const override {                                                    \
        return static_cast<const term_segmentation_interface&>(TARGET).first_term();             \
    }                                                                                            \
    term* first_term() override { return static_cast<term_segmentation_interface&>(TARGET).first_term(); } \
    const term* end_term() const override {                                                      \
        return static_cast<const term_segmentation_interface&>(TARGET).end_term();               \
    }                                                                                            \
    term* end_term() override { return static_cast<term_segmentation_interface&>(TARGET).end_term(); } \
    unsigned int token_number_limit() const override { return (TARGET).token_number_limit(); }

// One definition overrides term_number_limit in every base of the class that declares it, so a
// composite deriving from both segmentation and normalization interfaces answers both through this
// one use, from whichever stage TARGET names.
#define VELNOR_FORWARD_TERM_LIMIT(TARGET) \
    unsigned int term_number_limit() const override { return (TARGET).term_number_limit(); }

// Every interface declares get_platform, so in a composite this single definition overrides it for
// all bases at once; the retagging handle, for one, aims it at its implementation.
#define VELNOR_FORWARD_PLATFORM(TARGET) \
    platform_interface& get_platform() const override { return (TARGET).get_platform(); }

// normalization_interface: the terms of one sentence.
#define VELNOR_FORWARD_SENTENCE_TERMS(TARGET)                                                                    \
    const term* first_term(const sentence* s) const override {                                                   \
        return static_cast<const normalization_interface&>(TARGET).first_term(s);                               \
    }                                                                                                            \
    const term* end_term(const sentence* s) const override {                                                     \
        return static_cast<const normalization_interface&>(TARGET).end_term(s);                                  \
    }

// language_interface.
#define VELNOR_FORWARD_LANGUAGE_SETTINGS(TARGET)                                                                 \
    language_setting_list::const_iterator first_language_setting() const override {                             \
        return static_cast<const document_analysis_interface&>(TARGET).first_language_setting();                 \
    }                                                                                                            \
    language_setting_list::iterator first_language_setting() override {                                         \
        return static_cast<document_analysis_interface&>(TARGET).first_language_setting();                       \
    }                                                                                                            \
    language_setting_list::const_iterator end_language_setting() const override {                               \
        return static_cast<const document_analysis_interface&>(TARGET).end_language_setting();                   \
    }                                                                                                            \
    language_setting_list::iterator end_language_setting() override {                                           \
        return static_cast<document_analysis_interface&>(TARGET).end_language_setting();                         \
    }                                                                                                            \
    void insert_language_setting_before(language_setting_list::iterator position,                               \
                                        const language_setting& setting) override {                             \
        static_cast<document_analysis_interface&>(TARGET).insert_language_setting_before(position, setting);    \
    }

// document_analysis_interface from first_paragraph() to
// paragraph_number_limit().
#define VELNOR_FORWARD_DOCUMENT_STRUCTURE(TARGET)                                                                \
    paragraph_list::const_iterator first_paragraph() const override { return (TARGET).first_paragraph(); }     \
    paragraph_list::const_iterator end_paragraph() const override { return (TARGET).end_paragraph(); }         \
    paragraph_list::const_iterator first_paragraph(markup_element_list::const_iterator element) const override { \
        return (TARGET).first_paragraph(element);                                                                \
    }                                                                                                            \
    paragraph_list::const_iterator end_paragraph(markup_element_list::const_iterator element) const override {   \
        return (TARGET).end_paragraph(element);                                                                  \
    }                                                                                                            \
    const sentence* first_sentence(markup_element_list::const_iterator element) const override {                \
        return (TARGET).first_sentence(element);                                                                 \
    }                                                                                                            \
    const sentence* end_sentence(markup_element_list::const_iterator element) const override {                  \
        return (TARGET).end_sentence(element);                                                                   \
    }                                                                                                            \
    const sentence* first_sentence(language_setting_list::const_iterator setting) const override {              \
        return (TARGET).first_sentence(setting);                                                                 \
    }                                                                                                            \
    const sentence* end_sentence(language_setting_list::const_iterator setting) const override {                \
        return (TARGET).end_sentence(setting);                                                                   \
    }                                                                                                            \
    const sentence* first_bibliography_sentence() const override { return (TARGET).first_bibliography_sentence(); } \
    const sentence* end_bibliography_sentence() const override { return (TARGET).end_bibliography_sentence(); }  \
    unsigned int sentence_number_limit() const override { return (TARGET).sentence_number_limit(); }            \
    unsigned int paragraph_number_limit() const override { return (TARGET).paragraph_number_limit(); }

// tagging_interface but get_platform.
#define VELNOR_FORWARD_TAGS(TARGET)                                                                              \
    const tag_assignment* first_tag_assignment(const sentence* s) const override {                               \
        return (TARGET).first_tag_assignment(s);                                                                 \
    }                                                                                                            \
    const tag_assignment* end_tag_assignment(const sentence* s) const override {                                 \
        return (TARGET).end_tag_assignment(s);                                                                   \
    }                                                                                                            \
    unsigned int tag_assignment_number_limit() const override { return (TARGET).tag_assignment_number_limit(); } \
    bool found(const tag_assignment& assignment) const override {                                                \
        return static_cast<const tagging_interface&>(TARGET).found(assignment);                                  \
    }

#endif

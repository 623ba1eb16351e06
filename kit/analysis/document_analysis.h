#ifndef VELNOR_ANALYSIS_DOCUMENT_ANALYSIS_H
#define VELNOR_ANALYSIS_DOCUMENT_ANALYSIS_H

// Document analysis: sentences and paragraphs over the terms of a
// segmentation stage, for every language (document_analysis_implementation).
// The directory is accepted and not used.

#include "kit/analysis/stage_interfaces.h"

namespace velnor {

class resource_configuration_interface;

document_analysis_interface* make_document_analysis(const resource_configuration_interface& configuration,
                                                    const segment_interface& segment,
                                                    const term_segmentation_interface& segmentation,
                                                    const char* directory);
void delete_document_analysis(document_analysis_interface* stage);

// Owns one document analysis stage.
class document_analysis : public document_analysis_interface {
public:
    document_analysis(const resource_configuration_interface& configuration, const segment_interface& segment,
                      const term_segmentation_interface& segmentation, const char* directory);
    ~document_analysis() override;

    document_analysis() = delete;
    document_analysis(const document_analysis&) = delete;
    document_analysis& operator=(const document_analysis&) = delete;

    language_setting_list::const_iterator first_language_setting() const override {
        return cimpl().first_language_setting();
    }
    language_setting_list::iterator first_language_setting() override { return s_impl->first_language_setting(); }
    language_setting_list::const_iterator end_language_setting() const override {
        return cimpl().end_language_setting();
    }
    language_setting_list::iterator end_language_setting() override { return s_impl->end_language_setting(); }
    void insert_language_setting_before(language_setting_list::iterator position,
                                        const language_setting& setting) override {
        s_impl->insert_language_setting_before(position, setting);
    }
    paragraph_list::const_iterator first_paragraph() const override { return s_impl->first_paragraph(); }
    paragraph_list::const_iterator end_paragraph() const override { return s_impl->end_paragraph(); }
    paragraph_list::const_iterator first_paragraph(markup_element_list::const_iterator element) const override {
        return s_impl->first_paragraph(element);
    }
    paragraph_list::const_iterator end_paragraph(markup_element_list::const_iterator element) const override {
        return s_impl->end_paragraph(element);
    }
    const sentence* first_sentence(markup_element_list::const_iterator element) const override {
        return s_impl->first_sentence(element);
    }
    const sentence* end_sentence(markup_element_list::const_iterator element) const override {
        return s_impl->end_sentence(element);
    }
    const sentence* first_sentence(language_setting_list::const_iterator setting) const override {
        return s_impl->first_sentence(setting);
    }
    const sentence* end_sentence(language_setting_list::const_iterator setting) const override {
        return s_impl->end_sentence(setting);
    }
    const sentence* first_bibliography_sentence() const override { return s_impl->first_bibliography_sentence(); }
    const sentence* end_bibliography_sentence() const override { return s_impl->end_bibliography_sentence(); }
    unsigned int sentence_number_limit() const override { return s_impl->sentence_number_limit(); }
    unsigned int paragraph_number_limit() const override { return s_impl->paragraph_number_limit(); }
    platform_interface& get_platform() const override { return s_impl->get_platform(); }

    document_analysis_interface* get_implementation() const { return s_impl; }

private:
    const document_analysis_interface& cimpl() const { return *s_impl; }

    document_analysis_interface* s_impl;
};

}  // namespace velnor

#endif

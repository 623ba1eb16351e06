#ifndef VELNOR_ANALYSIS_DOCUMENT_ANALYSIS_H
#define VELNOR_ANALYSIS_DOCUMENT_ANALYSIS_H

// Document analysis: sentences and paragraphs over the terms of a
// segmentation stage, for every language (document_analysis_implementation).
// The directory is accepted and not used.

#include "kit/analysis/stage_forwarding.h"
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

    VELNOR_FORWARD_LANGUAGE_SETTINGS(*s_impl)
    VELNOR_FORWARD_DOCUMENT_STRUCTURE(*s_impl)
    VELNOR_FORWARD_PLATFORM(*s_impl)

    document_analysis_interface* get_implementation() const { return s_impl; }

private:
    document_analysis_interface* s_impl;
};

}  // namespace velnor

#endif

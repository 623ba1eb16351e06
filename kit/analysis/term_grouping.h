#ifndef VELNOR_ANALYSIS_TERM_GROUPING_H
#define VELNOR_ANALYSIS_TERM_GROUPING_H

// Term grouping: named groups of consecutive terms found by the
// configuration's grouper over the tags of each sentence, as a forest of
// maximal groups with their sub-groups, or in linear mode as one chain.
// The regrouping form looks for groups inside the top-level groups of
// another grouping stage (for sub-groups, usually with another
// configuration's grouper). There is no language dispatch.
//
// The upstream stages must outlive the stage: its groups point to their
// tag assignments.

#include "kit/analysis/stage_interfaces.h"

namespace velnor {

class resource_configuration_interface;

term_grouping_interface* make_term_grouping(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const tagging_interface& tagging, const char* directory, bool linear);
term_grouping_interface* make_term_grouping(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const term_grouping_interface& grouping, bool regroup,
                                            const char* directory, bool linear);
void delete_term_grouping(term_grouping_interface* stage);

// Owns one grouping stage.
class term_grouping : public term_grouping_interface {
public:
    term_grouping(const resource_configuration_interface& configuration, const document_analysis_interface& analysis,
                  const tagging_interface& tagging, const char* directory, bool linear);
    term_grouping(const resource_configuration_interface& configuration, const document_analysis_interface& analysis,
                  const term_grouping_interface& grouping, bool regroup, const char* directory, bool linear);
    ~term_grouping() override;

    term_grouping() = delete;
    term_grouping(const term_grouping&) = delete;
    term_grouping& operator=(const term_grouping&) = delete;

    const group* first_group(const sentence* s) const override { return s_impl->first_group(s); }
    const group* end_group(const sentence* s) const override { return s_impl->end_group(s); }
    unsigned int group_number_limit() const override { return s_impl->group_number_limit(); }
    platform_interface& get_platform() const override { return s_impl->get_platform(); }

    term_grouping_interface* get_implementation() const { return s_impl; }

private:
    term_grouping_interface* s_impl;
};

}  // namespace velnor

#endif

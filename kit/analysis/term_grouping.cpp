/*
 * Builds and frees grouping stages. The two make_term_grouping forms allocate a
 * term_grouping_implementation: one groups over a tagging stage, the other regroups inside another
 * grouping stage. delete_term_grouping frees a stage made here. term_grouping holds one made stage
 * and passes its queries on to it.
 */
#include "kit/analysis/term_grouping.h"

#include "kit/analysis/term_grouping_implementation.h"

namespace velnor {

term_grouping_interface* make_term_grouping(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const tagging_interface& tagging, const char* directory, bool linear) {
    // The caller owns the returned stage and gives it back through delete_term_grouping.
    return new term_grouping_implementation(configuration, analysis, tagging, directory, linear);
}

term_grouping_interface* make_term_grouping(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const term_grouping_interface& grouping, bool regroup,
                                            const char* directory, bool linear) {
    return new term_grouping_implementation(configuration, analysis, grouping, regroup, directory, linear);
}

// Deleting a null stage does nothing.
void delete_term_grouping(term_grouping_interface* stage) { delete stage; }

term_grouping::term_grouping(const resource_configuration_interface& configuration,
                             const document_analysis_interface& analysis, const tagging_interface& tagging,
                             const char* directory, bool linear)
    : s_impl(make_term_grouping(configuration, analysis, tagging, directory, linear)) {}

term_grouping::term_grouping(const resource_configuration_interface& configuration,
                             const document_analysis_interface& analysis, const term_grouping_interface& grouping,
                             bool regroup, const char* directory, bool linear)
    : s_impl(make_term_grouping(configuration, analysis, grouping, regroup, directory, linear)) {}

// Frees through the same function that callers of the make_ forms use, so creation and deletion
// stay paired in this file.
term_grouping::~term_grouping() { delete_term_grouping(s_impl); }

}  // namespace velnor

#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_GROUPING_SUPPORT_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_GROUPING_SUPPORT_H

// Groupers, group dumps and an upstream grouping double for the grouping
// tests.
//
//   r.put_fsm("grouper", acceptor_grouper({"Dt Jj Nn => NP", "Jj Nn => AP"}));
//   r.put_fsm("grouper", transducer_grouper({"<(NP><Dt><(NP><Jj><Nn><)NP><)NP><Vb>"}));
//   group_forest(stage.first_group(s), tags.first_tag_assignment(s))   // "NP[0,3){NP[1,3)}"
//
// An acceptor grouper is compiled from the FSM image writer's `group` lines
// (patterns: tags, "=>", the group's type, contexts), a transducer grouper
// from `path` lines: each output tag sequence is one path whose input is its
// plain tags and whose output writes the "(NP" and ")NP" brackets around
// them. "<+Vb>" in an output is a tag written without one read. Both
// machines serve the start state "analyzer".

#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/suballocator.h"
#include "tests/support/analysis/stage_resources.h"

#include <map>
#include <string>
#include <vector>

namespace velnor_test {

std::string acceptor_grouper(const std::vector<std::string>& patterns);
std::string transducer_grouper(const std::vector<std::string>& outputs);

// Puts an FSM for an operation as another configuration names it (the
// second stage's grouper in regrouping), into the same resources.
void put_fsm_for(stage_resources& resources, const test_configuration& configuration, const std::string& operation,
                 const std::string& description, const char* language = "english");

// Groups along next links, each "NAME[first,end)" by the positions of its
// first and end assignments' terms among the sentence's tags (`tags`: the
// first tag assignment of the sentence; a null end is the sentence's end),
// then "#number" when asked, "!" when the group's chain does not lead from
// its first assignment to its end, and its sub-groups in braces. Siblings
// are separated by blanks.
std::string group_forest(const velnor::group* first, const velnor::tag_assignment* tags, bool numbers = false);

// An upstream grouping stage with hand-made top-level groups, and tag
// assignments of its own for members that the tagging stage does not
// chain the same way.
class grouping_double : public velnor::term_grouping_interface {
public:
    explicit grouping_double(velnor::platform_interface& platform);
    ~grouping_double() override;

    // Appends a top-level group to the sentence's chain.
    velnor::group* add(const velnor::sentence& s, const std::string& name, const velnor::tag_assignment* first,
                       const velnor::tag_assignment* end);
    // An assignment with no links, numbered from 1000.
    velnor::tag_assignment* assignment(const std::string& tag, const velnor::term* t);

    const velnor::group* first_group(const velnor::sentence* s) const override;
    const velnor::group* end_group(const velnor::sentence*) const override { return nullptr; }
    unsigned int group_number_limit() const override { return s_next_number; }
    velnor::platform_interface& get_platform() const override { return s_platform; }

private:
    velnor::platform_interface& s_platform;
    velnor::suballocator s_arena;
    std::map<int, std::vector<velnor::group*>> s_groups;
    unsigned int s_next_number = 0;
    int s_next_assignment = 1000;
};

}  // namespace velnor_test

#endif

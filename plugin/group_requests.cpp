// The group requests: the noun groups of a document, each as the records of
// its member words.

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/term_grouping.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/platform/resource_configuration.h"
#include "plugin/requests.h"

#include <memory>

namespace termkit {

namespace {

// The group's members as records, in document order, starting at the
// first member that has another one after it; members whose bytes the
// output encoding's family refuses are left out. No node for a group that
// keeps no member.
void add_group(record_maker& maker, const velnor::segment& segment, const velnor::group& g, group_list& out) {
    const velnor::tag_assignment* end = g.end_tag_assignment();
    RETURN_INFO* last = nullptr;
    for (const velnor::tag_assignment* m = g.first_tag_assignment(); m && m != end; m = m->next()) {
        if (last == nullptr && (m->next() == nullptr || m->next() == end))
            continue;
        RETURN_INFO* member = member_record(maker, segment, *m);
        if (member->term_l < 1) {
            free_records(member);
            continue;
        }
        if (last == nullptr)
            out.start_group(member);
        else
            last->next = member;
        last = member;
    }
}

char* noun_groups(char* text, int length, char* language, char* encoding, int flags, bool sub_groups) {
    group_list result;
    for_each_segment(text, length, language, encoding, flags, [&](velnor::segment& segment, record_maker& maker) {
        const plugin_state& s = state();
        const velnor::resource_configuration_interface& standard = *s.std_resources;
        velnor::word_segmentation words(standard, segment, nullptr, true, false);
        velnor::document_analysis analysis(standard, segment, words, nullptr);
        velnor::case_normalization normalization(standard, analysis, nullptr);
        velnor::part_of_speech_tagging tagging(standard, analysis, normalization, nullptr, true, false);
        velnor::term_grouping groups(standard, analysis, tagging, nullptr, false);
        std::unique_ptr<velnor::term_grouping> inner;
        if (sub_groups)
            inner.reset(new velnor::term_grouping(*s.sub_resources, analysis, groups, true, nullptr, true));
        const velnor::term_grouping_interface& found = inner ? *inner : groups;
        for_each_paragraph_sentence(analysis, [&](const velnor::sentence& line) {
            const velnor::group* last = found.end_group(&line);
            for (const velnor::group* g = found.first_group(&line); g && g != last; g = g->next())
                add_group(maker, segment, *g, result);
        });
    });
    return reinterpret_cast<char*>(result.release());
}

}  // namespace

}  // namespace termkit

using namespace termkit;

extern "C" char* MaxGroups(char* text, int length, char* language, char* encoding, int flags) {
    return run_serialised("MaxGroups", [&] { return noun_groups(text, length, language, encoding, flags, false); });
}

extern "C" char* SubGroups(char* text, int length, char* language, char* encoding, int flags) {
    return run_serialised("SubGroups", [&] { return noun_groups(text, length, language, encoding, flags, true); });
}

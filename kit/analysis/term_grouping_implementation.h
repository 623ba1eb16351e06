#ifndef VELNOR_ANALYSIS_TERM_GROUPING_IMPLEMENTATION_H
#define VELNOR_ANALYSIS_TERM_GROUPING_IMPLEMENTATION_H

// Term grouping: a grouper machine run over the main tag of every term of a
// sentence finds named groups of consecutive terms (noun groups and the
// like). An acceptor grouper reports group spans itself; a transducer
// grouper writes "(NAME" and ")NAME" tags around the groups into its copy
// of the tag sequence. The groups of a sentence are kept once each, in the
// group order below, and become a forest (each maximal group with the
// groups inside it; a group inside several overlapping groups appears under
// each) or, in linear mode, one flat chain.
//
// The regrouping form runs a second grouper inside each top-level group of
// an upstream grouping stage and gathers what it finds per sentence.
//
// The grouper is the platform's, held only while the stage is built.

#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"
#include "kit/lexicon/grouper_tables.h"
#include "kit/platform/resource_names.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velnor {

class fsm_lexicon;
class resource_configuration_interface;

// The tag assignments one grouper run saw, in order, and after them the
// assignment that follows the last one (possibly null): `elements` holds
// members + 1 pointers.
struct group_path {
    const tag_assignment* const* elements;
    unsigned long members;
};

// A group found by the grouper: members [stack_start, stack_end) of its
// path. `closed` serves while transducer output is read.
struct group_info {
    text name;
    const group_path* path;
    std::uint64_t stack_start;
    std::uint64_t stack_end;
    bool closed;

    unsigned long size() const { return static_cast<unsigned long>(stack_end - stack_start); }
    const tag_assignment& member(unsigned long k) const { return *path->elements[stack_start + k]; }
    // The start offsets of the first and of the last member's term.
    unsigned long first_offset() const;
    unsigned long last_offset() const;
};

// Earlier start first, then the longer group, then the name in the kit's
// text order; equal names on the same path over the same members are the
// same group; then fewer members, then the members' tag names and their
// terms' names, position by position.
struct group_info_less {
    bool operator()(const group_info& a, const group_info& b) const;
};

// Puts groups in group_info_less order and keeps the first of equal ones,
// as inserting them one by one into a set would.
void keep_in_group_order(std::vector<group_info>& groups);

// One group of the tree being built: the table indexes of the groups placed
// directly inside it.
struct table_entry {
    group_info info;
    std::vector<std::uint32_t> cover;
    bool visited;
};

// Reads the groups of one transducer output over a path: each "(NAME" tag
// opens a group at the current position, each ")NAME" tag closes the latest
// open group of that name, every other tag is one position further. The
// groups are appended in the order they were opened; a group closed where
// it opened has no member and is left out. Gives false, and no group, when
// the output has more tags than the path has members: its positions would
// name assignments the path does not have.
// A close without an open group of its name raises assertion_failure "no
// corresponding group delimeter found"; a group left open raises an
// internal assertion.
bool read_group_brackets(const text& output, const group_path& path, std::vector<group_info>& groups,
                         memory_allocator_interface& allocator);

// A tagging stage without assignments.
class empty_tagging : public tagging_interface {
public:
    explicit empty_tagging(platform_interface& platform) : s_platform(platform) {}
    const tag_assignment* first_tag_assignment(const sentence*) const override { return nullptr; }
    const tag_assignment* end_tag_assignment(const sentence*) const override { return nullptr; }
    unsigned int tag_assignment_number_limit() const override { return 0; }
    bool found(const tag_assignment&) const override { return false; }
    platform_interface& get_platform() const override { return s_platform; }

private:
    platform_interface& s_platform;
};

// A grouping stage without groups.
class empty_grouping : public term_grouping_interface {
public:
    explicit empty_grouping(platform_interface& platform) : s_platform(platform) {}
    const group* first_group(const sentence*) const override { return nullptr; }
    const group* end_group(const sentence*) const override { return nullptr; }
    unsigned int group_number_limit() const override { return 0; }
    platform_interface& get_platform() const override { return s_platform; }

private:
    platform_interface& s_platform;
};

class term_grouping_implementation : public term_grouping_interface {
public:
    // Groups the tags of every sentence.
    term_grouping_implementation(const resource_configuration_interface& configuration,
                                 const document_analysis_interface& analysis, const tagging_interface& tagging,
                                 const char* directory, bool linear);
    // Groups inside the upstream stage's top-level groups; nothing at all
    // unless `regroup` is set.
    term_grouping_implementation(const resource_configuration_interface& configuration,
                                 const document_analysis_interface& analysis, const term_grouping_interface& grouping,
                                 bool regroup, const char* directory, bool linear);
    ~term_grouping_implementation() override;

    term_grouping_implementation(const term_grouping_implementation&) = delete;
    term_grouping_implementation& operator=(const term_grouping_implementation&) = delete;

    const group* first_group(const sentence* s) const override;
    const group* end_group(const sentence*) const override { return nullptr; }
    unsigned int group_number_limit() const override { return s_group_count; }
    platform_interface& get_platform() const override { return s_platform; }

private:
    term_grouping_implementation(const resource_configuration_interface& configuration,
                                 const document_analysis_interface& analysis, const tagging_interface* tagging,
                                 const term_grouping_interface* grouping, bool regroup, const char* directory,
                                 bool linear);

    void group_tagged_sentence(const sentence& s);
    void group_within_groups(const sentence& s);
    // Copies the collected path into the scratch arena and adds its groups
    // to the set.
    void extract_groups(const tag_assignment* end);
    void extract_fsm_groups(const group_path& path);
    void extract_fst_groups(const group_path& path);
    // The sentence's result from the set; empties the sentence's storage.
    group* build_result();
    group* build_linear_group_tree();
    void build_group_table();
    void locate_subgroup(std::uint32_t entry, std::uint32_t subgroup);
    group* build_group_tree();
    void build_subtree(group& parent, std::uint32_t entry, std::uint32_t top);
    // The group's members chained by next links, copied where the path
    // breaks, into `tag_set`, followed by its end element.
    void create_max_group_tag_set(const group_info& info, std::vector<const tag_assignment*>& tag_set);
    group* new_group(const text& name, const tag_assignment* first, const tag_assignment* end);
    // The name in the stage's arena, each name copied once.
    text stored_name(const text& name);
    void finish_sentence();

    platform_interface& s_platform;
    const document_analysis_interface& s_analysis;
    empty_tagging s_empty_tagging;
    const tagging_interface& s_tagging;
    empty_grouping s_empty_grouping;
    const term_grouping_interface& s_grouping;
    lexicon_spec s_grouper_spec;
    bool s_regroup;
    bool s_linear;
    suballocator s_arena;
    platform_implementation& s_platform_implementation;
    fsm_lexicon* s_grouper;  // held while the stage is built
    bool s_transducer;
    std::vector<table_entry> s_group_table;
    std::uint32_t s_table_size;  // entries of s_group_table in use
    std::vector<std::uint32_t> s_max_groups;
    std::size_t s_live_max;  // the maximal groups before it end before the current group
    vector<group*> s_sentence_first_group;
    std::uint32_t s_group_count;
    std::uint32_t s_assignment_count;

    // Working storage of one sentence: the paths and the lookups' results
    // live in the scratch arena, recycled after each sentence. The groups
    // found are put in order once the sentence's lookups are done.
    scratch_arena s_scratch;
    std::vector<group_info> s_found;
    sequence<group_struct> s_fsm_groups;
    sequence<text> s_outputs;
    std::vector<const tag_assignment*> s_path;
    std::vector<character> s_tags;
    std::vector<group_info> s_opened;
    std::vector<const tag_assignment*> s_tag_set;
    std::vector<const tag_assignment*> s_own_set;
    std::vector<std::uint32_t> s_work;
    struct subtree_frame {
        std::uint32_t entry;
        std::size_t next_cover;
        group* parent;
        group* last_child;
    };
    std::vector<subtree_frame> s_frames;
    std::vector<text> s_names;
};

}  // namespace velnor

#endif

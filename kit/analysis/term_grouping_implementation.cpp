/*
 * Finds named groups of consecutive tag assignments and builds them per sentence. For each
 * sentence, or when regrouping for each top-level group of another stage, the assignment names are
 * joined into one bracketed string and the grouper machine is run over it. The groups it reports,
 * as start and end positions or as bracket tags in transducer output, become group_info records
 * over a shared path. Each sentence's records are ordered and merged, then built either into a
 * chain or into a forest that places each group under every maximal group holding it. Groups,
 * interned names and copied assignments live in the stage's arena, while paths, tag strings and
 * lookup results live in scratch memory recycled after each sentence; so a sentence's groups must
 * all be built before finish_sentence.
 */
#include "kit/analysis/term_grouping_implementation.h"

#include "kit/analysis/word_segmentation_implementation.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/platform/resource_configuration.h"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

namespace velnor {

namespace {

// Each tag name in the string given to the grouper sits between these two codes, and
// read_group_brackets looks for open_tag to find each tag in transducer output.
const std::uint32_t open_tag = 0xFFFFFFFEu;
const std::uint32_t close_tag = 0xFFFFFFFFu;
// The grouper machine's start state ("analyzer").
const start_state_code grouper_start_state = 12;

// Outer contains inner by character offsets: it starts no later, ends no
// earlier, and is not the same span.
bool offset_is_contained(const group_info& outer, const group_info& inner) {
    const unsigned long of = outer.first_offset(), ol = outer.last_offset();
    const unsigned long inf = inner.first_offset(), inl = inner.last_offset();
    return of <= inf && ol >= inl && !(of == inf && ol == inl);
}

bool same_member(const tag_assignment& a, const tag_assignment& b) {
    // Two assignments count as the same member when they are one assignment by number, or carry
    // the same tag over terms of the same name, so copied assignments and those of another path
    // can match.
    return a.number() == b.number() ||
           (a.name() == b.name() && a.corresponding_term()->name() == b.corresponding_term()->name());
}

// Outer holds inner's members: always on one path; on two paths, the outer
// members from the one whose term starts where inner starts must match
// inner's one by one.
bool tag_set_is_contained(const group_info& outer, const group_info& inner) {
    if (outer.path == inner.path)
        return true;
    const unsigned long wanted = inner.size();
    const unsigned long start = inner.first_offset();
    // Scans outer's members in order and stops once fewer than wanted remain, or at the first
    // member starting after inner's start. Example: outer members start at 0, 4 and 9, and inner
    // has two members starting at 4; at k=1 the offsets agree, so outer members 1 and 2 are
    // compared with inner's 0 and 1.
    for (unsigned long k = 0; k < outer.size() && outer.size() - k >= wanted; ++k) {
        const unsigned long at = outer.member(k).corresponding_term()->start_char_offset();
        if (at > start)
            return false;
        if (at == start) {
            for (unsigned long j = 0; j < wanted; ++j)
                if (!same_member(outer.member(k + j), inner.member(j)))
                    return false;
            return true;
        }
    }
    return false;
}

// The breadth-first walk of one language setting's sentences: next
// sentences up to `end`, alternatives always, each sentence once.
template <class Visit>
void walk_sentences_breadth_first(const sentence* first, const sentence* end, std::vector<bool>& visited,
                                  Visit visit) {
    if (first == nullptr || first == end)
        return;
    auto take = [&visited](const sentence* s) {
        const unsigned long n = static_cast<unsigned long>(s->number());
        // Sentence numbers index visited, so each must be below the analysis's sentence limit; a
        // larger one fails the check.
        VELNOR_CHECK(n < visited.size(), "term_grouping");
        if (visited[n])
            return false;
        visited[n] = true;
        return true;
    };
    std::deque<const sentence*> queue;
    if (take(first))
        queue.push_back(first);
    while (!queue.empty()) {
        const sentence* s = queue.front();
        queue.pop_front();
        visit(*s);
        if (s->next() && s->next() != end && take(s->next()))
            queue.push_back(s->next());
        if (s->alternative() && take(s->alternative()))
            queue.push_back(s->alternative());
    }
}

}  // namespace

// ---- group_info ----

unsigned long group_info::first_offset() const { return member(0).corresponding_term()->start_char_offset(); }

// The last offset is where the last member's term starts, not where it ends, so groups whose last
// terms start together count as one span.
unsigned long group_info::last_offset() const {
    return member(size() - 1).corresponding_term()->start_char_offset();
}

// Orders by first offset rising, then by last offset falling, so a wider group comes before the
// narrower ones starting with it; then by name. Two groups on one path with the same positions are
// equal; otherwise size, member tag names and member term names decide, so groups of different
// paths with the same members also compare equal. Example: [0,9] sorts before [0,4], which sorts
// before [2,3].
bool group_info_less::operator()(const group_info& a, const group_info& b) const {
    const unsigned long af = a.first_offset(), bf = b.first_offset();
    if (af != bf)
        return af < bf;
    const unsigned long al = a.last_offset(), bl = b.last_offset();
    if (al != bl)
        return al > bl;
    if (a.name != b.name)
        return a.name < b.name;
    if (a.path == b.path && a.stack_start == b.stack_start && a.stack_end == b.stack_end)
        return false;
    if (a.size() != b.size())
        return a.size() < b.size();
    for (unsigned long k = 0; k < a.size(); ++k)
        if (a.member(k).name() != b.member(k).name())
            return a.member(k).name() < b.member(k).name();
    for (unsigned long k = 0; k < a.size(); ++k) {
        const text& an = a.member(k).corresponding_term()->name();
        const text& bn = b.member(k).corresponding_term()->name();
        if (an != bn)
            return an < bn;
    }
    return false;
}

void keep_in_group_order(std::vector<group_info>& groups) {
    const group_info_less less;
    if (groups.size() <= 16) {
        // A sentence has a handful of groups: put in place one by one, equal
        // ones stay in the order found, and no buffer is taken.
        for (std::size_t i = 1; i < groups.size(); ++i) {
            const group_info g = groups[i];
            std::size_t j = i;
            for (; j > 0 && less(g, groups[j - 1]); --j)
                groups[j] = groups[j - 1];
            groups[j] = g;
        }
    } else {
        std::stable_sort(groups.begin(), groups.end(), less);
    }
    // After sorting, unique keeps the first of a run and drops every following group not ordered
    // after it, that is, each one equal to it, so a group found by several paths or outputs is
    // kept once.
    groups.erase(std::unique(groups.begin(), groups.end(),
                             [&less](const group_info& kept, const group_info& g) { return !less(kept, g); }),
                 groups.end());
}

// ---- transducer output ----

bool read_group_brackets(const text& output, const group_path& path, std::vector<group_info>& groups,
                         memory_allocator_interface& allocator) {
    // Reads one transducer output. A tag starting with '(' opens a group, one starting with ')'
    // closes the latest open group of that name, and any other tag is a path member counted by
    // position. Positions are half-open: a group opened after 2 members and closed after 5 has
    // stack_start 2 and stack_end 5 and covers members 2, 3 and 4.
    const character* c = output.characters();
    const unsigned long n = output.length();
    const std::size_t first_new = groups.size();
    std::uint64_t position = 0;
    unsigned long i = 0;
    for (;;) {
        while (i < n && c[i].code() != open_tag)
            ++i;
        if (i >= n)
            break;
        // The tag from this open bracket, taken as every stage takes tags.
        const text tag = extract_tag(text(c + i, n - i));
        // Resumes the search one character past the end of the extracted tag.
        i = static_cast<unsigned long>(tag.characters() - c) + tag.length() + 1;
        const bool opens = tag.length() > 0 && tag[0].code() == '(';
        const bool closes = tag.length() > 0 && tag[0].code() == ')';
        if (!opens && !closes) {
            // An output with more member tags than the path has cannot be placed on it. Its groups
            // are dropped and false leaves the output unused without failing.
            if (++position > path.members) {
                groups.resize(first_new);
                return false;
            }
            continue;
        }
        const text name(tag.characters() + 1, tag.length() - 1);
        if (opens) {
            groups.push_back(group_info{name, &path, position, position, false});
            continue;
        }
        std::size_t g = groups.size();
        // Closes the nearest still-open group of this name, so groups of one name nest; a close
        // with none open throws.
        while (g > first_new && (groups[g - 1].closed || groups[g - 1].name != name))
            --g;
        if (g == first_new)
            throw assertion_failure(allocator, "no corresponding group delimeter found");
        groups[g - 1].stack_end = position;
        groups[g - 1].closed = true;
    }
    std::size_t kept = first_new;
    for (std::size_t g = first_new; g < groups.size(); ++g) {
        // A group still open at the end throws rather than dropping the output.
        if (!groups[g].closed)
            throw internal_assertion_failure(
                "seen group open tag but not close tag: assertion failed (info.closed) in term_grouping");
        // A group closed where it opened has no member to place it by.
        if (groups[g].stack_end > groups[g].stack_start)
            groups[kept++] = groups[g];
    }
    groups.resize(kept);
    return true;
}

// ---- the stage ----

term_grouping_implementation::term_grouping_implementation(const resource_configuration_interface& configuration,
                                                           const document_analysis_interface& analysis,
                                                           const tagging_interface& tagging, const char* directory,
                                                           bool linear)
    : term_grouping_implementation(configuration, analysis, &tagging, nullptr, false, directory, linear) {}

term_grouping_implementation::term_grouping_implementation(const resource_configuration_interface& configuration,
                                                           const document_analysis_interface& analysis,
                                                           const term_grouping_interface& grouping, bool regroup,
                                                           const char* directory, bool linear)
    : term_grouping_implementation(configuration, analysis, nullptr, &grouping, regroup, directory, linear) {}

// Both public forms delegate here. A missing tagging or grouping input is replaced by an empty
// stage, so both references are always bound. Copied assignments are numbered upward from the
// tagging's assignment limit, or from zero when regrouping.
term_grouping_implementation::term_grouping_implementation(const resource_configuration_interface& configuration,
                                                           const document_analysis_interface& analysis,
                                                           const tagging_interface* tagging,
                                                           const term_grouping_interface* grouping, bool regroup,
                                                           const char* directory, bool linear)
    : s_platform(analysis.get_platform()),
      s_analysis(analysis),
      s_empty_tagging(s_platform),
      s_tagging(tagging ? *tagging : s_empty_tagging),
      s_empty_grouping(s_platform),
      s_grouping(grouping ? *grouping : s_empty_grouping),
      s_grouper_spec(configuration.grouper()),
      s_regroup(regroup),
      s_linear(linear),
      s_arena(s_platform.get_memory_allocator(), "term_grouping", 1024, 2.0f),
      s_platform_implementation(implementation_of(s_platform)),
      s_grouper(nullptr),
      s_transducer(false),
      s_table_size(0),
      s_live_max(0),
      s_sentence_first_group(analysis.sentence_number_limit(), nullptr, s_arena),
      s_group_count(0),
      s_assignment_count(tagging ? tagging->tag_assignment_number_limit() : 0),
      s_fsm_groups(s_scratch.get()),
      s_outputs(s_scratch.get()) {
    const char* language = first_language_of(s_analysis);
    const resource_spec_interface& spec = safely_get_simple_spec(s_grouper_spec, "grouper");
    fsm_lexicon_resource grouper(s_platform_implementation, spec, language, directory);
    s_grouper = &grouper.get();
    const fsmindex& index = s_grouper->index();
    // The grouper counts as a plain machine that reports group positions only when eps_code() and
    // nid_code() are both 1. Any other pair sends lookups through the transducer path.
    s_transducer = !(index.eps_code() == 1 && index.nid_code() == 1);
    const bool regrouping = grouping != nullptr;
    // There is one visited flag per sentence number, shared by all language settings, so a
    // sentence reached from two settings is grouped once and its slot written once.
    std::vector<bool> visited(s_analysis.sentence_number_limit(), false);
    for (language_setting_list::const_iterator l = s_analysis.first_language_setting();
         l != s_analysis.end_language_setting(); ++l) {
        walk_sentences_breadth_first(s_analysis.first_sentence(l), s_analysis.end_sentence(l), visited,
                                     [this, regrouping](const sentence& s) {
                                         // Without a grouping input, each sentence is grouped from
                                         // its tags. With one, grouping happens only when regroup
                                         // is set, so a regrouping stage with regroup false leaves
                                         // every sentence's first group null.
                                         if (!regrouping)
                                             group_tagged_sentence(s);
                                         else if (s_regroup)
                                             group_within_groups(s);
                                     });
    }
    // The holder gives the grouper back as the constructor ends, also when
    // it fails.
    s_grouper = nullptr;
}

term_grouping_implementation::~term_grouping_implementation() {}

// Returns null for a null sentence, for a sentence without groups and for one never visited; a
// number beyond the analysis's sentence limit throws.
const group* term_grouping_implementation::first_group(const sentence* s) const {
    if (s == nullptr)
        return nullptr;
    if (!(static_cast<unsigned long>(s->number()) < s_sentence_first_group.size()))
        throw internal_assertion_failure(
            "assertion failed (s->number() < s_sentence_first_group.size()) in term_grouping");
    return s_sentence_first_group[static_cast<unsigned long>(s->number())];
}

void term_grouping_implementation::group_tagged_sentence(const sentence& s) {
    // The path is the sentence's assignment chain up to its end. The loop leaves a at that end, or
    // null if the chain stops first, and a becomes the path's sentinel.
    s_path.clear();
    const tag_assignment* end = s_tagging.end_tag_assignment(&s);
    const tag_assignment* a = s_tagging.first_tag_assignment(&s);
    for (; a && a != end; a = a->next())
        s_path.push_back(a);
    extract_groups(a);
    s_sentence_first_group[static_cast<unsigned long>(s.number())] = build_result();
}

void term_grouping_implementation::group_within_groups(const sentence& s) {
    const group* end = s_grouping.end_group(&s);
    // Each top-level group of the other stage is one path, looked up on its own. The groups of all
    // of them collect in s_found and are ordered and built together, so groups of different paths
    // may end up nested.
    for (const group* g = s_grouping.first_group(&s); g && g != end; g = g->next()) {
        s_path.clear();
        for (const tag_assignment* a = g->first_tag_assignment(); a && a != g->end_tag_assignment(); a = a->next())
            s_path.push_back(a);
        extract_groups(g->end_tag_assignment());
    }
    s_sentence_first_group[static_cast<unsigned long>(s.number())] = build_result();
}

void term_grouping_implementation::extract_groups(const tag_assignment* end) {
    // A sentence without assignments adds no groups; build_result still runs and clears the
    // per-sentence state.
    if (s_path.empty())
        return;
    suballocator& scratch = s_scratch.get();
    const unsigned long members = s_path.size();
    const tag_assignment** elements =
        static_cast<const tag_assignment**>(scratch.allocate((members + 1) * sizeof(const tag_assignment*)));
    for (unsigned long k = 0; k < members; ++k)
        elements[k] = s_path[k];
    elements[members] = end;
    group_path* path = new (scratch.allocate(sizeof(group_path))) group_path{elements, members};

    // Sized once and written in place: a sentence has a few dozen tags.
    std::size_t total = 0;
    for (const tag_assignment* a : s_path)
        total += a->name().length() + 2;
    s_tags.resize(total);
    character* out = s_tags.data();
    for (const tag_assignment* a : s_path) {
        *out++ = character(open_tag);
        const character* name = a->name().characters();
        for (unsigned long k = 0, n = a->name().length(); k < n; ++k)
            *out++ = name[k];
        *out++ = character(close_tag);
    }
    if (s_transducer)
        extract_fst_groups(*path);
    else
        extract_fsm_groups(*path);
}

void term_grouping_implementation::extract_fsm_groups(const group_path& path) {
    s_fsm_groups.clear();
    // Records come with start and end member positions in the same half-open form as bracket
    // groups, and are marked closed at once.
    s_grouper->grouper_lookup(text(s_tags.data(), s_tags.size()), grouper_start_state, false, s_fsm_groups.end(),
                              s_scratch.get());
    for (sequence<group_struct>::const_iterator g = s_fsm_groups.begin(); g != s_fsm_groups.end(); ++g) {
        // A damaged machine must not name assignments the path lacks.
        if (g->start < g->end && g->end <= path.members)
            s_found.push_back(group_info{extract_tag(g->type), &path, g->start, g->end, true});
    }
    s_fsm_groups.clear();
}

void term_grouping_implementation::extract_fst_groups(const group_path& path) {
    s_outputs.clear();
    s_grouper->lookup(text(s_tags.data(), s_tags.size()), grouper_start_state, false, false, s_outputs.end(),
                      s_scratch.get());
    // Each output is one reading of the path. Groups from every fully read output are kept, and
    // duplicates between readings go when the sentence's groups are ordered.
    for (sequence<text>::const_iterator output = s_outputs.begin(); output != s_outputs.end(); ++output) {
        s_opened.clear();
        if (read_group_brackets(*output, path, s_opened, s_platform.get_memory_allocator()))
            for (const group_info& g : s_opened)
                s_found.push_back(g);
    }
    s_opened.clear();
    s_outputs.clear();
}

// Orders and merges the groups, builds them, and only then recycles scratch memory, because the
// group records point into paths held there.
group* term_grouping_implementation::build_result() {
    group* first = nullptr;
    if (!s_found.empty()) {
        keep_in_group_order(s_found);
        first = s_linear ? build_linear_group_tree() : build_group_tree();
    }
    finish_sentence();
    return first;
}

void term_grouping_implementation::finish_sentence() {
    // The table keeps its entries for reuse by the next sentence; s_table_size marks how many are
    // live.
    s_table_size = 0;
    s_max_groups.clear();
    s_live_max = 0;
    s_found.clear();
    s_scratch.recycle();
}

group* term_grouping_implementation::new_group(const text& name, const tag_assignment* first,
                                               const tag_assignment* end) {
    void* place = s_arena.allocate(sizeof(group));
    // Group numbers keep counting across all sentences of the stage, in the order the groups are
    // made.
    return new (place) group(stored_name(name), first, end, static_cast<int>(s_group_count++));
}

text term_grouping_implementation::stored_name(const text& name) {
    // Names are interned by a linear search over the distinct names so far. New ones are copied
    // into the arena so they outlive the scratch text they were read from; an empty name keeps a
    // null character pointer.
    for (const text& known : s_names)
        if (known == name)
            return known;
    character* copy = nullptr;
    if (name.length() > 0) {
        copy = static_cast<character*>(s_arena.allocate(name.length() * sizeof(character)));
        for (unsigned long k = 0; k < name.length(); ++k)
            copy[k] = name.characters()[k];
    }
    s_names.push_back(text(copy, name.length()));
    return s_names.back();
}

void term_grouping_implementation::create_max_group_tag_set(const group_info& info,
                                                            std::vector<const tag_assignment*>& tag_set) {
    // The tag set is the group's members followed by its end assignment, so it has stack_end -
    // stack_start + 1 entries and back() is the group's end.
    const tag_assignment* const* path = info.path->elements;
    const unsigned long start = static_cast<unsigned long>(info.stack_start);
    const unsigned long end = static_cast<unsigned long>(info.stack_end);
    // The last member whose next link is not the following element.
    unsigned long broken = end;
    // If some member's next link does not lead to the following path element, members up to that
    // one are copied, newly numbered and chained, so next links from the first reach the end.
    // Later members are used as they are. Example: members 3 to 6 with the break at 4 copy 3 and
    // 4, link copy 4 to path[5], and keep 5, 6 and the end at 7.
    for (unsigned long k = end; k-- > start;)
        if (path[k]->next() != path[k + 1]) {
            broken = k;
            break;
        }
    tag_set.clear();
    unsigned long k = start;
    if (broken != end) {
        tag_assignment* previous = nullptr;
        for (; k <= broken; ++k) {
            void* place = s_arena.allocate(sizeof(tag_assignment));
            tag_assignment* copy = new (place)
                tag_assignment(path[k]->name(), path[k]->corresponding_term(), static_cast<int>(s_assignment_count++));
            if (previous)
                previous->set_next(copy);
            previous = copy;
            tag_set.push_back(copy);
        }
        previous->set_next(path[broken + 1]);
    }
    for (; k <= end; ++k)
        tag_set.push_back(path[k]);
}

group* term_grouping_implementation::build_linear_group_tree() {
    group* first = nullptr;
    group* last = nullptr;
    // Linear mode makes each found group a top-level group in sorted order, without nesting, so
    // overlapping groups stay side by side.
    for (auto g = s_found.begin(); g != s_found.end(); ++g) {
        create_max_group_tag_set(*g, s_tag_set);
        group* made = new_group(g->name, s_tag_set.front(), s_tag_set.back());
        if (last)
            last->set_next(made);
        else
            first = made;
        last = made;
    }
    return first;
}

void term_grouping_implementation::build_group_table() {
    for (auto g = s_found.begin(); g != s_found.end(); ++g) {
        // Slots left from earlier sentences are reused, and a new slot is added only past them.
        if (s_table_size == s_group_table.size())
            s_group_table.emplace_back();
        const std::uint32_t index = s_table_size++;
        table_entry& entry = s_group_table[index];
        entry.info = *g;
        entry.cover.clear();
        entry.visited = false;

        // Groups come by first offset, and so do the maximal groups: those
        // ending before this group starts can hold no later group either,
        // and none from the first one starting after it can hold this one.
        const unsigned long start = g->first_offset();
        while (s_live_max < s_max_groups.size() &&
               s_group_table[s_max_groups[s_live_max]].info.last_offset() < start)
            ++s_live_max;
        auto can_hold = [&](std::size_t k) {
            return k < s_max_groups.size() && s_group_table[s_max_groups[k]].info.first_offset() <= start;
        };
        // Only maximal groups from j on that start no later than this group are tried. The group
        // is placed under each of them that holds it by offsets and by members, so it can sit
        // under two overlapping maximal groups.
        std::size_t j = s_live_max;
        while (can_hold(j) && !offset_is_contained(s_group_table[s_max_groups[j]].info, *g))
            ++j;
        bool placed = false;
        if (can_hold(j)) {
            // Entries from the first candidate on are marked unvisited once for all candidates, so
            // an entry reachable from two of them still takes the group only once.
            for (std::uint32_t t = s_max_groups[j]; t < s_table_size; ++t)
                s_group_table[t].visited = false;
            for (std::size_t k = j; can_hold(k); ++k) {
                const group_info& outer = s_group_table[s_max_groups[k]].info;
                if (offset_is_contained(outer, *g) && tag_set_is_contained(outer, *g)) {
                    locate_subgroup(s_max_groups[k], index);
                    placed = true;
                }
            }
        }
        // A group that no maximal group holds becomes maximal itself. Example: [0,9] becomes
        // maximal and [2,5] is placed inside it. [12,14] starts after 9, so [0,9] is skipped for
        // good and [12,14] becomes maximal.
        if (!placed)
            s_max_groups.push_back(index);
    }
}

// Down every unvisited entry whose span holds the group; the group joins
// the cover of each entry reached where no entry of the cover holds it.
// Own stack: nesting as deep as a sentence is long stays off the call
// stack.
void term_grouping_implementation::locate_subgroup(std::uint32_t entry, std::uint32_t subgroup) {
    const group_info& inner = s_group_table[subgroup].info;
    s_work.clear();
    s_work.push_back(entry);
    while (!s_work.empty()) {
        table_entry& e = s_group_table[s_work.back()];
        s_work.pop_back();
        if (e.visited)
            continue;
        e.visited = true;
        bool inside = false;
        for (std::uint32_t c : e.cover) {
            // Below the maximal group only offsets are checked. Every cover entry holding the
            // group is walked, so one group can join the covers of several entries and is then
            // built under each.
            if (offset_is_contained(s_group_table[c].info, inner)) {
                inside = true;
                if (!s_group_table[c].visited)
                    s_work.push_back(c);
            }
        }
        if (!inside)
            e.cover.push_back(subgroup);
    }
}

group* term_grouping_implementation::build_group_tree() {
    build_group_table();
    group* first = nullptr;
    group* last = nullptr;
    // Maximal groups come out in the order found. Each leaves its tag set in s_tag_set, which
    // build_subtree reads for sub-groups on the same path.
    for (std::uint32_t m : s_max_groups) {
        const group_info& info = s_group_table[m].info;
        create_max_group_tag_set(info, s_tag_set);
        group* made = new_group(info.name, s_tag_set.front(), s_tag_set.back());
        if (last)
            last->set_next(made);
        else
            first = made;
        last = made;
        build_subtree(*made, m, m);
    }
    return first;
}

// The groups under `entry`, in the order a recursive walk would make them
// (each group's own sub-groups before its next sibling). Their assignments
// come from the maximal group's chain, s_tag_set.
void term_grouping_implementation::build_subtree(group& parent, std::uint32_t entry, std::uint32_t top) {
    const group_info& maximal = s_group_table[top].info;
    // Positions of same-path sub-groups are taken relative to the maximal group's start. Example:
    // maximal members 3 to 6 give a five-entry tag set, and a sub-group with stack_start 4 and
    // stack_end 6 takes entries 1 and 3. A start before 3 wraps the unsigned difference round and
    // fails the check.
    const std::uint64_t rel_offset = maximal.stack_start;
    s_frames.clear();
    s_frames.push_back(subtree_frame{entry, 0, &parent, nullptr});
    while (!s_frames.empty()) {
        // The frame is read again through back() on each turn, because pushing a frame can move
        // the stored frames.
        subtree_frame& f = s_frames.back();
        const table_entry& e = s_group_table[f.entry];
        if (f.next_cover == e.cover.size()) {
            s_frames.pop_back();
            continue;
        }
        const std::uint32_t c = e.cover[f.next_cover++];
        const group_info& info = s_group_table[c].info;
        group* made;
        if (info.path == maximal.path) {
            if (!(info.stack_start - rel_offset < s_tag_set.size()))
                throw internal_assertion_failure(
                    "assertion failed (ent->info.stack_start - rel_offset < tag_set.size()) in term_grouping");
            if (!(info.stack_end - rel_offset < s_tag_set.size()))
                throw internal_assertion_failure(
                    "assertion failed (ent->info.stack_end - rel_offset < tag_set.size()) in term_grouping");
            made = new_group(info.name, s_tag_set[info.stack_start - rel_offset],
                             s_tag_set[info.stack_end - rel_offset]);
        } else {
            // A group of another path (regrouping inside overlapping
            // groups): its positions say nothing about the maximal group's
            // chain, so it takes its own members.
            create_max_group_tag_set(info, s_own_set);
            made = new_group(info.name, s_own_set.front(), s_own_set.back());
        }
        // The first child hangs from the parent by its sub-group link, and later ones hang from
        // the previous child by next.
        if (f.last_child)
            f.last_child->set_next(made);
        else
            f.parent->set_subgroup(made);
        f.last_child = made;
        s_frames.push_back(subtree_frame{c, 0, made, nullptr});  // f is not used past this point
    }
}

}  // namespace velnor

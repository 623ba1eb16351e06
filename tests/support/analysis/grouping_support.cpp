/*
 * Builds FSM description texts for grouping tests, installs compiled images into stage resources,
 * renders group chains as compact strings, and supplies a hand-driven upstream grouping stage.
 * acceptor_grouper and transducer_grouper turn patterns or output tag sequences into text for
 * lexicon_test::write_fsm_image. put_fsm_for compiles such text and stores it under another
 * configuration's name. grouping_double places groups and assignments in its own arena and links
 * each sentence's groups in the order add is called.
 */
#include "tests/support/analysis/grouping_support.h"

#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/lexicon/fsm_image_writer.h"

#include <map>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>

namespace velnor_test {

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

void add_once(std::vector<std::string>& names, std::set<std::string>& seen, const std::string& name) {
    if (seen.insert(name).second)
        names.push_back(name);
}

// "<A><(B><+C>" as its tag names: A, (B, +C.
std::vector<std::string> tags_of(const std::string& output) {
    std::vector<std::string> tags;
    std::size_t i = 0;
    // Each piece must start at '<' and have a closing '>', or the whole output is rejected. An
    // empty output yields no tags.
    while (i < output.size()) {
        std::size_t close = output.find('>', i);
        if (output[i] != '<' || close == std::string::npos)
            throw std::invalid_argument("not a tag sequence: " + output);
        tags.push_back(output.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    return tags;
}

}  // namespace

// Every word except "=>" and words starting with '*' or '{' becomes a tag, the group type
// included, in first-seen order. For {"Dt Jj Nn => NP", "Jj Nn => AP"} the tag line is "tag Dt Jj
// Nn NP AP OTHERSYMBOL".
std::string acceptor_grouper(const std::vector<std::string>& patterns) {
    std::vector<std::string> tags;
    std::set<std::string> seen;
    for (const std::string& p : patterns)
        for (const std::string& w : words_of(p))
            if (w != "=>" && w[0] != '*' && w[0] != '{')
                add_once(tags, seen, w);
    std::string d =
        "set LIMIT 64\nset ESC 64\nset TABLE 68\n"
        "special *TAGSEP*=36 *TYPE*=40 *LEFT*=44 *RIGHT*=48 *LEFT-NOT*=52 *RIGHT-NOT*=56 *END*=60\ntag";
    for (const std::string& t : tags)
        d += " " + t;
    d += " OTHERSYMBOL\nmachine analyzer\n";
    for (const std::string& p : patterns)
        d += "group " + p + "\n";
    return d;
}

// Bracket tags and '+' tags are output-only, written as "0:name". For "<(NP><Dt><Nn><)NP>" the
// path is "path *TAGSEP* 0:(NP Dt Nn 0:)NP EOS:0". "(NP" and ")NP" become tags of their own; "+Vb"
// becomes Vb.
std::string transducer_grouper(const std::vector<std::string>& outputs) {
    std::vector<std::string> tags;
    std::set<std::string> seen;
    std::string paths;
    for (const std::string& output : outputs) {
        paths += "path *TAGSEP*";
        for (const std::string& t : tags_of(output)) {
            const bool written_only = t[0] == '(' || t[0] == ')' || t[0] == '+';
            const std::string name = t[0] == '+' ? t.substr(1) : t;
            add_once(tags, seen, name);
            paths += written_only ? " 0:" + name : " " + name;
        }
        paths += " EOS:0\n";
    }
    std::string d = "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\nspecial EOS *TAGSEP*\ntag";
    for (const std::string& t : tags)
        d += " " + t;
    return d + "\nmachine analyzer\n" + paths;
}

// The image goes under the name memory_accessor gives the operation's spec in that configuration.
// The implementation's caches are then reset, so a later lookup is not answered from a cache
// filled before the put.
void put_fsm_for(stage_resources& resources, const test_configuration& configuration, const std::string& operation,
                 const std::string& description, const char* language) {
    resources.accessor().put(memory_accessor::name_of(configuration.spec_of(operation), language, nullptr),
                             lexicon_test::write_fsm_image(description).data());
    resources.implementation().reset_all_cache();
}

std::string group_forest(const velnor::group* first, const velnor::tag_assignment* tags, bool numbers) {
    std::map<const velnor::term*, std::size_t> position;
    std::size_t count = 0;
    for (const velnor::tag_assignment* a = tags; a; a = a->next())
        position.emplace(a->corresponding_term(), count++);
    auto at = [&](const velnor::tag_assignment* a) {
        if (a == nullptr)
            return std::to_string(count);
        auto p = position.find(a->corresponding_term());
        return p == position.end() ? std::string("?") : std::to_string(p->second);
    };
    std::string out;
    for (const velnor::group* g = first; g; g = g->next()) {
        if (!out.empty())
            out += ' ';
        out += readable(g->name()) + "[" + at(g->first_tag_assignment()) + "," + at(g->end_tag_assignment()) + ")";
        if (numbers)
            out += "#" + std::to_string(g->number());
        const velnor::tag_assignment* a = g->first_tag_assignment();
        // The walk is capped at count + 1 steps, so a cycle cannot loop forever. A chain that
        // misses its end, or starts from a null first, is marked '!'. Positions are keyed by term,
        // so assignments made by the double still find their place.
        for (std::size_t steps = 0; a && a != g->end_tag_assignment() && steps <= count; ++steps)
            a = a->next();
        if (a != g->end_tag_assignment())
            out += '!';
        if (g->subgroup())
            out += "{" + group_forest(g->subgroup(), tags, numbers) + "}";
    }
    return out;
}

grouping_double::grouping_double(velnor::platform_interface& platform)
    : s_platform(platform), s_arena(1024, 2.0f) {}

grouping_double::~grouping_double() {}

// The group and its name are placed in the arena and never destroyed one by one. Its number comes
// from a counter shared by all sentences. The previous tail of this sentence's chain gets a next
// link to the new group.
velnor::group* grouping_double::add(const velnor::sentence& s, const std::string& name,
                                    const velnor::tag_assignment* first, const velnor::tag_assignment* end) {
    void* place = s_arena.allocate(sizeof(velnor::group));
    velnor::group* g =
        new (place) velnor::group(arena_text(s_arena, name), first, end, static_cast<int>(s_next_number++));
    std::vector<velnor::group*>& chain = s_groups[s.number()];
    if (!chain.empty())
        chain.back()->set_next(g);
    chain.push_back(g);
    return g;
}

velnor::tag_assignment* grouping_double::assignment(const std::string& tag, const velnor::term* t) {
    void* place = s_arena.allocate(sizeof(velnor::tag_assignment));
    return new (place) velnor::tag_assignment(arena_text(s_arena, tag), t, s_next_assignment++);
}

// A sentence with no added group has no chain and gets null; any chain that exists holds at least
// one group.
const velnor::group* grouping_double::first_group(const velnor::sentence* s) const {
    auto i = s_groups.find(s->number());
    return i == s_groups.end() ? nullptr : i->second.front();
}

}  // namespace velnor_test

// Term grouping: groups from acceptor and transducer groupers, their order
// and duplicates, the tree and linear results, regrouping inside upstream
// groups, member chains where a path breaks, transducer output that cannot
// be placed, the failures and the grouper's return to the pool.
#include "kit/analysis/term_grouping.h"
#include "kit/analysis/term_grouping_implementation.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/analysis/grouping_support.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using lexicon_test::message_of;
using strings = std::vector<std::string>;

const std::map<std::string, std::vector<std::string>> dog_tags = {
    {"the", {"Dt"}}, {"big", {"Jj"}}, {"dog", {"Nn"}}, {"barked", {"Vb"}}};

const char* const nested_np = "<(NP><Dt><(NP><Jj><Nn><)NP><)NP><Vb>";

struct Grouping : ::testing::Test {
    stage_resources r;
    std::unique_ptr<segmentation_double> terms;
    std::unique_ptr<document_analysis_double> analysis;
    std::unique_ptr<tagging_double> tags;

    // One sentence per text, the words tagged from the map (else "Nn").
    void tag(const std::vector<std::string>& sentences,
             const std::map<std::string, std::vector<std::string>>& tags_by_word = dog_tags) {
        tags.reset();
        analysis.reset();
        std::string all;
        std::vector<document_analysis_double::sentence_rows> ranges;
        std::size_t words = 0;
        for (const std::string& s : sentences) {
            const std::size_t n = rows_of(s).size();
            ranges.push_back({words, words + n});
            words += n;
            all += (all.empty() ? "" : " ") + s;
        }
        terms.reset(new segmentation_double(r.platform(), rows_of(all)));
        analysis.reset(new document_analysis_double(r.platform(), *terms, ranges));
        tags.reset(new tagging_double(r.platform(), *analysis, tags_by_word));
    }
    const velnor::sentence* sentence(std::size_t i = 0) const { return analysis->sentence_at(i); }
    std::string forest(const velnor::term_grouping_interface& g, std::size_t i = 0, bool numbers = false) const {
        return group_forest(g.first_group(sentence(i)), tags->first_tag_assignment(sentence(i)), numbers);
    }
    std::unique_ptr<velnor::term_grouping> grouping(bool linear = false) {
        return std::unique_ptr<velnor::term_grouping>(
            new velnor::term_grouping(r.configuration(), *analysis, *tags, nullptr, linear));
    }
};

// Every number of the groups reachable from each sentence's first group.
void collect_numbers(const velnor::group* g, std::multiset<int>& numbers) {
    for (; g; g = g->next()) {
        numbers.insert(g->number());
        collect_numbers(g->subgroup(), numbers);
    }
}

TEST_F(Grouping, NestedGroupsAsTreeAndAsList) {
    r.put_fsm("grouper", transducer_grouper({nested_np}));
    tag({"the big dog barked"});
    auto tree = grouping();
    EXPECT_EQ(forest(*tree, 0, true), "NP[0,3)#0{NP[1,3)#1}");
    EXPECT_EQ(tree->group_number_limit(), 2u);
    EXPECT_EQ(tree->end_group(sentence()), nullptr);
    EXPECT_EQ(&tree->get_platform(), &r.platform());
    // The groups point at the tagging stage's own assignments.
    const velnor::tag_assignment* the = tags->first_tag_assignment(sentence());
    EXPECT_EQ(tree->first_group(sentence())->first_tag_assignment(), the);
    EXPECT_EQ(tree->first_group(sentence())->end_tag_assignment(), the->next()->next()->next());

    auto list = grouping(true);
    EXPECT_EQ(forest(*list, 0, true), "NP[0,3)#0 NP[1,3)#1");

    // Later groups go into later maximal groups.
    const std::string twice = std::string(nested_np) + nested_np;
    r.put_fsm("grouper", transducer_grouper({twice}));
    tag({"the big dog barked the big dog barked"});
    EXPECT_EQ(forest(*grouping()), "NP[0,3){NP[1,3)} NP[4,7){NP[5,7)}");
}

TEST_F(Grouping, AnAcceptorFindingTheSameGroupsGivesTheSameResult) {
    // Acceptors emit no group of a type inside another of that type, so
    // the inner group has a name of its own here.
    tag({"the big dog barked"});
    r.put_fsm("grouper", acceptor_grouper({"Dt Jj Nn => NP", "Jj Nn => AP"}));
    const std::string from_acceptor = forest(*grouping()), list_from_acceptor = forest(*grouping(true));
    r.put_fsm("grouper", transducer_grouper({"<(NP><Dt><(AP><Jj><Nn><)AP><)NP><Vb>"}));
    EXPECT_EQ(from_acceptor, "NP[0,3){AP[1,3)}");
    EXPECT_EQ(forest(*grouping()), from_acceptor);
    EXPECT_EQ(list_from_acceptor, "NP[0,3) AP[1,3)");
    EXPECT_EQ(forest(*grouping(true)), list_from_acceptor);
}

TEST_F(Grouping, OneSpanAndNameFoundTwiceIsKeptOnce) {
    r.put_fsm("grouper", transducer_grouper({"<(NP><Dt><Jj><Nn><)NP><Vb>", "<(NP><Dt><(AP><Jj><)AP><Nn><)NP><Vb>"}));
    tag({"the big dog barked"});
    auto stage = grouping();
    EXPECT_EQ(forest(*stage), "NP[0,3){AP[1,2)}");
    EXPECT_EQ(stage->group_number_limit(), 2u);
}

TEST_F(Grouping, AGroupInsideTwoOverlappingGroupsIsPlacedInBoth) {
    r.put_fsm("grouper", transducer_grouper({"<(X><Nn><Nn><(Y><(Z><Nn><)Z><)X><Nn><Nn><)Y>"}));
    tag({"a b c d e"});
    auto tree = grouping();
    EXPECT_EQ(forest(*tree, 0, true), "X[0,3)#0{Z[2,3)#1} Y[2,5)#2{Z[2,3)#3}");
    const velnor::group* x = tree->first_group(sentence());
    EXPECT_NE(x->subgroup(), x->next()->subgroup());
    EXPECT_EQ(x->subgroup()->first_tag_assignment(), x->next()->subgroup()->first_tag_assignment());
    EXPECT_EQ(forest(*grouping(true)), "X[0,3) Y[2,5) Z[2,3)");
}

TEST_F(Grouping, EmptySentencesAndTheSentenceEnd) {
    r.put_fsm("grouper", acceptor_grouper({"Dt Jj Nn => NP"}));
    tag({"the big dog", "", "dog the big dog"});
    auto stage = grouping();
    // A group over the last assignment ends in null, like the tag chain.
    EXPECT_EQ(forest(*stage, 0), "NP[0,3)");
    EXPECT_EQ(stage->first_group(sentence(0))->end_tag_assignment(), nullptr);
    EXPECT_EQ(stage->first_group(sentence(1)), nullptr);
    EXPECT_EQ(forest(*stage, 2, true), "NP[1,4)#1");
    EXPECT_EQ(stage->first_group(nullptr), nullptr);
    const velnor::sentence stray(nullptr, nullptr, false, false, 3);
    EXPECT_EQ(message_of([&] { stage->first_group(&stray); }),
              "assertion failed (s->number() < s_sentence_first_group.size()) in term_grouping");
}

TEST_F(Grouping, TransducerOutputThatCannotBePlacedGivesNoGroups) {
    // Over "Dt Nn": one output writes a tag more than it read, one closes a
    // group where it opened it; only the third output's group is kept.
    r.put_fsm("grouper", transducer_grouper({"<(NP><Dt><Nn><+Vb><)NP>", "<(NP><)NP><Dt><Nn>", "<Dt><(AP><Nn><)AP>"}));
    tag({"the dog"});
    auto stage = grouping();
    EXPECT_EQ(forest(*stage), "AP[1,2)");
    EXPECT_EQ(stage->group_number_limit(), 1u);
}

TEST_F(Grouping, LongSentencesAreGrouped) {
    r.put_fsm("grouper", acceptor_grouper({"Nn Nn => NP"}));
    std::string words;
    for (int i = 0; i < 1500; ++i)
        words += (i ? " w" : "w") + std::to_string(i);
    tag({words});
    auto stage = grouping();
    EXPECT_EQ(stage->group_number_limit(), 750u);
    const velnor::group* g = stage->first_group(sentence());
    for (int i = 0; i < 749; ++i)
        g = g->next();
    EXPECT_EQ(g->next(), nullptr);
    EXPECT_EQ(g->end_tag_assignment(), nullptr);
    EXPECT_EQ(g->first_tag_assignment()->corresponding_term()->name(), terms->row(1498)->name());
}

TEST_F(Grouping, EachSentenceOnceBreadthFirst) {
    r.put_fsm("grouper", acceptor_grouper({"Dt Jj Nn => NP", "Vb => VP"}));
    tag({"the big dog", "barked", "barked", "the big dog"});
    // The last sentence is also the first one's alternative: it comes
    // right after the first one's next sentence, and only once.
    analysis->sentence_at(0)->set_alternative(analysis->sentence_at(3));
    auto stage = grouping();
    EXPECT_EQ(forest(*stage, 0, true), "NP[0,3)#0");
    EXPECT_EQ(forest(*stage, 1, true), "VP[0,1)#1");
    EXPECT_EQ(forest(*stage, 3, true), "NP[0,3)#2");
    EXPECT_EQ(forest(*stage, 2, true), "VP[0,1)#3");
    EXPECT_EQ(stage->group_number_limit(), 4u);
}

// The second stage looks inside the first one's groups with the grouper of
// another configuration, as sub-groups are found.
struct Regrouping : Grouping {
    test_configuration sub{"sub"};

    std::unique_ptr<velnor::term_grouping> regroup(const velnor::term_grouping_interface& upstream, bool on = true) {
        return std::unique_ptr<velnor::term_grouping>(
            new velnor::term_grouping(sub, *analysis, upstream, on, nullptr, false));
    }
};

TEST_F(Regrouping, InsideTheFirstStagesGroups) {
    r.put_fsm("grouper", acceptor_grouper({"Dt Jj Nn => NP", "Vb => VP"}));
    put_fsm_for(r, sub, "grouper", acceptor_grouper({"Jj Nn => AP", "Dt => DP", "Vb => V"}));
    tag({"the big dog barked", "barked", "the big dog barked the big dog"});
    auto first = grouping();
    auto second = regroup(*first);
    EXPECT_EQ(forest(*second, 0), "DP[0,1) AP[1,3) V[3,4)");
    EXPECT_EQ(forest(*second, 1), "V[0,1)");
    EXPECT_EQ(forest(*second, 2), "DP[0,1) AP[1,3) V[3,4) DP[4,5) AP[5,7)");
    std::multiset<int> numbers;
    for (std::size_t i = 0; i < 3; ++i)
        collect_numbers(second->first_group(sentence(i)), numbers);
    ASSERT_EQ(numbers.size(), second->group_number_limit());
    int expected = 0;
    for (int n : numbers)
        EXPECT_EQ(n, expected++);

    auto off = regroup(*first, false);
    EXPECT_EQ(off->group_number_limit(), 0u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(off->first_group(sentence(i)), nullptr);
}

TEST_F(Regrouping, InsideOverlappingGroups) {
    // X holds a b c, Y holds c d e. Inside them, A is found on X's
    // members; B only on Y's (it needs a verb after it), yet it lies inside
    // A and goes there with its own members; C is found on both and kept
    // once.
    r.put_fsm("grouper", transducer_grouper({"<(X><Dt><Jj><(Y><Nn><)X><Vb><Rb><)Y>"}));
    put_fsm_for(r, sub, "grouper", acceptor_grouper({"Dt Jj Nn => A", "Nn => B *RIGHT* Vb", "Nn => C"}));
    tag({"a b c d e"}, {{"a", {"Dt"}}, {"b", {"Jj"}}, {"c", {"Nn"}}, {"d", {"Vb"}}, {"e", {"Rb"}}});
    auto first = grouping();
    ASSERT_EQ(forest(*first), "X[0,3) Y[2,5)");
    auto second = regroup(*first);
    EXPECT_EQ(forest(*second, 0, true), "A[0,3)#0{B[2,3)#1 C[2,3)#2}");
    EXPECT_EQ(second->group_number_limit(), 3u);
}

TEST_F(Regrouping, MembersAreCopiedWherePathsBreak) {
    // In the first sentence the upstream group's members are assignments of
    // its own whose chain ends before the group's end (the tagging stage's
    // "dog"): the path breaks there, and the members are copied, numbered
    // from 0, the last copy leading on to the end. In the second the group
    // is over the tagging stage's chain, which holds.
    put_fsm_for(r, sub, "grouper", acceptor_grouper({"Dt Jj => P"}));
    tag({"the big dog", "the big dog"});
    grouping_double upstream(r.platform());
    const velnor::tag_assignment* dog = tags->first_tag_assignment(sentence(0))->next()->next();
    velnor::tag_assignment* the = upstream.assignment("Dt", terms->row(0));
    the->set_next(upstream.assignment("Jj", terms->row(1)));
    upstream.add(*sentence(0), "NP", the, dog);
    const velnor::tag_assignment* tagged = tags->first_tag_assignment(sentence(1));
    upstream.add(*sentence(1), "NP", tagged, nullptr);

    auto second = regroup(upstream);
    EXPECT_EQ(forest(*second, 0, true), "P[0,2)#0");
    EXPECT_EQ(forest(*second, 1, true), "P[0,2)#1");
    const velnor::tag_assignment* copy = second->first_group(sentence(0))->first_tag_assignment();
    EXPECT_EQ(copy->number(), 0);
    EXPECT_EQ(readable(copy->name()), "Dt");
    EXPECT_EQ(copy->corresponding_term(), terms->row(0));
    EXPECT_EQ(copy->next()->number(), 1);
    EXPECT_EQ(copy->next()->next(), dog);
    EXPECT_EQ(second->first_group(sentence(1))->first_tag_assignment(), tagged);
    EXPECT_EQ(second->first_group(sentence(1))->end_tag_assignment(), tagged->next()->next());
}

// ---- failures ----

TEST_F(Grouping, GrouperSpecMustBeOneSimpleResource) {
    tag({"the big dog"});
    const velnor::file_spec other("test", "other");
    r.configuration().redirect("grouper", velnor::lexicon_spec(velnor::lexicon_spec::priority_union,
                                                               r.configuration().spec_of("abbrev"), other));
    try {
        grouping();
        ADD_FAILURE() << "no failure";
    } catch (const velnor::failure& e) {
        EXPECT_EQ(e.error_number(), velnor::ASSERTION_ERROR);
        EXPECT_STREQ(e.what(),
                     "the resource_spec_interface::grouper() method must return a simple spec for an FSM, that is, "
                     "it must return a lexicon spec containing only a simple resource spec.  No combinations, or "
                     "use of client dictionaries is allowed for the grouper FSM.  Check your "
                     "resource_spec_interface::grouper() method to make sure it is returning a simple spec.");
    }
    r.configuration().redirect("grouper", velnor::lexicon_spec(velnor::empty_resource_spec()));
    EXPECT_NE(message_of([&] { grouping(); }).find("(s_spec != 0)"), std::string::npos);
}

TEST_F(Grouping, TransducerOutputFailures) {
    struct failure_case {
        const char* output;
        const char* message;
        bool whole;  // the whole message, else its beginning
    };
    const failure_case cases[] = {
        {"<(NP><Dt><)NP><Nn><)NP>", "no corresponding group delimeter found", true},
        {"<(NP><Dt><(NP><Nn><)NP>", "seen group open tag but not close tag: ", false},
        {"<Dt><)AP><Nn>", "no corresponding group delimeter found", true},
    };
    tag({"the dog"});
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.output);
        r.put_fsm("grouper", transducer_grouper({c.output}));
        const std::string message = message_of([&] { grouping(); });
        if (c.whole)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message);
    }
}

TEST_F(Grouping, SubGroupBeforeItsMaximalGroupsChain) {
    // Two terms that start at one offset: by offsets I (the first) lies
    // inside O (the second and third), but O's chain has no place for it.
    terms.reset(new segmentation_double(r.platform(), {{"a", 0, 0, 2}, {"b", 0, 1, 2}, {"c", 2, 3, 2}}));
    analysis.reset(new document_analysis_double(r.platform(), *terms, {{0, 3}}));
    tags.reset(new tagging_double(r.platform(), *analysis, {}));
    r.put_fsm("grouper", transducer_grouper({"<(I><Nn><)I><(O><Nn><Nn><)O>"}));
    EXPECT_EQ(message_of([&] { grouping(); }),
              "assertion failed (ent->info.stack_start - rel_offset < tag_set.size()) in term_grouping");
    EXPECT_EQ(forest(*grouping(true)), "O[1,3) I[0,1)");
}

TEST_F(Grouping, TheGrouperGoesBackBeforeTheConstructorReturns) {
    // The second output closes NP twice over a lone noun.
    r.put_fsm("grouper", transducer_grouper({nested_np, "<(NP><Nn><)NP><)NP>"}));
    velnor::platform_implementation& p = r.implementation();
    const velnor::resource_spec_interface& spec = r.configuration().spec_of("grouper");
    auto take = [&] {
        velnor::fsm_lexicon* grouper = &p.get_fsm_lexicon(spec, "english", nullptr);
        p.release_fsm_lexicon(*grouper, spec, "english", nullptr);
        return grouper;
    };
    velnor::fsm_lexicon* pooled = take();
    tag({"the big dog barked"});
    grouping();
    EXPECT_EQ(take(), pooled);
    tag({"dog"});
    EXPECT_EQ(message_of([&] { grouping(); }), "no corresponding group delimeter found");
    EXPECT_EQ(take(), pooled);
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

TEST_F(Grouping, FactoriesAndHandles) {
    r.put_fsm("grouper", transducer_grouper({nested_np}));
    tag({"the big dog barked"});
    velnor::term_grouping_interface* first = velnor::make_term_grouping(r.configuration(), *analysis, *tags, nullptr,
                                                                        true);
    velnor::term_grouping_interface* second =
        velnor::make_term_grouping(r.configuration(), *analysis, *first, true, nullptr, false);
    EXPECT_EQ(forest(*first), "NP[0,3) NP[1,3)");
    // The grouper knows whole sentences only: nothing inside the groups.
    EXPECT_EQ(forest(*second), "");
    EXPECT_EQ(second->group_number_limit(), 0u);
    EXPECT_EQ(&second->get_platform(), &r.platform());
    velnor::delete_term_grouping(second);
    velnor::delete_term_grouping(first);
    velnor::delete_term_grouping(nullptr);
}

// ---- transducer output, read alone ----

// The groups of a sentence are put in order at its end: the result must be
// what inserting them one by one into a set gives, the first of equal
// groups kept (told apart by their path), for a few and for many groups.
TEST_F(Grouping, GroupsInOrderAsASetKeepsThem) {
    tag({"a b c d e f g h"});
    std::vector<const velnor::tag_assignment*> members;
    for (const velnor::tag_assignment* a = tags->first_tag_assignment(sentence()); a; a = a->next())
        members.push_back(a);
    ASSERT_EQ(members.size(), 8u);
    members.push_back(nullptr);
    const velnor::group_path paths[2] = {{members.data(), 8}, {members.data(), 8}};
    const std::u32string names[3] = {U"NP", U"AP", U"B"};
    struct found {
        int name, path, start, end;
    };
    std::vector<std::vector<found>> cases = {
        {},
        {{0, 0, 2, 4}},
        {{0, 0, 0, 2}, {0, 0, 0, 2}, {1, 0, 0, 2}},              // the same group twice
        {{0, 0, 3, 5}, {0, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 1, 2}},  // by start, then the longer
        {{2, 0, 1, 3}, {1, 0, 1, 3}, {0, 0, 1, 3}},              // one span, by name
        {{0, 1, 0, 2}, {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 0, 2}},  // equal on two paths: the first stays
    };
    // Many groups, with repeats on both paths.
    std::vector<found> many;
    for (int k = 0; k < 60; ++k) {
        const int start = (k * 5) % 7;
        many.push_back({k % 3, (k / 3) % 2, start, start + 1 + (k * 3) % (8 - start)});
    }
    cases.push_back(many);
    cases.push_back(std::vector<found>(many.begin(), many.begin() + 16));
    cases.push_back(std::vector<found>(many.begin(), many.begin() + 17));
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        std::vector<velnor::group_info> groups;
        for (const found& f : cases[c]) {
            const velnor::text name(reinterpret_cast<const velnor::character*>(names[f.name].data()),
                                    names[f.name].size());
            groups.push_back(velnor::group_info{name, &paths[f.path], std::uint64_t(f.start), std::uint64_t(f.end),
                                                true});
        }
        std::set<velnor::group_info, velnor::group_info_less> inserted(groups.begin(), groups.end());
        velnor::keep_in_group_order(groups);
        ASSERT_EQ(groups.size(), inserted.size());
        std::size_t k = 0;
        for (const velnor::group_info& g : inserted) {
            EXPECT_EQ(readable(groups[k].name), readable(g.name)) << k;
            EXPECT_EQ(groups[k].path, g.path) << k;
            EXPECT_EQ(groups[k].stack_start, g.stack_start) << k;
            EXPECT_EQ(groups[k].stack_end, g.stack_end) << k;
            ++k;
        }
    }
}

// '[' and ']' stand for the tag brackets, so that outputs no grouper
// writes can be read too.
std::vector<velnor::character> output_of(const std::string& s) {
    std::vector<velnor::character> out;
    for (char c : s)
        out.push_back(velnor::character(c == '[' ? 0xFFFFFFFEu : c == ']' ? 0xFFFFFFFFu : std::uint32_t(c)));
    return out;
}

TEST(GroupBrackets, ReadingOneOutput) {
    struct bracket_case {
        const char* output;
        bool usable;
        strings groups;
    };
    const bracket_case cases[] = {
        {"[(NP][Dt][Nn][)NP]", true, {"NP[0,2)"}},
        {"[(NP][Dt][(NP][Nn][)NP][)NP]", true, {"NP[0,2)", "NP[1,2)"}},  // in the order opened
        {"[(A][Dt][(B][)A][Nn][)B]", true, {"A[0,1)", "B[1,2)"}},   // closed out of order
        {"[Dt][(NP][)NP][Nn]", true, {}},                  // no member: left out
        {"[(NP][Dt][Nn][Vb][)NP]", false, {}},             // three tags over two members
        {"[(NP][Dt][Nn][)NP][Vb]", false, {}},
        {"[(][Dt][)]", true, {"[0,1)"}},                   // an empty name
        {"][(NP]][Dt][)NP]", true, {"NP[0,1)"}},           // stray close brackets
        {"x[(NP]y[Dt]z[)NP", true, {"NP[0,1)"}},           // text between tags; the last one unclosed
        {"[(NP][Dt][[Nn][)NP]", true, {"NP[0,2)"}},        // a tag with two open brackets is one tag
    };
    velnor::new_delete_memory_allocator allocator;
    const velnor::tag_assignment* elements[3] = {nullptr, nullptr, nullptr};
    const velnor::group_path path{elements, 2};
    for (const bracket_case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto chars = output_of(c.output);
        std::vector<velnor::group_info> groups;
        EXPECT_EQ(velnor::read_group_brackets(velnor::text(chars.data(), chars.size()), path, groups, allocator),
                  c.usable);
        strings shown;
        for (const velnor::group_info& g : groups) {
            EXPECT_EQ(g.path, &path);
            shown.push_back(readable(g.name) + "[" + std::to_string(g.stack_start) + "," +
                            std::to_string(g.stack_end) + ")");
        }
        EXPECT_EQ(shown, c.groups);
    }
}

}  // namespace

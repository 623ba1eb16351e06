// Helpers the stages share: tags inside lexicon results, the depth-first
// and breadth-first sentence walks, the scratch arena.
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/stage_support.h"
#include "tests/support/analysis/stage_chain.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;

TEST(StageSupport, TagsInsideLexiconResults) {
    const struct {
        const char* result;
        const char* tag;
        const char* main;
    } cases[] = {
        {"run<Vb+3s>", "Vb+3s", "Vb"}, {"<Nn>", "Nn", "Nn"},   {"VERB", "VERB", "VERB"},
        {"run<Vb", "Vb", "Vb"},        {"run>x", "run", "run"}, {"x>y<Zz", "", ""},
        {"<>", "", ""},                {"<+Pl>", "+Pl", ""},    {"a<b>c<d>", "b", "b"},
    };
    for (const auto& c : cases) {
        std::vector<velnor::character> chars = lexicon_test::word_chars(c.result);
        const velnor::text tag = velnor::extract_tag(lexicon_test::as_text(chars));
        EXPECT_EQ(readable(tag), c.tag) << c.result;
        EXPECT_EQ(readable(velnor::main_tag(tag)), c.main) << c.result;
    }
}

// A sentence lattice: each abbreviation may or may not end a sentence.
struct SentenceWalks : ::testing::Test {
    stage_resources r;
    std::unique_ptr<stage_chain> chain;
    const velnor::sentence* first;
    unsigned limit;
    SentenceWalks() {
        r.document_analysis_defaults();
        chain.reset(new stage_chain(r, "Ask Maj. Reed or Sgt. Lowe now. Then go. Ask Sgt. Lowe now.", "english",
                                    {"Maj.", "Sgt."}));
        first = chain->first_sentence();
        limit = chain->analysis->sentence_number_limit();
    }
};

TEST_F(SentenceWalks, DepthFirstWalkVisitsAsTheRecursiveWalk) {

    std::vector<bool> seen(limit, false);
    std::vector<int> expected;
    std::function<void(const velnor::sentence*)> walk = [&](const velnor::sentence* s) {
        while (s && !seen[s->number()]) {
            expected.push_back(s->number());
            seen[s->number()] = true;
            walk(s->next());
            s = s->alternative();
        }
    };
    walk(first);

    velnor::suballocator arena(1024, 2.0f);
    velnor::vector<bool> done(limit, false, arena);
    std::vector<int> visited;
    velnor::walk_sentences_depth_first(first, nullptr, done, [&](const velnor::sentence& s) {
        visited.push_back(s.number());
    });
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(visited.size(), limit);

    // Marked sentences and the end stop it.
    std::vector<int> after;
    velnor::vector<bool> none(limit, false, arena);
    velnor::walk_sentences_depth_first(first->next(), first->next()->next(), none, [&](const velnor::sentence& s) {
        after.push_back(s.number());
    });
    EXPECT_EQ(after, std::vector<int>{first->next()->number()});
}

TEST_F(SentenceWalks, BreadthFirstWalkTakesNextThenAlternative) {
    ASSERT_TRUE(first->next() && first->alternative());

    std::vector<bool> marked(limit, false);
    std::vector<const velnor::sentence*> visited;
    velnor::walk_sentences_breadth_first(first, nullptr, marked,
                                         [&](const velnor::sentence& s) { visited.push_back(&s); });
    // Every sentence once, each level before the next one.
    ASSERT_EQ(visited.size(), limit);
    EXPECT_EQ(visited[0], first);
    EXPECT_EQ(visited[1], first->next());
    EXPECT_EQ(visited[2], first->alternative());
    EXPECT_EQ(visited[3], first->next()->next());
    // A second walk over the same flags finds everything done; the end
    // stops a walk but not an alternative.
    velnor::walk_sentences_breadth_first(first, nullptr, marked, [&](const velnor::sentence&) { ADD_FAILURE(); });
    std::vector<bool> none(limit, false);
    std::vector<const velnor::sentence*> until_next;
    velnor::walk_sentences_breadth_first(first, first->next(), none,
                                         [&](const velnor::sentence& s) { until_next.push_back(&s); });
    EXPECT_EQ(until_next.front(), first);
    EXPECT_EQ(std::count(until_next.begin(), until_next.end(), first->next()), 0);
    EXPECT_EQ(std::count(until_next.begin(), until_next.end(), first->alternative()), 1);
}

TEST(StageSupport, ScratchArenaSettlesOnItsBlock) {
    velnor::scratch_arena scratch;
    velnor::suballocator& arena = scratch.get();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i)
            arena.allocate(100);
        scratch.recycle();
    }
    // The first round outgrew the block, which grew to hold it; later
    // rounds need nothing more.
    for (int i = 0; i < 100; ++i)
        arena.allocate(100);
    EXPECT_EQ(arena.get_bytes_allocated(), 0u);
    EXPECT_EQ(&scratch.get(), &arena);
}

TEST(StageSupport, ScratchArenaRestartsAfterManySmallRounds) {
    // Small rounds go on in the block rather than restarting it each time,
    // but never so far that the block overflows.
    velnor::scratch_arena scratch;
    velnor::suballocator& arena = scratch.get();
    for (int round = 0; round < 10000; ++round) {
        arena.allocate(100);
        ASSERT_EQ(arena.get_bytes_allocated(), 0u) << "round " << round;
        scratch.recycle();
    }
}

}  // namespace

/*
 * These tests check relevance_ranking, which scores alias groups and writes each group's score
 * into m_relevance_score of every member. Each test writes a relevance configuration into a
 * temporary resource tree and reads it back through the platform. It also fills the record with
 * sentence scores before building the ranking, whose constructor does all the scoring. The tests
 * check the scaling that gives the largest raw score 100, the negative-score bounds that set the
 * penalty, the halving of weak PROP_MISC groups, the per-paragraph location tables, the
 * single-precision mean of sentence scores and the cap on outlying frequency.
 */
#include "entities/engine/relevance_ranking.h"

#include "entities/resources/relevance_config.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/engine/entity_maker.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using velnor_test::entity_maker;

namespace {

typedef std::vector<std::vector<CVPQ_Entity*>> alias_groups;

struct RelevanceRanking : ::testing::Test {
    // A relevance configuration with the three negative-score settings.
    std::unique_ptr<relevance_config> configuration(double minimum, double maximum, double factor,
                                                    velnor_test::relevance_description d = {}) {
        // The three settings are appended to whatever the description already holds, and each call
        // writes the files again before reading them back.
        d.values.push_back({"minimum-negative-score", std::to_string(minimum)});
        d.values.push_back({"maximum-negative-score", std::to_string(maximum)});
        d.values.push_back({"negative-score-factor", std::to_string(factor)});
        files.relevance(d);
        return std::unique_ptr<relevance_config>(new relevance_config(tree.root().c_str(), "pq.relevance-config",
                                                                      platform));
    }
    // Sentences of one paragraph each, scored 1.
    void sentences(unsigned long n) {
        // Sentence s goes in paragraph s at position 0 with score 1.0, and its flag is set because
        // each sentence is the last in its paragraph.
        for (unsigned long s = 0; s < n; ++s)
            make.record.add_sentence_score(s, s, 0, true, 1.0);
        make.record.paragraph_counter = n;
    }
    std::vector<int> scores(const alias_groups& groups) {
        std::vector<int> out;
        for (const auto& g : groups)
            for (const CVPQ_Entity* e : g)
                out.push_back(e->m_relevance_score);
        return out;
    }

    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
    velnor::file_accessor accessor{tree.root().c_str()};
    // Held through a pointer: the platform's destructor may throw, the
    // fixture's may not.
    std::unique_ptr<velnor::platform> platform_holder{new velnor::platform(accessor, velnor::multithreading_option)};
    velnor::platform& platform = *platform_holder;
    entity_maker make;
    std::vector<CVPQ_Entity*> entities;  // not read
};

TEST_F(RelevanceRanking, WithoutGroupsNothingIsScored) {
    CVPQ_Entity* e = make.group_entity("Ann", "PERSON", 0);
    alias_groups none;
    // With no groups, no features are computed and the entity keeps its starting score of -1.
    relevance_ranking r(entities, none, make.record, *configuration(0, 0, 0));
    EXPECT_EQ(r.features().size(), 0u);
    EXPECT_EQ(e->m_relevance_score, -1);
}

TEST_F(RelevanceRanking, OneGroupScoresSixWhenNoPenaltyIsAllowed) {
    sentences(1);
    alias_groups groups = {{make.group_entity("Ann", "PERSON", 0), make.group_entity("Ann", "PERSON", 10)}};
    relevance_ranking r(entities, groups, make.record, *configuration(0, 0, 0));
    EXPECT_EQ(r.penalty(), 0.0);  // 100 clamped to the maximum
    EXPECT_EQ(scores(groups), (std::vector<int>{6, 6}));
}

TEST_F(RelevanceRanking, TheLargestRawScoreScoresOneHundred) {
    sentences(2);
    alias_groups groups = {{make.group_entity("Ann", "PERSON", 0), make.group_entity("Ann", "PERSON", 10)},
                           {make.group_entity("Bob", "PERSON", 20)}};
    relevance_ranking r(entities, groups, make.record, *configuration(0, 0, 0));
    // The two-mention group scores 100 on both members, while the one-mention group gets 6.
    EXPECT_EQ(scores(groups), (std::vector<int>{100, 100, 6}));
}

TEST_F(RelevanceRanking, APenaltyLowersEveryScoreAndHalvesRoundDown) {
    sentences(4);
    const struct {
        double penalty;
        int score;
    } rows[] = {{2.5, 3}, {2.4, 4}, {5.5, 1}, {-50.0, 56}};
    for (const auto& row : rows) {
        // Entities from earlier rows remain in the maker, so all scores are reset to -1 before
        // each row.
        for (CVPQ_Entity* e : make.entities())
            e->m_relevance_score = -1;
        alias_groups groups = {{make.group_entity("Ann", "PERSON", 0)}};
        // The largest group over the sentences (1/4) times the factor 400
        // takes 100 down to 0, which the bounds then move to the penalty.
        relevance_ranking r(entities, groups, make.record, *configuration(row.penalty, row.penalty, 400.0));
        // Equal minimum and maximum pin the penalty to that value, even at -50.
        EXPECT_EQ(r.penalty(), row.penalty);
        EXPECT_EQ(scores(groups), (std::vector<int>{row.score})) << row.penalty;
    }
}

TEST_F(RelevanceRanking, WeakGuessesAreHalved) {
    sentences(1);
    alias_groups groups = {{make.group_entity("Ann", "PROP_MISC", 0), make.group_entity("Ann Lee", "PROP_MISC", 10)},
                           {make.group_entity("Bob", "PROP_MISC", 20), make.group_entity("Bob A Lee", "PROP_MISC", 30)},
                           {make.catalog_entity("Cy", "PROP_MISC", "Cy", 40), make.group_entity("Cy", "PROP_MISC", 50)},
                           {make.group_entity("Dan", "PERSON", 60)}};
    relevance_ranking r(entities, groups, make.record, *configuration(0, 0, 0));
    // The features are listed in group order, and prop_misc_factor is 0.5 only for the first
    // group, whose mentions have one and two tokens.
    EXPECT_EQ(r.features()[0].prop_misc_factor, 0.5);  // one and two tokens
    EXPECT_EQ(r.features()[1].prop_misc_factor, 1.0);  // a mention of three tokens
    EXPECT_EQ(r.features()[2].prop_misc_factor, 1.0);  // the first mention has no group
    EXPECT_EQ(r.features()[3].prop_misc_factor, 1.0);
    // The halving carries into the raw score: the first group's raw score is half the second's.
    EXPECT_EQ(r.features()[0].raw_score, 0.5 * r.features()[1].raw_score);
}

TEST_F(RelevanceRanking, SentenceLocationsFromTheParagraphTables) {
    velnor_test::relevance_description d;
    d.intro_paragraph = {{"0.9", "0.5", "0.3"}};
    d.ending_paragraph = {{"0.8", "0.4", "0.2"}};
    d.other_paragraph = {{"0.7", "0.6", "0.1"}};
    // Three paragraphs of three sentences each.
    for (unsigned long s = 0; s < 9; ++s)
        make.record.add_sentence_score(s, s / 3, s % 3, s % 3 == 2, 1.0);
    make.record.paragraph_counter = 3;
    alias_groups groups = {{make.group_entity("Ann", "PERSON", 0, 1)}};
    relevance_ranking r(entities, groups, make.record, *configuration(0, 0, 0, d));
    std::vector<double> location(r.sentence_location_scores().begin(), r.sentence_location_scores().end());
    // Paragraph 0 uses the intro table, paragraph 1 the other table and paragraph 2, the last, the
    // ending table; values are compared as floats because that is how they are kept.
    const std::vector<float> expected = {0.9f, 0.5f, 0.3f, 0.7f, 0.6f, 0.1f, 0.8f, 0.4f, 0.2f};
    ASSERT_EQ(location.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(location[i], static_cast<double>(expected[i])) << i;
    // Ann's only mention is in sentence 1, which has score 1.0 and location 0.5.
    EXPECT_EQ(r.assign_sentence_score(groups[0]), 1.0f + 0.5f);
}

TEST_F(RelevanceRanking, SentenceScoresAreMeansInSinglePrecision) {
    make.record.add_sentence_score(0, 0, 0, false, 0.1);
    make.record.add_sentence_score(1, 0, 1, true, 0.2);
    make.record.paragraph_counter = 1;
    alias_groups groups = {{make.group_entity("Ann", "PERSON", 0, 0), make.group_entity("Ann", "PERSON", 10, 1),
                            make.group_entity("Ann", "PERSON", 20, 7)}};  // no sentence 7: adds nothing
    relevance_ranking r(entities, groups, make.record, *configuration(0, 0, 0));
    // Sentence 7 adds nothing but still counts as a mention, so the sum of 0.1 and 0.2 is divided
    // by 3.
    EXPECT_EQ(r.assign_sentence_score(groups[0]), (0.1f + 0.2f) / 3.0f);
    // An empty group gives 0 and is not divided by zero.
    EXPECT_EQ(r.assign_sentence_score({}), 0.0f);
}

TEST_F(RelevanceRanking, NumbersOutOfRangeGiveTheLowestScore) {
    // No sentences: the share of the largest group is 0, not a division by 0.
    alias_groups groups = {{make.group_entity("Ann", "PERSON", 0)}};
    relevance_ranking none(entities, groups, make.record, *configuration(-100, 50, 1000));
    // With no sentences the penalty is 50, the maximum of the bounds -100 and 50.
    EXPECT_EQ(none.penalty(), 50.0);
    EXPECT_EQ(scores(groups), (std::vector<int>{1}));

    // An infinite sentence score makes the scale meaningless: the score is 1.
    make.record.add_sentence_score(0, 0, 0, true, std::numeric_limits<double>::infinity());
    make.record.paragraph_counter = 1;
    relevance_ranking infinite(entities, groups, make.record, *configuration(0, 0, 0));
    EXPECT_EQ(scores(groups), (std::vector<int>{1}));
}

TEST_F(RelevanceRanking, AFrequencyFarAboveTheOthersIsCapped) {
    sentences(1);
    alias_groups groups;
    for (int g = 0; g < 10; ++g)
        groups.push_back({make.group_entity("Ann", "PERSON", 10 * g)});
    groups.push_back({});
    for (int m = 0; m < 100; ++m)
        groups.back().push_back(make.group_entity("Bob", "PERSON", 1000 + 10 * m));
    relevance_ranking r(entities, groups, make.record, *configuration(0, 0, 0));
    // Ten groups of one mention and one group of 100 give shares of 1/110 and 100/110, and the
    // mean over the 11 groups is 1/11.
    const double mean = 1.0 / 11.0;
    const double small = 1.0 / 110.0, big = 100.0 / 110.0;
    const double deviation = std::sqrt((10 * (mean - small) * (mean - small) + (mean - big) * (mean - big)) / 11.0);
    // The large group's frequency is capped at the mean plus three standard deviations, which
    // stays below its share.
    EXPECT_DOUBLE_EQ(r.features()[10].frequency, mean + 3.0 * deviation);
    EXPECT_LT(r.features()[10].frequency, big);
    EXPECT_EQ(r.features()[0].frequency, small);
}

}  // namespace

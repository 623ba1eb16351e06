/*
 * Tests the linked analysis records: term, sentence, tag_assignment, group and paragraph. Each
 * record starts with null links and is chained afterwards through set_next, set_subgroup and
 * similar setters. A sentence, group or paragraph names a range by a first record and an end
 * record; the end is not a member, and a null end runs to the end of the chain. A sentence takes
 * its character offsets from its first and last member terms unless it is given offsets
 * explicitly.
 */
#include "kit/intake/analysis_records.h"

#include <gtest/gtest.h>

#include <vector>

using velnor::character;
using velnor::group;
using velnor::paragraph;
using velnor::sentence;
using velnor::tag_assignment;
using velnor::term;
using velnor::text;

namespace {

// A chain of terms "a bb ccc" at offsets [0,1) [2,4) [5,8).
struct chain {
    // The three terms point into one shared array; gaps of one offset between them keep the start
    // and end offsets of every range distinct.
    character chars[6] = {character('a'), character('b'), character('b'),
                          character('c'), character('c'), character('c')};
    term t0{chars, 1, term::alphabetic, 0, 1, nullptr, 0};
    term t1{chars + 1, 2, term::alphabetic, 2, 4, nullptr, 1};
    term t2{chars + 3, 3, term::punctuation, 5, 8, nullptr, 2};
    // The links point at members of this object, so a copy of a chain would still link to the
    // original's terms.
    chain() {
        t0.set_next(&t1);
        t1.set_next(&t2);
    }
};

}  // namespace

TEST(AnalysisRecords, NewRecordsHaveNoLinks) {
    chain c;
    EXPECT_EQ(c.t2.next(), nullptr);
    EXPECT_EQ(c.t2.alternative(), nullptr);
    sentence s(&c.t0, nullptr, false, false, 0);
    EXPECT_EQ(s.next(), nullptr);
    EXPECT_EQ(s.alternative(), nullptr);
    tag_assignment a(text(), &c.t0, 0);
    EXPECT_EQ(a.next(), nullptr);
    EXPECT_EQ(a.alternative(), nullptr);
    group g(text(), &a, nullptr, 0);
    EXPECT_EQ(g.next(), nullptr);
    EXPECT_EQ(g.subgroup(), nullptr);
}

TEST(AnalysisRecords, TermAttributesAreBits) {
    chain c;
    // The attribute bits combine by OR, hence the cast back to attribute_type; the last two
    // arguments come back through corresponding_term() and number().
    term both(c.chars, 1, static_cast<term::attribute_type>(term::alphabetic | term::abbreviation), 0, 1,
              &c.t0, 7);
    EXPECT_TRUE(both.is_alphabetic());
    EXPECT_TRUE(both.is_abbreviation());
    EXPECT_FALSE(both.is_punctuation());
    EXPECT_FALSE(both.is_unknown());
    EXPECT_EQ(both.corresponding_term(), &c.t0);
    EXPECT_EQ(both.number(), 7);
    term none(c.chars, 1, term::unknown, 0, 1, nullptr, 0);
    EXPECT_TRUE(none.is_unknown());
}

// The end offset is the end of the last member term: with t2 as the end term, t1 ends the sentence
// at 4, and with a null end, t2 ends it at 8.
TEST(AnalysisRecords, SentenceOffsetsComeFromItsTerms) {
    chain c;
    struct {
        const term* first;
        const term* end;
        unsigned long start;
        unsigned long end_offset;
    } cases[] = {
        {&c.t0, &c.t1, 0, 1},    // one term
        {&c.t0, &c.t2, 0, 4},    // the end term is not a member
        {&c.t1, nullptr, 2, 8},  // a null end runs to the end of the chain
        {&c.t0, nullptr, 0, 8},
        {&c.t2, nullptr, 5, 8},
    };
    for (const auto& k : cases) {
        sentence s(k.first, k.end, true, false, 3);
        EXPECT_EQ(s.start_char_offset(), k.start);
        EXPECT_EQ(s.end_char_offset(), k.end_offset);
        EXPECT_EQ(s.first_token(), k.first);
        EXPECT_EQ(s.end_token(), k.end);
    }
}

// The seven-argument form keeps 40 and 50 as given instead of reading them from the terms.
TEST(AnalysisRecords, SentenceKeepsGivenOffsets) {
    chain c;
    sentence s(&c.t0, nullptr, false, true, 1, 40, 50);
    EXPECT_EQ(s.start_char_offset(), 40u);
    EXPECT_EQ(s.end_char_offset(), 50u);
    EXPECT_TRUE(s.query());
    s.set_heading(true);
    EXPECT_TRUE(s.heading());
}

TEST(AnalysisRecords, GroupWithNullEndCoversTheRestOfTheChain) {
    chain c;
    tag_assignment a0(text(), &c.t0, 0), a1(text(), &c.t1, 1), a2(text(), &c.t2, 2);
    a0.set_next(&a1);
    a1.set_next(&a2);
    // The walk stops at either a null link or the group's end record, so the open group over a1
    // gives {1, 2} and the group from a0 to a2 gives {0, 1}.
    auto members = [](const group& g) {
        std::vector<int> seen;
        for (const tag_assignment* a = g.first_tag_assignment();
             a != nullptr && a != g.end_tag_assignment(); a = a->next())
            seen.push_back(a->number());
        return seen;
    };
    group open(text(), &a1, nullptr, 0);
    EXPECT_EQ(members(open), (std::vector<int>{1, 2}));
    group closed(text(), &a0, &a2, 1);
    EXPECT_EQ(members(closed), (std::vector<int>{0, 1}));
    closed.set_subgroup(&open);
    closed.set_next(&open);
    EXPECT_EQ(closed.subgroup(), &open);
    EXPECT_EQ(closed.next(), &open);
}

TEST(AnalysisRecords, ParagraphWalksSentencesUpToItsEnd) {
    chain c;
    sentence s0(&c.t0, &c.t1, false, false, 0), s1(&c.t1, &c.t2, false, false, 1),
        s2(&c.t2, nullptr, false, false, 2);
    s0.set_next(&s1);
    s1.set_next(&s2);
    // s2 is the end sentence, so only s0 and s1 are counted.
    paragraph p(&s0, &s2, 0);
    int count = 0;
    for (const sentence* s = p.first_sentence(); s != nullptr && s != p.end_sentence(); s = s->next())
        ++count;
    EXPECT_EQ(count, 2);
}

/*
 * Exercises doc_meta_data, the per-document record that add_group fills from groups built over a
 * test text. Each group's terms become tokens with byte offsets, and equal groups are dropped
 * within a segment. The request kind picks which group and token vectors receive a group.
 * sort_groups_by_offset orders groups from a chosen index and also ends the current segment's
 * duplicate keys, while pq_group::kind_of ranks a category by its name. Sentence scores must
 * arrive in sentence order, and the language string is stored as a copy.
 */
#include "entities/engine/types/pq_meta_data.h"

#include "kit/foundation/internal_assertion.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/engine/group_builder.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velnor_test::group_builder;
using velnor_test::readable;

namespace {

// "text[start-end]" per token.
std::vector<std::string> tokens_of(const velnor::vector<pq_token*>& tokens, unsigned long first = 0,
                                   unsigned long count = ~0ul) {
    // Formats count tokens starting at index first. The default count of ~0ul lets the loop run to
    // the end, and a first past the end gives an empty list. For example, first 2 and count 1 over
    // five tokens formats only tokens[2].
    std::vector<std::string> out;
    for (unsigned long i = first; i < tokens.size() && i - first < count; ++i)
        out.push_back(readable(tokens[i]->text) + "[" + std::to_string(tokens[i]->start) + "-" +
                      std::to_string(tokens[i]->end) + "]");
    return out;
}

// Each test gets a fresh platform and an empty record, so token and group indexes start at zero.
struct DocumentRecord : ::testing::Test {
    velnor_test::test_platform platform;
    doc_meta_data record;
};

TEST_F(DocumentRecord, TermsBecomeTokensWithTheirOwnByteOffsets) {
    // "ß" takes two bytes, so byte offsets run one ahead of characters.
    group_builder doc(platform.get(), "ß New York  Ohio a b ");
    // Byte offsets: "ß" takes bytes 0-1, so "New" is 3-6 and "York" 7-11. The blanks at bytes 11
    // and 12 cut the text twice, leaving the empty piece [12-12] before "Ohio" at 13-17.
    struct row {
        const char* what;
        const velnor::term* term;
        std::vector<std::string> tokens;
    } rows[] = {
        {"a multiword term splits at blanks", doc.term("New York", 0), {"New[3-6]", "York[7-11]"}},
        {"a term with an attribute stays whole", doc.term("New York", 2), {"New York[3-11]"}},
        {"a two-character term stays whole", doc.term("b ", 0), {"b [20-22]"}},
        {"a span shorter than the text keeps the term whole",
         doc.term("New York", 2, 7, 0), {"New York[3-8]"}},
        {"a blank at the very end adds no piece", doc.term("a b ", 0), {"a[18-19]", "b[20-21]"}},
        {"two blanks make an empty piece", doc.term("York  Ohio", 0), {"York[7-11]", "[12-12]", "Ohio[13-17]"}},
    };
    for (const row& r : rows) {
        // All rows add to the same record, so each row's tokens begin after those of the rows
        // before it.
        const unsigned long before = record.tokens.size();
        // A category per row, so that no row repeats another's key.
        const std::string category = "PLACE" + std::to_string(&r - rows);
        // Kind, sentence and the third number are all zero here, so only the splitting of the term
        // into tokens varies between rows.
        record.add_group(doc.group(category, {r.term}), 0, 0, 0, grouper_group_request, doc.segment());
        // Exactly one new group per row shows that no row was taken for a duplicate of an earlier
        // one.
        ASSERT_EQ(record.groups.size(), static_cast<std::size_t>(&r - rows + 1)) << r.what;
        const pq_group* g = record.groups.back();
        // The group's first index equals the old vector size and its count equals the expected
        // pieces, so add_group appends a group's tokens as one contiguous run.
        EXPECT_EQ(g->first_token, before) << r.what;
        EXPECT_EQ(tokens_of(record.tokens, g->first_token, g->token_count), r.tokens) << r.what;
        EXPECT_EQ(record.tokens.size(), before + r.tokens.size()) << r.what;
    }
}

TEST_F(DocumentRecord, AGroupSpansItsTermsInBytes) {
    group_builder doc(platform.get(), "Dr ß Ann Lee sat");
    // "ß" pushes "Ann" to byte 6. The group starts at its first term's start (6) and ends at its
    // last term's end (13). The second and third numbers come back as the group's kind and
    // sentence.
    record.add_group(doc.group("PERSON", {doc.term("Ann"), doc.term("Lee")}), 2, 7, 1, grouper_group_request,
                     doc.segment());
    ASSERT_EQ(record.groups.size(), 1u);
    const pq_group* g = record.groups[0];
    EXPECT_EQ(readable(g->category), "PERSON");
    EXPECT_EQ(g->kind, 2);
    EXPECT_EQ(g->sentence, 7u);
    EXPECT_EQ(g->start, 6u);
    EXPECT_EQ(g->end, 13u);
    EXPECT_FALSE(g->combined);
    EXPECT_EQ(tokens_of(record.tokens), (std::vector<std::string>{"Ann[6-9]", "Lee[10-13]"}));
}

TEST_F(DocumentRecord, EqualGroupsAreKeptOncePerSegment) {
    group_builder doc(platform.get(), "Ann Lee and Bob");
    const velnor::term* ann = doc.term("Ann");
    const velnor::term* lee = doc.term("Lee");
    record.add_group(doc.group("PERSON", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("PERSON", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("COMPANY", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("PERSON", {ann}), 0, 0, 0, grouper_group_request, doc.segment());
    // Duplicates are judged on category and terms together. The repeated PERSON {Ann, Lee} is
    // dropped, while COMPANY with the same terms and PERSON with only Ann are kept, giving 2 + 2 +
    // 1 = 5 tokens.
    EXPECT_EQ(record.groups.size(), 3u);
    EXPECT_EQ(record.tokens.size(), 5u);

    // The next segment starts with no keys.
    record.sort_groups_by_offset(0, false);
    // The group rejected before the sort is accepted now, becoming the fourth.
    record.add_group(doc.group("PERSON", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    EXPECT_EQ(record.groups.size(), 4u);
}

TEST_F(DocumentRecord, RequestKindsChooseTheVectors) {
    group_builder doc(platform.get(), "the big dog ran");
    // noun_group_request fills noun_groups and wildcard_group_request fills wildcard_groups, while
    // grouper_group_request fills groups.
    record.add_group(doc.group("NOUN_GROUP", {doc.term("big"), doc.term("dog")}), 0, 0, 0, noun_group_request,
                     doc.segment());
    record.add_group(doc.group("NONV", {doc.term("ran")}), 0, 0, 0, wildcard_group_request, doc.segment());
    record.add_group(doc.group("THING", {doc.term("dog")}), 0, 0, 0, grouper_group_request, doc.segment());
    ASSERT_EQ(record.noun_groups.size(), 1u);
    ASSERT_EQ(record.wildcard_groups.size(), 1u);
    ASSERT_EQ(record.groups.size(), 1u);
    // Wildcard groups count their tokens in their own vector.
    EXPECT_EQ(tokens_of(record.wildcard_tokens), (std::vector<std::string>{"ran[12-15]"}));
    EXPECT_EQ(record.wildcard_groups[0]->first_token, 0u);
    // Noun groups share record.tokens with grouper groups: big and dog come from the noun group,
    // so the THING group's dog starts at index 2.
    EXPECT_EQ(tokens_of(record.tokens), (std::vector<std::string>{"big[4-7]", "dog[8-11]", "dog[8-11]"}));
    EXPECT_EQ(record.groups[0]->first_token, 2u);
    // A text is pooled once.
    EXPECT_EQ(record.tokens[1]->text.characters(), record.tokens[2]->text.characters());
}

TEST_F(DocumentRecord, AGroupWithoutAssignmentsIsNotRecorded) {
    group_builder doc(platform.get(), "x");
    record.add_group(doc.group("PERSON", {}), 0, 0, 0, grouper_group_request, doc.segment());
    EXPECT_TRUE(record.groups.empty());
}

// Only the exact names PROP_MISC and PROP_DROP give 0, and an AA_ prefix followed by at least one
// character gives 4. Everything else gives 2, including AA_ alone and PROP_MISCX.
TEST(GroupRecord, KindComesFromTheName) {
    struct row {
        const char* name;
        int kind;
    } rows[] = {{"PROP_MISC", 0}, {"PROP_DROP", 0}, {"AA_X", 4}, {"AA_PERSON", 4},
                {"AA_", 2},       {"AA", 2},        {"PERSON", 2}, {"PROP_MISCX", 2}};
    for (const row& r : rows) {
        // kind_of takes a velnor::text, so each name is widened into a vector of velnor::character
        // that stays alive for the call.
        std::u32string s(r.name, r.name + std::char_traits<char>::length(r.name));
        std::vector<velnor::character> c(s.begin(), s.end());
        EXPECT_EQ(pq_group::kind_of(velnor::text(c.data(), c.size())), r.kind) << r.name;
    }
}

TEST_F(DocumentRecord, GroupsSortByStartLengthKindAndName) {
    group_builder doc(platform.get(), "Ann Lee Smith went");
    const velnor::term* ann = doc.term("Ann");
    const velnor::term* lee = doc.term("Lee");
    const velnor::term* smith = doc.term("Smith");
    record.add_group(doc.group("PERSON", {lee, smith}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("PERSON", {ann}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("PROP_MISC", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("COMPANY", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("AA_PERSON", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("PLACE", {ann, lee}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("PERSON", {ann, lee, smith}), 0, 0, 0, grouper_group_request, doc.segment());
    record.sort_groups_by_offset(0, false);
    std::vector<std::string> order;
    for (const pq_group* g : record.groups)
        order.push_back(readable(g->category) + "@" + std::to_string(g->start) + "-" + std::to_string(g->end));
    // Groups sort by start ascending, then by longer span first, so PERSON@0-13 leads and
    // PERSON@0-3 follows every 0-7 group. Among equal spans the higher kind comes first: AA_PERSON
    // (4), then PLACE and COMPANY (2), then PROP_MISC (0). Here PLACE precedes COMPANY.
    EXPECT_EQ(order, (std::vector<std::string>{"PERSON@0-13", "AA_PERSON@0-7", "PLACE@0-7", "COMPANY@0-7",
                                               "PROP_MISC@0-7", "PERSON@0-3", "PERSON@4-13"}));
}

TEST_F(DocumentRecord, SortingStartsAtTheGivenGroup) {
    group_builder doc(platform.get(), "Ann Lee");
    record.add_group(doc.group("B", {doc.term("Lee")}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("A", {doc.term("Lee")}), 0, 0, 0, grouper_group_request, doc.segment());
    record.add_group(doc.group("C", {doc.term("Ann")}), 0, 0, 0, grouper_group_request, doc.segment());
    // From index 1 only A and C are sorted, so C at 0-3 moves ahead of A at 4-7. B stays at index
    // 0 even though it would sort after C.
    record.sort_groups_by_offset(1, false);
    EXPECT_EQ(readable(record.groups[0]->category), "B");
    EXPECT_EQ(readable(record.groups[1]->category), "C");
    EXPECT_EQ(readable(record.groups[2]->category), "A");
}

TEST_F(DocumentRecord, SentenceScoresComeInSentenceOrder) {
    // Sentence s lands in paragraph s / 2 at position s % 2, and the odd ones close their
    // paragraph, with score 0.5 + s. Sentence 3 is therefore paragraph 1, position 1, last, with
    // score 3.5.
    for (unsigned long s = 0; s < 4; ++s)
        record.add_sentence_score(s, s / 2, s % 2, s % 2 == 1, 0.5 + s);
    ASSERT_EQ(record.sentence_scores.size(), 4u);
    EXPECT_EQ(record.sentence_scores[3], 3.5);
    EXPECT_EQ(record.sentences[3].paragraph, 1u);
    EXPECT_EQ(record.sentences[3].position, 1u);
    EXPECT_TRUE(record.sentences[3].last_in_paragraph);
    // After ids 0 to 3, id 5 skips 4, and the internal assertion rejects it by throwing a
    // catchable exception.
    try {
        record.add_sentence_score(5, 2, 0, false, 1.0);
        FAIL() << "a gap in the sentence numbers was accepted";
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (sentence_scores.size() == doc_sent_id) in pq-meta-data");
    }
    // The rejected call leaves the scores unchanged.
    EXPECT_EQ(record.sentence_scores.size(), 4u);
}

TEST_F(DocumentRecord, LanguageIsCopied) {
    EXPECT_STREQ(record.language(), "");
    std::string language = "english";
    record.set_language(language.c_str());
    // Overwriting the caller's buffer after the call does not reach the record, which shows that
    // set_language keeps its own copy.
    language = "klingon";
    EXPECT_STREQ(record.language(), "english");
}

}  // namespace

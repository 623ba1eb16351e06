/*
 * Tests n-gram language scoring. A frequency map keyed by n-gram holds each language's score for
 * it, and its lookup reports how many n-grams a position is expected to have. The scorer lowers
 * text, blanks digits and punctuation, scores windows of it per language of an encoding, and adds
 * window scores into a block total. Confidences clamped to 0..100 are derived from that total, and
 * candidates are sorted by score, then encoding, then language, with a fallback when none were
 * scored. Tests call begin_candidates, score_candidate and finish_candidates in that order, or
 * score_languages directly.
 */
#include "kit/intake/langid_scoring.h"

#include "kit/foundation/internal_assertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velnor {
namespace {

// Each byte becomes a character code 0..255, so "\xE9" stays U+00E9.
std::vector<character> chars_of(const std::string& s) {
    std::vector<character> out;
    for (unsigned char c : s)
        out.push_back(character(c));
    return out;
}

resizable_array<double> doubles(std::initializer_list<double> values) {
    resizable_array<double> out;
    for (double v : values)
        out.push_back(v);
    return out;
}

// A score table as the frequency files give it: (n-gram, score) pairs. The
// characters live as long as the table.
class score_table {
public:
    typedef std::vector<std::pair<text, double> >::const_iterator const_iterator;

    // All characters are stored before any text is made from them, so the storage vector cannot
    // reallocate under a text already pointing into it.
    score_table(std::initializer_list<std::pair<const char*, double> > entries) {
        for (const auto& e : entries)
            storage.push_back(chars_of(e.first));
        unsigned long i = 0;
        for (const auto& e : entries) {
            pairs.push_back(std::make_pair(text(storage[i].data(), storage[i].size()), e.second));
            ++i;
        }
    }
    const_iterator begin() const { return pairs.begin(); }
    const_iterator end() const { return pairs.end(); }

private:
    std::vector<std::vector<character> > storage;
    std::vector<std::pair<text, double> > pairs;
};

// Adds a language with its table to an encoding of the scorer.
language_info* add_language(langid_scorer& scorer, const char* encoding, const char* name,
                            const score_table& table, std::initializer_list<double> lambdas = {0.5, 0.3, 0.2}) {
    // Gives the encoding's language list; the new language goes at its back.
    list<language_info>& languages = scorer.enter_encoding(encoding);
    languages.push_back(
        langid_scorer::language_setup(name, doubles(lambdas), resizable_array<double>(), scorer.detection_size()));
    language_info* info = &languages.back();
    langid_scorer::add_language_data_to_map(table, *scorer.frequency_map(encoding), info);
    return info;
}

// For each start position, what find reports on an empty map: the number of n-grams expected
// there.
std::vector<unsigned long> counts_at_each_position(const language_frequency_map& map, const std::string& s) {
    std::vector<character> c = chars_of(s);
    std::vector<unsigned long> out;
    resizable_array<unsigned long> ids;
    for (unsigned long i = 0; i < c.size(); ++i)
        out.push_back(map.find(c.data() + i, c.size() - i, ids));
    return out;
}

// Up to three n-grams per position, fewer near the end; an n-gram may start or end with a blank
// but not hold one inside, and a lone blank is never expected: in "a bc" the a expects a and "a ",
// and the blank expects " b" and " bc".
TEST(LangidNgramCounting, ExpectedNgramsPerPosition) {
    language_frequency_map map;
    const struct {
        const char* text;
        std::vector<unsigned long> counts;
    } cases[] = {
        {"ab", {2, 1}},
        {" a", {1, 1}},
        {"  a", {0, 1, 1}},
        {"abc", {3, 2, 1}},
        {"a bc", {2, 2, 2, 1}},
        {"ab ", {3, 2, 0}},
        {" ", {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counts_at_each_position(map, c.text), c.counts) << '"' << c.text << '"';
    resizable_array<unsigned long> ids;
    // A null pointer with length zero expects nothing.
    EXPECT_EQ(map.find(nullptr, 0, ids), 0u);
}

TEST(LangidNgramCounting, LookupFindsEveryStoredPrefixUpToTenCharacters) {
    language_frequency_map map;
    language_info english("english", "", 0.0, 0.0, doubles({1, 1, 1}), resizable_array<double>());
    // The eleven-letter n-gram is stored, but lookup reads no more than ten characters.
    score_table table({{"a", 1.0}, {"ab", 2.0}, {"abcdefghij", 3.0}, {"abcdefghijk", 4.0}, {"b", 5.0}});
    langid_scorer::add_language_data_to_map(table, map, &english);
    EXPECT_EQ(map.ngram_count(), 5u);

    std::vector<character> c = chars_of("abcdefghijkl");
    resizable_array<unsigned long> ids;
    // find returns the 3 n-grams expected at position 0, not the hits, and puts two values in ids
    // per hit: its length, then its map index.
    EXPECT_EQ(map.find(c.data(), c.size(), ids), 3u);
    // Here ids[4] = 10 is the length of abcdefghij and ids[5] leads to its entries.
    ASSERT_EQ(ids.size(), 6u);  // a, ab, abcdefghij; the eleven-letter n-gram lies beyond the lookup
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[2], 2u);
    EXPECT_EQ(ids[4], 10u);
    EXPECT_EQ(map.entries(ids[5])->begin()->score, 3.0);

    // Nothing is looked up where nothing is expected.
    std::vector<character> blanks = chars_of("  a");
    ids.clear();
    // A blank followed by a blank expects nothing, and no lookup adds ids.
    EXPECT_EQ(map.find(blanks.data(), blanks.size(), ids), 0u);
    EXPECT_EQ(ids.size(), 0u);
}

TEST(LangidFrequencyMap, EntriesPerNgramAndRemoval) {
    language_frequency_map map;
    language_info english("english", "", 0.0, 0.0, doubles({1, 1, 1}), resizable_array<double>());
    language_info french("french", "", 0.0, 0.0, doubles({1, 1, 1}), resizable_array<double>());
    langid_scorer::add_language_data_to_map(score_table({{"le", 1.0}, {"th", 2.0}}), map, &english);
    // A second language adds an entry to the existing n-gram "le", so the map still holds two
    // n-grams.
    langid_scorer::add_language_data_to_map(score_table({{"le", 3.0}}), map, &french);
    EXPECT_EQ(map.ngram_count(), 2u);

    std::vector<character> le = chars_of("le");
    resizable_array<unsigned long> ids;
    map.find(le.data(), le.size(), ids);
    ASSERT_EQ(ids.size(), 2u);
    const list<language_frequency>* entries = map.entries(ids[1]);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ(entries->begin()->language, &french);  // a later entry goes to the front
    EXPECT_EQ(entries->begin()->score, 3.0);

    // The copy keeps its own entries: removing french from the map leaves the copy with two.
    language_frequency_map copy(map);
    map.remove(&french);
    EXPECT_EQ(map.entries(ids[1])->size(), 1u);
    EXPECT_EQ(map.entries(ids[1])->begin()->language, &english);
    EXPECT_EQ(copy.entries(ids[1])->size(), 2u);
    // Index 0 and an index past the last n-gram both give null.
    EXPECT_EQ(map.entries(0), nullptr);
    EXPECT_EQ(map.entries(99), nullptr);
}

TEST(LangidScoring, TextIsLoweredAndStrippedOfDigitsAndPunctuation) {
    langid_scorer scorer(256);
    std::vector<character> in = {character('A'), character('b'), character('1'), character('.'),
                                 character(0xC6), character(0x152), character(0x2163) /* roman four */,
                                 character(0x3000), character(0xC9)};
    // Letters are lowered, U+00C6 and U+0152 included; digits, '.', U+2163 and U+3000 become
    // blanks.
    text t = scorer.convert_buffer(in.data(), in.size());
    std::vector<std::uint32_t> got;
    for (unsigned long i = 0; i < t.length(); ++i)
        got.push_back(t[i].code());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{'a', 'b', ' ', ' ', 0xE6, 0x153, ' ', ' ', 0xC9}));
    EXPECT_EQ(scorer.convert_buffer(in.data(), 0).length(), 0u);
}

TEST(LangidScoring, DigitsAndPunctuationNeverReachTheLookup) {
    std::vector<double> confidences;
    // Both strings become "ab  ", so the confidences must match; the "1" entry scored 8.0 is never
    // reached.
    for (const char* s : {"Ab1.", "ab  "}) {
        langid_scorer scorer(256);
        add_language(scorer, "cp_1252", "english", score_table({{"a", 1.0}, {"ab", 2.0}, {"b ", 4.0}, {"1", 8.0}}));
        std::vector<character> c = chars_of(s);
        scorer.begin_candidates();
        scorer.score_candidate("cp_1252", c.data(), c.size(), "plaintext", nullptr);
        confidences.push_back(scorer.scores().front().score());
        EXPECT_NE(scorer.language_list("cp_1252")->front().accumulated_score(), 0.0);
    }
    EXPECT_EQ(confidences[0], confidences[1]);
}

// Two languages over one window of "ab" repeated 64 times: 128 non-blank
// characters, so the window weighs 1.0. Positions 0..125 expect 3 n-grams,
// 126 expects 2 and 127 expects 1: 381 in all, costing 381 x 13 = 4953 when
// none is scored. Lambda values 0.5, 0.3, 0.2.
//   english scores a 1.0 and ab 2.0: 64 times each at the even positions,
//     window = -64 x (0.5 x 1.0 + 0.3 x 2.0) - (381 - 128) x 13 = -3359.4,
//     confidence = 100 - 100 x 3359.4 / 4953.
//   french scores b 4.0: 64 times at the odd positions,
//     window = -64 x 0.5 x 4.0 - (381 - 64) x 13 = -4249,
//     confidence = 100 - 100 x 4249 / 4953.
TEST(LangidScoring, TwoLanguagesInOneWindow) {
    langid_scorer scorer(256);
    add_language(scorer, "cp_1252", "english", score_table({{"a", 1.0}, {"ab", 2.0}}));
    add_language(scorer, "cp_1252", "french", score_table({{"b", 4.0}}));
    std::string s;
    for (int i = 0; i < 64; ++i)
        s += "ab";
    std::vector<character> c = chars_of(s);

    scorer.begin_candidates();
    scorer.score_candidate("cp_1252", c.data(), c.size(), "plaintext", nullptr);
    // The arguments are the fixed encoding, the format and the fixed language; empty strings fix
    // nothing.
    const properties_score& best = scorer.finish_candidates("", "plaintext", "");

    ASSERT_EQ(scorer.scores().size(), 2u);
    EXPECT_STREQ(best.language(), "english");
    EXPECT_STREQ(best.encoding(), "cp_1252");
    EXPECT_STREQ(best.format(), "plaintext");
    // The window weighs 1.0, so confidence is 100 plus 100 times the window score over its 4953
    // worst case.
    EXPECT_NEAR(scorer.scores()[0].score(), 100.0 - 100.0 * 3359.4 / 4953.0, 1e-9);
    EXPECT_STREQ(scorer.scores()[1].language(), "french");
    EXPECT_NEAR(scorer.scores()[1].score(), 100.0 - 100.0 * 4249.0 / 4953.0, 1e-9);
    // The hit counts are back at 0 after the window.
    EXPECT_EQ(scorer.language_list("cp_1252")->front().hit_count(), 0u);
}

TEST(LangidScoring, AWindowWithEveryExpectedNgramScoredZeroIsCertain) {
    langid_scorer scorer(256);
    add_language(scorer, "cp_1252", "english",
                 score_table({{"a", 0.0}, {"b", 0.0}, {"ab", 0.0}, {"ba", 0.0}, {"aba", 0.0}, {"bab", 0.0}}));
    std::string s;
    for (int i = 0; i < 64; ++i)
        s += "ab";
    std::vector<character> c = chars_of(s);
    scorer.begin_candidates();
    scorer.score_candidate("cp_1252", c.data(), c.size(), "plaintext", nullptr);
    EXPECT_EQ(scorer.language_list("cp_1252")->front().window_score(), 0.0);
    EXPECT_EQ(scorer.scores().front().score(), 100.0);

    // With fewer non-blank characters the window weighs less: w - 1.0.
    scorer.begin_candidates();
    scorer.score_candidate("cp_1252", c.data(), 32, "plaintext", nullptr);
    // 32 non-blank characters weigh 32/128 = 0.25, so the total is (0 + 1) x 0.25 - 1 = -0.75 and
    // confidence 100 - 75 = 25.
    EXPECT_EQ(scorer.language_list("cp_1252")->front().accumulated_score(), 32 * 0.0078125 - 1.0);
    EXPECT_EQ(scorer.scores().front().score(), 25.0);
}

TEST(LangidScoring, AnEmptyWindowCostsOne) {
    langid_scorer scorer(256);
    add_language(scorer, "cp_1252", "english", score_table({{"a", 0.0}}));
    std::vector<character> blanks = chars_of("  ");
    scorer.begin_candidates();
    // Length zero adds -1, which maps to confidence 0; two blanks have no non-blank characters and
    // score the same.
    scorer.score_candidate("cp_1252", blanks.data(), 0, "plaintext", nullptr);
    EXPECT_EQ(scorer.language_list("cp_1252")->front().accumulated_score(), -1.0);
    EXPECT_EQ(scorer.scores().front().score(), 0.0);
    scorer.begin_candidates();
    scorer.score_candidate("cp_1252", blanks.data(), blanks.size(), "plaintext", nullptr);
    EXPECT_EQ(scorer.scores().front().score(), 0.0);
}

// D = 4 and ten characters: windows start at 0, 3 and 6 and each scores at
// most four non-blank characters, so only the last one sees the z at the
// end. Windows 1 and 2 add -1 each; window 3 expects 3 + 3 + 2 + 1 = 9
// n-grams and scores one (z, 0.0): (-8 x 13 / (9 x 13) + 1) x 4/128 - 1.
TEST(LangidScoring, LongTextIsScoredInThreeWindows) {
    langid_scorer scorer(4);
    add_language(scorer, "cp_1252", "english", score_table({{"z", 0.0}}));
    std::vector<character> c = chars_of("aaaaaaaaaz");
    scorer.begin_candidates();
    scorer.score_candidate("cp_1252", c.data(), c.size(), "plaintext", nullptr);
    // (-8 x 13 / (9 x 13) + 1) x 4/128 - 1 reduces to this, since one of nine expected n-grams is
    // scored.
    double third = (1.0 / 9.0) * (4.0 / 128.0) - 1.0;
    EXPECT_NEAR(scorer.language_list("cp_1252")->front().accumulated_score(), -2.0 + third, 1e-12);
    // Confidence divides the total by the three windows before scaling: 100 + 100 x total / 3.
    EXPECT_NEAR(scorer.scores().front().score(), 100.0 + 100.0 * (-2.0 + third) / 3.0, 1e-9);
}

TEST(LangidScoring, MoreHitsThanExpectedNgramsDoNotWrap) {
    langid_scorer scorer(256);
    // " a" expects the bigram at the blank and the unigram at the letter,
    // 2 in all; the stored blank unigram makes 3 hits.
    add_language(scorer, "cp_1252", "english", score_table({{" ", 0.0}, {" a", 0.0}, {"a", 0.0}}));
    std::vector<character> c = chars_of(" a");
    scorer.score_languages("cp_1252", c.data(), c.size(), 0);
    // The unscored cost (expected - hits) x 13 is (2 - 3) x 13 = -13 here, and subtracting it
    // leaves +13 rather than a wrapped unsigned count.
    EXPECT_EQ(scorer.language_list("cp_1252")->front().window_score(), 13.0);
}

TEST(LangidScoring, ConfidenceIsClampedToZeroToHundred) {
    // Confidence is 100 + 100 x score clamped to 0..100: 0.25 gives 125, cut to 100; -0.4 gives
    // 60; -3.0 gives -200, raised to 0.
    EXPECT_EQ(langid_scorer::confidence(0.25), 100.0);
    EXPECT_EQ(langid_scorer::confidence(0.0), 100.0);
    EXPECT_EQ(langid_scorer::confidence(-0.4), 60.0);
    EXPECT_EQ(langid_scorer::confidence(-1.0), 0.0);
    EXPECT_EQ(langid_scorer::confidence(-3.0), 0.0);
}

TEST(LangidScoring, CandidatesAreOrderedByScoreThenEncodingThenLanguage) {
    langid_scorer scorer(256);
    // scores() hands out the candidate list itself, so the test fills it directly.
    std::vector<properties_score>& list = scorer.scores();
    list.push_back(properties_score("euc_jp", "plaintext", "japanese", 50.0));
    list.push_back(properties_score("cp_1252", "plaintext", "german", 50.0));
    list.push_back(properties_score("cp_1252", "plaintext", "english", 50.0));
    list.push_back(properties_score("utf_8", "plaintext", "zulu", 70.0));
    scorer.finish_candidates("", "plaintext", "");
    std::vector<std::string> order;
    for (const auto& s : list)
        order.push_back(std::string(s.encoding()) + "/" + s.language());
    // zulu leads at 70; the ties at 50 order cp_1252 before euc_jp, then english before german.
    EXPECT_EQ(order, (std::vector<std::string>{"utf_8/zulu", "cp_1252/english", "cp_1252/german", "euc_jp/japanese"}));
}

TEST(LangidScoring, WithoutCandidatesTheDecisionFallsBack) {
    langid_scorer scorer(256);
    scorer.begin_candidates();
    // Nothing scored and nothing fixed: utf_8 and english at score 0, with the format given.
    const properties_score& open = scorer.finish_candidates("", "html", "");
    EXPECT_STREQ(open.encoding(), "utf_8");
    EXPECT_STREQ(open.language(), "english");
    EXPECT_STREQ(open.format(), "html");
    EXPECT_EQ(open.score(), 0.0);

    scorer.begin_candidates();
    // A fixed encoding and language become the only candidate, at 100.
    const properties_score& known = scorer.finish_candidates("shift_jis", "plaintext", "japanese");
    EXPECT_STREQ(known.encoding(), "shift_jis");
    EXPECT_STREQ(known.language(), "japanese");
    EXPECT_EQ(known.score(), 100.0);
    EXPECT_EQ(scorer.scores().size(), 1u);
}

TEST(LangidScoring, AFixedLanguageIsTheOnlyCandidateOfItsEncoding) {
    langid_scorer scorer(256);
    add_language(scorer, "cp_1252", "english", score_table({{"a", 0.0}}));
    add_language(scorer, "cp_1252", "french", score_table({{"a", 0.0}}));
    std::vector<character> c = chars_of("a");
    scorer.begin_candidates();
    // With french fixed, english in the same encoding is not scored.
    scorer.score_candidate("cp_1252", c.data(), c.size(), "plaintext", "french");
    ASSERT_EQ(scorer.scores().size(), 1u);
    EXPECT_STREQ(scorer.scores()[0].language(), "french");
    // An encoding without languages adds nothing.
    scorer.score_candidate("koi8_r", c.data(), c.size(), "plaintext", nullptr);
    EXPECT_EQ(scorer.scores().size(), 1u);
}

TEST(LangidScoring, AccumulatedScoresStartAfreshForEachBlock) {
    langid_scorer scorer(256);
    add_language(scorer, "cp_1252", "english", score_table({{"a", 0.0}}));
    add_language(scorer, "utf_8", "english", score_table({{"a", 0.0}}));
    std::vector<character> c = chars_of("a");
    // score_languages leaves totals in place; begin_candidates then zeroes them in every encoding.
    scorer.score_languages("cp_1252", c.data(), c.size(), 0);
    scorer.score_languages("utf_8", c.data(), c.size(), 0);
    scorer.begin_candidates();
    EXPECT_EQ(scorer.language_list("cp_1252")->front().accumulated_score(), 0.0);
    EXPECT_EQ(scorer.language_list("utf_8")->front().accumulated_score(), 0.0);
}

TEST(LangidScoring, TooFewLambdaValuesFailTheBoundsCheck) {
    langid_scorer scorer(256);
    // Only two lambdas, but "abc" makes a trigram hit, so the lambda lookup throws.
    add_language(scorer, "cp_1252", "english", score_table({{"abc", 1.0}}), {0.5, 0.5});
    std::vector<character> c = chars_of("abc");
    EXPECT_THROW(scorer.score_languages("cp_1252", c.data(), c.size(), 0), internal_assertion_failure);
}

TEST(LangidScoringTables, SetupTransformsAlphaValues) {
    // Names are copied, counters start at zero, and the alpha values are transformed: 0.0 becomes
    // log10 of the detection size 256 and 744.0 becomes 3.0.
    language_info l = langid_scorer::language_setup("english", doubles({0.6, 0.3, 0.1}), doubles({0.0, 744.0}), 256);
    EXPECT_STREQ(l.name(), "english");
    EXPECT_STREQ(l.second_name(), "");
    EXPECT_EQ(l.window_score(), 0.0);
    EXPECT_EQ(l.accumulated_score(), 0.0);
    EXPECT_EQ(l.hit_count(), 0u);
    ASSERT_EQ(l.lambda_values().size(), 3u);
    EXPECT_EQ(l.lambda_values()[2], 0.1);
    ASSERT_EQ(l.alpha_values().size(), 2u);
    EXPECT_DOUBLE_EQ(l.alpha_values()[0], std::log10(256.0));
    EXPECT_DOUBLE_EQ(l.alpha_values()[1], 3.0);
}

TEST(LangidScoringTables, RemovingLanguages) {
    langid_scorer scorer(256);
    add_language(scorer, "cp_1252", "english", score_table({{"a", 0.0}}));
    add_language(scorer, "cp_1252", "french", score_table({{"a", 1.0}}));
    // Removing english drops it from the list and its entry from the map's n-gram "a".
    scorer.remove_language("cp_1252", "english");
    ASSERT_NE(scorer.language_list("cp_1252"), nullptr);
    EXPECT_EQ(scorer.language_list("cp_1252")->size(), 1u);
    std::vector<character> c = chars_of("a");
    resizable_array<unsigned long> ids;
    scorer.frequency_map("cp_1252")->find(c.data(), 1, ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(scorer.frequency_map("cp_1252")->entries(ids[1])->size(), 1u);

    scorer.remove_language("cp_1252", "german");  // not there: nothing happens
    // A null encoding removes nothing.
    scorer.remove_language(nullptr, "french");
    EXPECT_EQ(scorer.language_list("cp_1252")->size(), 1u);
    scorer.remove_language("cp_1252", "french");
    // Removing the last language drops the encoding's language list while its map stays.
    EXPECT_EQ(scorer.language_list("cp_1252"), nullptr);
    EXPECT_NE(scorer.frequency_map("cp_1252"), nullptr);  // the map stays

    // clear drops the maps as well.
    scorer.clear();
    EXPECT_EQ(scorer.frequency_map("cp_1252"), nullptr);
}

}  // namespace
}  // namespace velnor

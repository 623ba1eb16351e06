/*
 * Checks pq_case_normalization, which copies each sentence's terms into a new term graph and gives
 * a capitalised first word a lower-case alternative term. graphs() builds a segmentation double
 * from the text and a document-analysis double whose sentence rows are half-open ranges of term
 * numbers. It then builds the stage, renders each sentence's copied graph with term numbers and
 * reads term_number_limit. Static helpers decide which leading punctuation keeps the sentence
 * start open, and bad sentence rows are refused in the stage's constructor.
 */
#include "entities/engine/pq_case_normalization.h"

#include "kit/foundation/failure.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/test_configuration.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velnor_test::document_analysis_double;
using velnor_test::segmentation_double;
using velnor_test::term_graph;

namespace {

struct EngineCaseNormalization : ::testing::Test {
    // The term graph of each sentence, with the terms' numbers.
    std::vector<std::vector<std::string>> graphs(const std::string& text,
                                                const std::vector<document_analysis_double::sentence_rows>& sentences,
                                                const char* language = "english") {
        segmentation_double terms(platform.get(), velnor_test::rows_of(text));
        document_analysis_double analysis(platform.get(), terms, sentences, language);
        pq_case_normalization stage(configuration, analysis, nullptr);
        std::vector<std::vector<std::string>> out;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            // Walks from the stage's first term of each sentence along next(), checking each copy
            // against the term it was made from.
            const velnor::term* first = stage.first_term(analysis.sentence_at(i));
            out.push_back(term_graph(first, velnor_test::show_number));
            for (const velnor::term* t = first; t; t = t->next())
                EXPECT_EQ(t->corresponding_term()->name(), t->name()) << "a copy keeps its source";
        }
        limit = stage.term_number_limit();
        return out;
    }

    velnor_test::test_platform platform;
    velnor_test::test_configuration configuration;
    unsigned int limit = 0;
};

typedef std::vector<std::vector<std::string>> graphs_t;

// The copies keep the numbers 0-3 of "The cat sat ." and the alternative "the" takes the next free
// number, 4, so the limit is 5, one past the highest.
TEST_F(EngineCaseNormalization, ACapitalAtTheSentenceStartGetsItsLowerCase) {
    EXPECT_EQ(graphs("The cat sat.", {{0, 4}}),
              (graphs_t{{"The#0 alt the#4", "cat#1", "sat#2", ".#3"}}));
    EXPECT_EQ(limit, 5u);
    // A word with further capitals inside is still lowered as a whole.
    EXPECT_EQ(graphs("McDonald works.", {{0, 3}}), (graphs_t{{"McDonald#0 alt mcdonald#3", "works#1", ".#2"}}));
}

// A leading quotation mark, or a lone apostrophe as in "' Tis", is passed over, so the word after
// it still counts as the sentence's first.
TEST_F(EngineCaseNormalization, OpeningMarksAndApostrophesKeepTheStartOpen) {
    EXPECT_EQ(graphs("\u201cHello\u201d she said.", {{0, 6}}),
              (graphs_t{{"\u201c#0", "Hello#1 alt hello#6", "\u201d#2", "she#3", "said#4", ".#5"}}));
    EXPECT_EQ(graphs("' Tis the Season", {{0, 4}}),
              (graphs_t{{"'#0", "Tis#1 alt tis#4", "the#2", "Season#3"}}));
}

TEST_F(EngineCaseNormalization, WhatKeepsTheStartOpen) {
    struct row {
        const char* term;
        bool opens;
    } rows[] = {{"\"", true},  {"(", true},      {"-", true},       {":", true},  {"`", true},
                {"\u00ab", true}, {"\u00bf", true}, {"\u2018", true}, {"\u2021", true}, {"\u2122", true},
                {"''", true},  {"--", true},     {"``", true},      {"..", true}, {"....", true},
                {"!", false},  {")", false},     {"'-", false},     {".-", false}, {"\u2022", false},
                {"A", false}};
    for (const row& r : rows) {
        segmentation_double terms(platform.get(), {{r.term, 0, 1, 1}});
        EXPECT_EQ(pq_case_normalization::is_new_sentence_punct(terms.row(0)), r.opens) << r.term;
    }
    // A term that opens with a typographic or plain apostrophe counts, while one with the
    // apostrophe only at its end does not.
    segmentation_double terms(platform.get(), {{"\u2019twas", 0, 5, 2}, {"'s", 6, 8, 2}, {"x'", 9, 11, 2}});
    EXPECT_TRUE(pq_case_normalization::begin_with_apostrophe(terms.row(0)));
    EXPECT_TRUE(pq_case_normalization::begin_with_apostrophe(terms.row(1)));
    EXPECT_FALSE(pq_case_normalization::begin_with_apostrophe(terms.row(2)));
}

TEST_F(EngineCaseNormalization, OnlyTheFirstWordOfEachSentence) {
    // Numbers run across sentences in creation order: the first sentence's copies take 0-2 and its
    // alternative 3, so the second sentence's copies start at 4 and its alternative "then" gets 8.
    EXPECT_EQ(graphs("It rained. Then Ann left.", {{0, 3}, {3, 7}}),
              (graphs_t{{"It#0 alt it#3", "rained#1", ".#2"}, {"Then#4 alt then#8", "Ann#5", "left#6", ".#7"}}));
    // A number starts the sentence too.
    EXPECT_EQ(graphs("12 Apples", {{0, 2}}), (graphs_t{{"12#0", "Apples#1"}}));
}

TEST_F(EngineCaseNormalization, JapaneseChineseAndKoreanAreOnlyCopied) {
    // Even Latin capitals at a sentence start get no alternative in these languages, and the terms
    // keep their numbers 0 and 1.
    for (const char* language : {"japanese", "simplified-chinese", "traditional-chinese", "korean"})
        EXPECT_EQ(graphs("The Cat", {{0, 2}}, language), (graphs_t{{"The#0", "Cat#1"}})) << language;
}

// The rows {0,2} and {2,2} make the second sentence empty, which the stage's constructor refuses
// with an assertion_failure.
TEST_F(EngineCaseNormalization, AnEmptySentenceIsRefused) {
    segmentation_double terms(platform.get(), velnor_test::rows_of("Yes. No."));
    document_analysis_double analysis(platform.get(), terms, {{0, 2}, {2, 2}});
    try {
        pq_case_normalization stage(configuration, analysis, nullptr);
        FAIL() << "an empty sentence was accepted";
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "Segment contains empty sentence(s).");
    }
}

}  // namespace

// Case normalisation: a copy of every sentence's term graph with case
// variants at sentence starts, in headings and in queries.
#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/foundation/failure.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

// Each test builds its stages from the platform and configuration that stage_resources supplies.
struct CaseNormalization : ::testing::Test {
    stage_resources r;

    // The normalised graph of a one-sentence document over the rows.
    strings normalised(const std::vector<term_row>& rows, bool heading = false, bool query = false,
                       const char* language = "english", unsigned fields = show_name) {
        // A segmentation double over the rows and one sentence spanning all of them, flagged as
        // heading or query, make a one-sentence document; the dump starts at that sentence's first
        // copied term.
        segmentation_double terms(r.platform(), rows);
        document_analysis_double::sentence_rows whole{0, rows.size(), heading, query};
        document_analysis_double analysis(r.platform(), terms, {whole}, language);
        velnor::case_normalization stage(r.configuration(), analysis, nullptr);
        return term_graph(stage.first_term(analysis.sentence_at(0)), fields);
    }
    // Splits the text with rows_of and always dumps names only.
    strings normalised(const std::string& text, bool heading = false, bool query = false,
                       const char* language = "english") {
        return normalised(rows_of(text), heading, query, language);
    }
};

// Each string is one position of the graph, the term then its alternatives; the three rows keep
// numbers 0 to 2 and the two variants take 3 and 4, with radar numbered 3 though it is listed
// last.
TEST_F(CaseNormalization, SentenceStartVariants) {
    EXPECT_EQ(normalised(rows_of("RADAR beeped."), false, false, "english", show_number),
              (strings{"RADAR#0 alt Radar#4 alt radar#3", "beeped#1", ".#2"}));
    EXPECT_EQ(normalised("A cat sat."), (strings{"A alt a", "cat", "sat", "."}));
    EXPECT_EQ(normalised("\"Hello\" she said."), (strings{"\"", "Hello alt hello", "\"", "she", "said", "."}));
    EXPECT_EQ(normalised("the Quick fox"), (strings{"the", "Quick", "fox"}));
    // Split by rows_of, "'s Gravenhage" gets no variant, but as the two hand-made rows below it
    // does; the ellipsis pair shows the same: three "." rows leave Then alone, one "..." row does
    // not.
    EXPECT_EQ(normalised("'s Gravenhage"), (strings{"'", "s", "Gravenhage"}));
    EXPECT_EQ(normalised({{"'s", 0, 2, 0}, {"Gravenhage", 3, 13, 2}}), (strings{"'s", "Gravenhage alt gravenhage"}));
    EXPECT_EQ(normalised("... Then"), (strings{".", ".", ".", "Then"}));
    EXPECT_EQ(normalised({{"...", 0, 3, 1}, {"Then", 4, 8, 2}}), (strings{"...", "Then alt then"}));
}

// The two X-RAY rows differ only in their fourth field, 0 or 2, and that changes the middle
// variant from X-Ray to X-ray; the Mc/Donald rows likewise gain mc/Donald only with 2.
TEST_F(CaseNormalization, FormsOfOneWord) {
    const struct {
        term_row row;
        const char* graph;
    } cases[] = {
        {{"X-RAY", 0, 5, 0}, "X-RAY alt X-Ray alt x-ray"},
        {{"X-RAY", 0, 5, 2}, "X-RAY alt X-ray alt x-ray"},
        {{"A/B", 0, 3, 0}, "A/B alt a/b"},
        {{"Mc/Donald", 0, 9, 0}, "Mc/Donald alt mc/donald"},
        {{"Mc/Donald", 0, 9, 2}, "Mc/Donald alt mc/Donald"},
        {{"I\xCC\x87stanbul", 0, 9, 2}, "I\xCC\x87stanbul alt istanbul"},
        {{"\xC3\x89T\xC3\x89", 0, 3, 2}, "\xC3\x89T\xC3\x89 alt \xC3\x89t\xC3\xA9 alt \xC3\xA9t\xC3\xA9"},
    };
    // Each row is a sentence on its own, so a single graph line is expected.
    for (const auto& c : cases)
        EXPECT_EQ(normalised({c.row}), strings{c.graph}) << c.row.text;
}

// In a heading each capitalised word gets a lowercase variant and "of" none; in a query lowercase
// words gain capitalised and upper-case forms, and the one-letter x gains only X.
TEST_F(CaseNormalization, HeadingsAndQueries) {
    EXPECT_EQ(normalised("The Art of War", true), (strings{"The alt the", "Art alt art", "of", "War alt war"}));
    EXPECT_EQ(normalised("red car x", false, true), (strings{"red alt Red alt RED", "car alt Car alt CAR", "x alt X"}));
    EXPECT_EQ(normalised({{"a/b", 0, 3, 0}}, false, true), (strings{"a/b alt A/B"}));
    EXPECT_EQ(normalised({{"a/b", 0, 3, 2}}, false, true), (strings{"a/b alt A/b alt A/B"}));
}

// A sentence whose terms form one chain is copied the short way; with an
// alternative for its first two words it goes the general way. The chain's
// terms must come out the same: the first with the alternative added last,
// every other one alike.
TEST_F(CaseNormalization, ChainsReadAsTheGeneralWayReadsThem) {
    const struct {
        const char* text;
        bool heading;
        bool query;
    } cases[] = {
        {"Red cars rust. \"Then\" IT stops: Now RADAR.", false, false},
        {"the Quick fox - Jumps", false, false},
        {"Of Mice and Men", true, false},
        {"red car x", false, true},
        {"A B", false, false},
    };
    for (const auto& c : cases) {
        const std::vector<term_row> rows = rows_of(c.text);
        const strings chain = normalised(rows, c.heading, c.query);

        segmentation_double terms(r.platform(), rows);
        // Joins the first two rows into one alternative on the first position; for "A B" that
        // alternative is "A B".
        terms.add_alternative(0, {rows[0].text + " " + rows[1].text, rows[0].start, rows[1].end, 2}, 2);
        document_analysis_double::sentence_rows whole{0, rows.size(), c.heading, c.query};
        document_analysis_double analysis(r.platform(), terms, {whole}, "english");
        velnor::case_normalization stage(r.configuration(), analysis, nullptr);
        const strings lattice = term_graph(stage.first_term(analysis.sentence_at(0)), show_name);

        // The joined alternative sits on the first line, so the line count does not change.
        ASSERT_EQ(lattice.size(), chain.size()) << c.text;
        // The first line must start with the chain's first line plus " alt ": for the query case
        // "red alt Red alt RED alt " followed by the joined alternative.
        EXPECT_EQ(lattice[0].compare(0, chain[0].size() + 5, chain[0] + " alt "), 0) << lattice[0];
        EXPECT_EQ(strings(lattice.begin() + 1, lattice.end()), strings(chain.begin() + 1, chain.end())) << c.text;
    }
}

// For these languages neither a sentence start nor a query adds variants.
TEST_F(CaseNormalization, NoVariantsWhereCaseSaysNothing) {
    for (const char* language : {"korean", "japanese", "simplified-chinese", "traditional-chinese"}) {
        EXPECT_EQ(normalised("RADAR Beeped.", false, false, language), (strings{"RADAR", "Beeped", "."}));
        EXPECT_EQ(normalised("red car", false, true, language), (strings{"red", "car"}));
    }
}

// Sentence 0 is rows 0 to 2 and sentence 1 rows 3 and 4; the joined "New York" gets number 2,
// pushing "is" to 3, and the single variant new takes 4.
TEST_F(CaseNormalization, CopiesLeadBackToTheirSources) {
    segmentation_double terms(r.platform(), rows_of("New York is big."));
    velnor::term* joined = terms.add_alternative(0, {"New York", 0, 8, 0}, 2);
    document_analysis_double analysis(r.platform(), terms, {{0, 3}, {3, 5}});
    velnor::case_normalization stage(r.configuration(), analysis, nullptr);
    const velnor::term* first = stage.first_term(analysis.sentence_at(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(term_graph(first, show_all),
              (strings{"New(0-3,2)#0 alt new(0-3,2)#4 alt New York(0-8,0)#2", "York(4-8,2)#1", "is(9-11,2)#3"}));
    // Each copy leads back through corresponding_term to the segmentation's own term, including
    // the joined alternative.
    EXPECT_EQ(first->corresponding_term(), terms.row(0));
    EXPECT_EQ(first->next()->corresponding_term(), terms.row(1));
    const velnor::term* copied_joined = first->alternative()->alternative();
    EXPECT_EQ(copied_joined->corresponding_term(), joined);
    // The paths rejoin on one copy, and the sentence's end is not copied.
    EXPECT_EQ(copied_joined->next(), first->next()->next());
    EXPECT_EQ(copied_joined->next()->next(), nullptr);
    // big is lowercase, so sentence 1 is copied without variants and its first copy leads back to
    // row 3.
    EXPECT_EQ(term_graph(stage.first_term(analysis.sentence_at(1))), (strings{"big", "."}));
    EXPECT_EQ(stage.first_term(analysis.sentence_at(1))->corresponding_term(), terms.row(3));
    // Seven numbers: five rows, the joined alternative and the one lowercase variant.
    EXPECT_EQ(stage.term_number_limit(), 7u);
    EXPECT_EQ(stage.end_term(analysis.sentence_at(0)), nullptr);
    EXPECT_EQ(&stage.get_platform(), &r.platform());
}

// Every row is the lowercase w, so no variants are added and the limit counts only the 1500 rows;
// the last copy keeps its source's number 1499.
TEST_F(CaseNormalization, LongSentencesGrowTheCopyTable) {
    std::vector<term_row> rows;
    for (unsigned long i = 0; i < 1500; ++i)
        rows.push_back({"w", 2 * i, 2 * i + 1, 2});
    segmentation_double terms(r.platform(), rows);
    document_analysis_double analysis(r.platform(), terms, {{0, rows.size()}});
    velnor::case_normalization stage(r.configuration(), analysis, nullptr);
    EXPECT_EQ(stage.term_number_limit(), 1500u);
    const velnor::term* last = stage.first_term(analysis.sentence_at(0));
    while (last->next())
        last = last->next();
    EXPECT_EQ(last->corresponding_term(), terms.row(1499));
    EXPECT_EQ(last->number(), 1499);
}

// The same through the general way: an alternative at the start keeps the
// sentence from being a single chain.
TEST_F(CaseNormalization, LongLatticeSentencesGrowTheCopyTable) {
    std::vector<term_row> rows;
    for (unsigned long i = 0; i < 1500; ++i)
        rows.push_back({"w", 2 * i, 2 * i + 1, 2});
    segmentation_double terms(r.platform(), rows);
    terms.add_alternative(0, {"w w", 0, 3, 2}, 2);
    document_analysis_double analysis(r.platform(), terms, {{0, rows.size()}});
    velnor::case_normalization stage(r.configuration(), analysis, nullptr);
    EXPECT_EQ(stage.term_number_limit(), 1501u);
    const velnor::term* last = stage.first_term(analysis.sentence_at(0));
    while (last->next())
        last = last->next();
    EXPECT_EQ(last->corresponding_term(), terms.row(1499));
    EXPECT_EQ(last->number(), 1500);
}

// The second sentence covers rows 2 to 2, no rows at all, and building the stage must throw with
// this exact text.
TEST_F(CaseNormalization, EmptySentencesAreRefused) {
    segmentation_double terms(r.platform(), rows_of("One. Two."));
    document_analysis_double analysis(r.platform(), terms, {{0, 2}, {2, 2}});
    try {
        velnor::case_normalization stage(r.configuration(), analysis, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::assertion_failure& e) {
        EXPECT_EQ(std::string(e.what()), "Segment contains empty sentence(s).");
    }
    // Passing null to delete_case_normalization must return without throwing for the test to pass.
    velnor::delete_case_normalization(nullptr);
}

// With "Maj." handed to rows_of, the real document analysis builds a lattice of four sentences,
// some reachable only through an alternative.
TEST_F(CaseNormalization, EverySentenceOfTheLatticeIsNormalised) {
    r.document_analysis_defaults();
    const std::string text = "Ask Maj. Reed now. Then go.";
    segmentation_double terms(r.platform(), rows_of(text, {"Maj."}));
    segment_builder b(r.platform());
    b.text(text).language("english");
    velnor::document_analysis analysis(r.configuration(), b.get(), terms, nullptr);
    velnor::case_normalization stage(r.configuration(), analysis, nullptr);
    strings first_words;
    for (const std::string& line : sentence_lattice(analysis.first_paragraph()->first_sentence()))
        first_words.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(first_words, (strings{"#0", "#1", "#2", "#3"}));
    strings graphs;
    for (unsigned n = 0; n < analysis.sentence_number_limit(); ++n) {
        const velnor::sentence* s = analysis.first_paragraph()->first_sentence();
        // Find sentence n through the lattice.
        std::vector<const velnor::sentence*> queue{s};
        // A breadth-first walk over next and alternative links; there is no visited set, so a
        // sentence reached by two paths can be queued twice, but the walk stops at the first
        // match.
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (queue[i]->number() == static_cast<int>(n)) {
                graphs.push_back(alternatives(*stage.first_term(queue[i])));
                break;
            }
            if (queue[i]->next())
                queue.push_back(queue[i]->next());
            if (queue[i]->alternative())
                queue.push_back(queue[i]->alternative());
        }
    }
    // Sentences 0 and 3 both begin with Ask; every sentence, on either path, gets its first word's
    // lowercase variant.
    EXPECT_EQ(graphs, (strings{"Ask alt ask", "Then alt then", "Reed alt reed", "Ask alt ask"}));
}

}  // namespace

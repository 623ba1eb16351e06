/*
 * Exercises PQ_Normalizer_Impl against configuration and lexicon files written into a resource
 * tree. normalize looks up a category's lexicon for the given language and returns its answer, or
 * the input text when there is none. DATE answers in tagged form, and plain dates in the text, are
 * rewritten into year-month-day order. The tests also check that an uninstalled language or a
 * broken configuration throws without spoiling later calls. Other tests check that testNormalizer
 * prints its answer and that eight threads sharing one normaliser agree with a single thread.
 */
#include "entities/engine/pq_normalizer_impl.h"

#include "entities/engine/types/pq_error.h"
#include "tests/support/engine/entity_maker.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"
#include "tests/support/resources/normaliser_lexicon.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using velnor_test::engine_string;
using velnor_test::utf8;

namespace {

// The fixture writes the english files before any test body runs, so tests may add further files
// and then construct the normaliser.
struct EntityNormaliser : ::testing::Test {
    EntityNormaliser() {
        // PERSON and DATE name the lexicons "per" and "date", whose files follow the
        // english-pq-<name>-nr.stemmer pattern below, while PLACE lists no lexicon.
        files.normaliser("english", {{{"PERSON", "", {{"per"}}}, {"DATE", "", {{"date"}}}, {"PLACE", "", {}}}});
        files.write_bytes("english-pq-per-nr.stemmer", velnor_test::normaliser_lexicon({{"Bill", "William"}}));
        // Odd, Cut and Cut2 hold malformed tagged answers that the Dates test expects back
        // unchanged.
        files.write_bytes("english-pq-date-nr.stemmer",
                          velnor_test::normaliser_lexicon({{"Xmas", "<D>25</D><M>12</M>"},
                                                           {"Nov5", "<D>05</D><M>11</M><Y>2011</Y>"},
                                                           {"Nov6", "<D>06</D><M>11</M><Y>2011</Y><S>ad</S>"},
                                                           {"Odd", "<X>06</X><M>11</M>"},
                                                           {"Cut", "<D>06</D><M>11</M><Y>2011</Y><S>abcdefgh"},
                                                           {"Cut2", "<D>06</D><M>11</M><Y>2011</Y><Y>201</Y"}}));
    }
    // Wraps normalize, converting between std::string and CvPQString, with english as the default
    // language.
    std::string normalize(PQ_Normalizer_Impl& n, const std::string& text, const std::string& category,
                          const char* language = "english") {
        CvPQString out;
        n.normalize(engine_string(text), engine_string(category), language, out);
        return utf8(out);
    }

    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
};

TEST_F(EntityNormaliser, TheCategorysLexiconGivesTheNormalForm) {
    PQ_Normalizer_Impl n(tree.root().c_str());
    EXPECT_EQ(normalize(n, "Bill", "PERSON"), "William");
    EXPECT_EQ(normalize(n, "Tom", "PERSON"), "Tom");      // no answer: the text
    EXPECT_EQ(normalize(n, "Bill", "PLACE"), "Bill");     // no grouper for the category
    EXPECT_EQ(normalize(n, "Bill", "COMPANY"), "Bill");   // not in the table
}

TEST_F(EntityNormaliser, Dates) {
    PQ_Normalizer_Impl n(tree.root().c_str());
    struct row {
        const char* text;
        const char* normalised;
    } rows[] = {
        {"12/25/2011", "2011-12-25"},  {"2011-12-25", "2011-12-25"}, {"25/12/11", "25/12/11"},
        {"12/25", "12/25"},            {"12345/1/2000", "2000-00-01"}, {"1\\2\\1999", "1999-01-02"},
        {"12/2011/25", "12/2011/25"},  // the large number in the middle
        {"Xmas", "12-25"},             // day and month
        {"Nov5", "2011-11-05"},        {"Nov6", "2011-11-06ad"},
        {"Odd", "<X>06</X><M>11</M>"},  // an unknown tag stops the reading
        {"Cut", "<D>06</D><M>11</M><Y>2011</Y><S>abcdefgh"},  // no '<' after the extra value
        {"Cut2", "<D>06</D><M>11</M><Y>2011</Y><Y>201</Y"},   // the last field does not fit
    };
    // Plain dates are read month first: 12/25/2011 gives 2011-12-25 and 1\2\1999 gives 1999-01-02,
    // while 25/12/11 and 12/25 come back unchanged. Tagged answers become year-month-day with any
    // <S> value appended, so Nov6 gives 2011-11-06ad.
    for (const row& r : rows)
        EXPECT_EQ(normalize(n, r.text, "DATE"), r.normalised) << r.text;
}

TEST(EntityNormaliserDates, TaggedFormsOfEveryLength) {
    struct row {
        const char* answer;
        const char* normalised;
    } rows[] = {
        {"<D>05</D><M>12</M><Y>2011</Y>", "2011-12-05"},
        {"<M>12</M><D>05</D>", "12-05"},
        {"<D>05</D><M>12</M><Y>2011</Y><S>abc</S>", "2011-12-05abc"},
        {"<D>05</D><M>12</M><Y>2011</Y><S>abcd</S>", "2011-12-05abcd"},
        {"<D>05</D><M>12</M><Y>2011</Y><S>abcdefgh", "<D>05</D><M>12</M><Y>2011</Y><S>abcdefgh"},
        {"<D>05</D><M>12</M><Y>2011</Y><S>a<cdefgh", "<D>05</D><M>12</M><Y>2011</Y><S>a<cdefgh"},
        {"<D>05</D><M>12</M><Y>20", "the text"},  // not a length of the form: the text is read instead
    };
    for (const row& r : rows) {
        CvPQString out = engine_string(r.answer);
        // out holds the lexicon answer going in and the normalised form coming out. The last
        // argument is the original text, which is parsed when the answer cannot be read.
        PQ_Normalizer_Impl::normalizeDate("english", out, engine_string("the text"));
        EXPECT_EQ(utf8(out), r.normalised) << r.answer;
    }
}

TEST_F(EntityNormaliser, EveryLanguageIsCheckedForItsInstallation) {
    PQ_Normalizer_Impl n(tree.root().c_str());
    // Asking twice shows that a failed check is not remembered as success; each time the error
    // names the language and carries number 253.
    for (int i = 0; i < 2; ++i) {
        try {
            normalize(n, "Bill", "PERSON", "klingon");
            FAIL();
        } catch (const PQ_Error& e) {
            EXPECT_STREQ(e.what(), "Support for klingon is not currently installed.");
            EXPECT_EQ(e.errnum(), 253);
        }
    }
    // English still answers after the failures.
    EXPECT_EQ(normalize(n, "Bill", "PERSON"), "William");
    try {
        normalize(n, "Bill", "PERSON", "vulcan");  // a later language too
        FAIL();
    } catch (const PQ_Error& e) {
        EXPECT_STREQ(e.what(), "Support for vulcan is not currently installed.");
    }
}

TEST_F(EntityNormaliser, AFailedReadLeavesTheNormaliserUsable) {
    // The german file leaves its list unclosed, and the failure surfaces on the first normalize
    // call for german, not in the constructor.
    files.write_bytes("german-pq-nr.config", "<list category=\"PERSON\"><item grouperID=\"x\"></list");
    PQ_Normalizer_Impl n(tree.root().c_str());
    EXPECT_ANY_THROW(normalize(n, "Bill", "PERSON", "german"));
    EXPECT_ANY_THROW(normalize(n, "Bill", "PERSON", "german"));  // no lock left held
    EXPECT_EQ(normalize(n, "Bill", "PERSON"), "William");
}

TEST_F(EntityNormaliser, AMissingLexiconIsReported) {
    // french's PERSON entry names a lexicon "nope" whose file is never written.
    files.normaliser("french", {{{"PERSON", "", {{"nope"}}}}});
    PQ_Normalizer_Impl n(tree.root().c_str());
    EXPECT_ANY_THROW(normalize(n, "Bill", "PERSON", "french"));
    EXPECT_EQ(normalize(n, "Bill", "PERSON"), "William");
}

TEST_F(EntityNormaliser, DiagnosticOutput) {
    PQ_Normalizer_Impl n(tree.root().c_str());
    testing::internal::CaptureStdout();
    // The output is a header line, a label line and the normalised string, each ended by a
    // newline.
    n.testNormalizer("PERSON", "Bill", "english");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Internal Normalizer Response:\nNormalized String:\nWilliam\n");
}

struct EntityNormaliserConcurrency : EntityNormaliser {};

TEST_F(EntityNormaliserConcurrency, EightThreadsAgreeWithOne) {
    PQ_Normalizer_Impl n(tree.root().c_str());
    const std::vector<std::pair<std::string, std::string>> work = {
        {"Bill", "PERSON"}, {"Tom", "PERSON"}, {"Xmas", "DATE"}, {"12/25/2011", "DATE"}, {"Bill", "PLACE"}};
    std::vector<std::string> expected;
    for (const auto& w : work)
        expected.push_back(normalize(n, w.first, w.second));
    // A second, newly built instance is used so that the threads' calls are the first it serves.
    // Meanwhile n has already answered the same work on one thread.
    PQ_Normalizer_Impl shared(tree.root().c_str());
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (const auto& w : work) {
                    CvPQString out;
                    shared.normalize(engine_string(w.first), engine_string(w.second), "english", out);
                    // Only the first round is kept; the other four rounds keep the instance under
                    // shared load.
                    if (round == 0)
                        results[t].push_back(utf8(out));
                }
        });
    for (std::thread& t : threads)
        t.join();
    // Every thread must match the single-threaded answers in the same order.
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

}  // namespace

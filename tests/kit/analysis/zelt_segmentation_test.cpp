// N-gram (ZELT) segmentation: runs cut at white space and punctuation as
// configured per language, whole runs or overlapping n-grams, filter words.
#include "kit/analysis/word_segmentation.h"
#include "kit/foundation/failure.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace velnor_test;

struct ZeltSegmentation : ::testing::Test {
    // Holds the configuration and platform. Each test builds a new fixture, so a test that never
    // calls settings has no configuration resource at all.
    stage_resources r;

    // One language's entries: white space and punctuation splitting, the
    // order and filter words.
    void settings(const char* language, bool white_space, bool punctuation, const char* order,
                  const std::vector<std::string>& filter_words = {}) {
        // Writes one resource under the name "unsupported_config". When settings is called twice
        // in one test, the stage built next reads the later call's values.
        config_markup file;
        // Each key opens a list for one language, adds its item, then closes both the list and the
        // key.
        file.open("tokenize-whitespace").list(language).item(white_space ? "true" : "false").close().close();
        file.open("tokenize-punctuation").list(language).item(punctuation ? "true" : "false").close().close();
        file.open("tokenize-ngram-order").list(language).item(order).close().close();
        // The filter word list is always written, even when it is empty.
        file.open("filter-word-list").list(language);
        for (const std::string& w : filter_words)
            file.item(w);
        file.close().close();
        r.put_config("unsupported_config", file);
    }
    std::string terms(segment_builder& b, unsigned fields = show_offsets) {
        std::unique_ptr<velnor::word_segmentation> stage(
            new velnor::word_segmentation(r.configuration(), b.get(), "unused", true, true));
        // The stage is expected to cap tokens and terms at the same number and to leave no end
        // term.
        EXPECT_EQ(stage->token_number_limit(), stage->term_number_limit());
        EXPECT_EQ(stage->end_term(), nullptr);
        return dump_terms(stage->first_term(), fields);
    }
    std::string terms(const std::string& text, const char* language = "khmer") {
        segment_builder b(r.platform());
        b.text(text).language(language);
        return terms(b);
    }
};

// Order "0" keeps whole runs. Order "2" gives overlapping bigrams that step by one, and drops runs
// shorter than that, such as "d" in "abc d". With white space splitting off, a gram can cross
// spaces: "ab cd" at order 3 gives "ab ", "b c" and " cd".
TEST_F(ZeltSegmentation, RunsAndNgrams) {
    const struct {
        bool white_space, punctuation;
        const char* order;
        const char* text;
        const char* terms;
    } cases[] = {
        {true, false, "2", "abcd", "ab(0-2,0) bc(1-3,0) cd(2-4,0)"},
        {true, false, "2", "abc d", "ab(0-2,0) bc(1-3,0)"},
        {true, false, "12", "abcdefg hi", "abcde(0-5,0) bcdef(1-6,0) cdefg(2-7,0)"},
        {true, true, "0", "ab, cd", "ab(0-2,0) cd(4-6,0)"},
        {true, false, "0", "ab, cd", "ab,(0-3,0) cd(4-6,0)"},
        {false, false, "0", "ab, cd", "ab, cd(0-6,0)"},
        {false, false, "3", "ab cd", "ab (0-3,0) b c(1-4,0)  cd(2-5,0)"},
        {true, false, "0", "  ab  ", "ab(2-4,0)"},
        {true, true, "1", "a.b", "a(0-1,0) b(2-3,0)"},
    };
    for (const auto& c : cases) {
        settings("khmer", c.white_space, c.punctuation, c.order);
        EXPECT_EQ(terms(c.text), c.terms) << c.text << " order " << c.order;
    }
}

// A filter word removes only the term equal to it. For "abcd" at order 2, "bc" is dropped while
// "ab" and "cd" stay.
TEST_F(ZeltSegmentation, FilterWordsMakeNoTerms) {
    settings("khmer", true, false, "0", {"the"});
    EXPECT_EQ(terms("the cat the"), "cat(4-7,0)");
    settings("khmer", false, false, "2", {"bc"});
    EXPECT_EQ(terms("abcd"), "ab(0-2,0) cd(2-4,0)");
}

// Lao has no entry of its own, so its settings come from "other".
TEST_F(ZeltSegmentation, LanguagesWithoutEntryTakeOther) {
    settings("other", true, false, "0");
    EXPECT_EQ(terms("ab cd", "lao"), "ab(0-2,0) cd(3-5,0)");
}

TEST_F(ZeltSegmentation, OffsetsIgnoreGapsAndTermsViewTheSegment) {
    settings("khmer", true, false, "0");
    segment_builder b(r.platform());
    // The text starts at offset 30. The term offsets show that the gap does not shift them.
    b.text("abcd ef", 30).gap(2, 5).language("khmer");
    EXPECT_EQ(terms(b, show_all), "abcd(30-34,0)#0 ef(35-37,0)#1");
    std::unique_ptr<velnor::word_segmentation> stage(
        new velnor::word_segmentation(r.configuration(), b.get(), nullptr, false, true));
    // The first term's name points at the same characters as the segment's first text unit.
    EXPECT_EQ(stage->first_term()->name().characters(), b.get().first_text_unit()->characters().characters());
}

TEST_F(ZeltSegmentation, WinsOverTheLanguage) {
    settings("japanese", true, false, "0");
    // A Japanese segment is still cut by this stage, with the Japanese entry.
    EXPECT_EQ(terms("ab cd", "japanese"), "ab(0-2,0) cd(3-5,0)");
}

TEST_F(ZeltSegmentation, MissingConfigurationPasses) {
    segment_builder b(r.platform());
    b.text("ab").language("khmer");
    try {
        terms(b);
        ADD_FAILURE() << "built without its configuration";
    } catch (const velnor::file_not_found& e) {
        // With no settings call, building the stage throws, naming the missing resource.
        EXPECT_EQ(std::string(e.what()), "no resource " + r.name_of("unsupported_config"));
    }
}

}  // namespace

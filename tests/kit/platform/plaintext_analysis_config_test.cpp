/*
 * Tests how plaintext_config, analysis_markup_config and analysis_language_config read markup
 * files built with config_markup. Covered cases are defaults from an empty file, later number
 * items overwriting earlier ones, list items filling sets without duplicates, and the exact
 * refusal messages. refusal_of reads a file that must fail with error 8 against the shared id and
 * returns the message, so each table-driven case only compares text. The last test goes through
 * read_built, which keeps element names as written, to show that keywords and compare() match
 * exactly.
 */
#include "kit/platform/analysis_config.h"
#include "kit/platform/plaintext_config.h"

#include "tests/kit/platform/config_reading.h"
#include "tests/kit/platform/config_test_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::config_markup;
using velnor_test::holds;
using velnor_test::refused;

namespace {

// Every configuration here is identified by this string. Number refusals quote it as "(file:
// /kit/analysis)".
const char* const id = "/kit/analysis";

// One allocator at namespace scope outlives every plaintext_config built from it.
new_delete_memory_allocator memory;

template <class Config>
std::string refusal_of(Config& config, const config_markup& file) {
    // refused runs the read and captures the failure's number, resource and message, so the checks
    // below apply to every refusal case.
    velnor_test::refusal r = refused([&] { velnor_test::read_file(config, file); });
    EXPECT_EQ(r.number, 8) << r.message;
    EXPECT_EQ(r.resource, id);
    return r.message;
}

}  // namespace

TEST(PlaintextConfig, EmptyFileGivesTheDefaults) {
    plaintext_config config(memory, id);
    velnor_test::read_file(config, config_markup());
    // Defaults: segments of at most 131072 and 3 paragraphs per segment.
    EXPECT_EQ(config.get_maximum_segment_size(), 131072u);
    EXPECT_EQ(config.get_paragraphs_in_segment(), 3u);
    EXPECT_TRUE(config.uncapitalized_title_words().empty());
}

TEST(PlaintextConfig, LaterItemsOverwriteNumbers) {
    config_markup file;
    // Two items under one number keyword: the later one, 2000, wins. "of" given twice is kept
    // once, so the word set has size 2. "paragraphs" is only a prefix of a keyword and is skipped
    // without refusal.
    file.open("maximum-segment-size").item("1000").item("2000").close()
        .open("paragraphs-in-segment").item("7").close()
        .open("uncapitalized-title-words").item("of").item("the").item("of").close()
        .open("paragraphs").item("x").close();  // a prefix of no keyword: skipped
    plaintext_config config(memory, id);
    velnor_test::read_file(config, file);
    EXPECT_EQ(config.get_maximum_segment_size(), 2000u);
    EXPECT_EQ(config.get_paragraphs_in_segment(), 7u);
    EXPECT_EQ(config.uncapitalized_title_words().size(), 2u);
    EXPECT_TRUE(holds(config.uncapitalized_title_words(), "the"));
}

TEST(PlaintextConfig, NoParagraphLimitIsZeroNotARefusal) {
    config_markup file;
    // Zero is accepted and stored as 0, not refused as out of range.
    file.open("paragraphs-in-segment").item("0").close();
    plaintext_config config(memory, id);
    velnor_test::read_file(config, file);
    EXPECT_EQ(config.get_paragraphs_in_segment(), 0u);
}

TEST(PlaintextConfig, RefusedFiles) {
    struct refused_file {
        std::function<void(config_markup&)> write;
        std::string expected;
    };
    // Each case starts from a fresh file and configuration. Items outside a keyword, comments or
    // other elements inside a keyword, nested lists, items without a key attribute and bad numbers
    // are each refused.
    const std::vector<refused_file> cases = {
        {[](config_markup& f) { f.item("1"); }, "An \"item\" or \"list\" markup must be nested"},
        {[](config_markup& f) { f.list("x").close(); }, "An \"item\" or \"list\" markup must be nested"},
        {[](config_markup& f) { f.open("paragraphs-in-segment").comment("three").item("3").close(); },
         "Only \"item\" or \"list\" markup can be nested"},
        {[](config_markup& f) { f.open("paragraphs-in-segment").element("value").close(); },
         "Only \"item\" or \"list\" markup can be nested"},
        {[](config_markup& f) { f.open("uncapitalized-title-words").list("en").close().close(); },
         "Plaintext configuration does not expect a nested \"list\" markup"},
        {[](config_markup& f) { f.open("maximum-segment-size").element("item").close(); },
         "No first attribute found within the \"item\" markup"},
        {[](config_markup& f) {
             // The attribute name is compared exactly, so "Key" is refused where "key" is
             // expected.
             f.open("maximum-segment-size").element("item", {{"Key", "5"}}).close();
         },
         "The first attribute in the \"item\" markup must be \"key\""},
        // Numbers are checked instead of being read as garbage.
        {[](config_markup& f) { f.open("maximum-segment-size").item("1x").close(); },
         "The value \"1x\" is not a decimal integer (file: /kit/analysis)"},
        {[](config_markup& f) { f.open("paragraphs-in-segment").item("-3").close(); },
         "The value \"-3\" is not an integer in the allowed range (file: /kit/analysis)"},
    };
    for (const refused_file& c : cases) {
        config_markup file;
        c.write(file);
        plaintext_config config(memory, id);
        // file.source() prints the markup of a failing case.
        EXPECT_EQ(refusal_of(config, file), c.expected) << file.source();
    }
}

TEST(AnalysisMarkupConfig, EmptyFileGivesTheDefaults) {
    analysis_markup_config config(id);
    velnor_test::read_file(config, config_markup());
    // Defaults: ambiguity limit 15, token limit 1000, quote stripping off, and every markup set
    // empty.
    EXPECT_EQ(config.sentence_ambiguity_limit(), 15);
    EXPECT_EQ(config.sentence_token_limit(), 1000);
    EXPECT_FALSE(config.strip_unbalanced_quotes());
    EXPECT_TRUE(config.paragraph_breaking_markup().empty());
    EXPECT_TRUE(config.sentence_breaking_markup().empty());
    EXPECT_TRUE(config.title_enclosing_markup().empty());
    EXPECT_TRUE(config.query_enclosing_markup().empty());
    EXPECT_TRUE(config.document_enclosing_markup().empty());
}

TEST(AnalysisMarkupConfig, SettingsOfAFullFile) {
    config_markup file;
    // Unlike plaintext_config, this reader accepts a comment nested in a keyword.
    // sentence-token-limit takes -1 because its range is signed.
    file.open("paragraph-breaking-markup").comment("blocks").item("p").item("div").close()
        .open("sentence-breaking-markup").item("br").close()
        .open("title-enclosing-markup").item("title").close()
        .open("query-enclosing-markup").item("query").close()
        .open("document-enclosing-markup").item("doc").close()
        .open("sentence-ambiguity-limit").item("20").close()
        .open("sentence-token-limit").item("-1").close()
        .open("strip-unbalanced-quotes").item("true").item("false").close();
    analysis_markup_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_TRUE(holds(config.paragraph_breaking_markup(), "p"));
    EXPECT_TRUE(holds(config.paragraph_breaking_markup(), "div"));
    EXPECT_FALSE(holds(config.paragraph_breaking_markup(), "br"));
    EXPECT_TRUE(holds(config.sentence_breaking_markup(), "br"));
    EXPECT_TRUE(holds(config.title_enclosing_markup(), "title"));
    EXPECT_TRUE(holds(config.query_enclosing_markup(), "query"));
    EXPECT_TRUE(holds(config.document_enclosing_markup(), "doc"));
    EXPECT_EQ(config.sentence_ambiguity_limit(), 20);
    // A 32-bit value widened with its sign.
    EXPECT_EQ(config.sentence_token_limit(), -1);
    // Once set, the switch stays set.
    EXPECT_TRUE(config.strip_unbalanced_quotes());
}

TEST(AnalysisMarkupConfig, OnlyTrueSetsTheQuoteSwitch) {
    config_markup file;
    // Only the exact text "true" sets the switch: "True" does not, and "false" never clears it.
    file.open("strip-unbalanced-quotes").item("false").item("True").close();
    analysis_markup_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_FALSE(config.strip_unbalanced_quotes());
}

TEST(AnalysisMarkupConfig, RefusedFiles) {
    struct refused_file {
        std::function<void(config_markup&)> write;
        std::string expected;
    };
    const std::vector<refused_file> cases = {
        {[](config_markup& f) { f.item("p"); }, "An \"item\" or \"list\" markup must be nested"},
        {[](config_markup& f) { f.open("paragraph-breaking-markup").list("x").close().close(); },
         "Document analysis configuration does not expect a nested \"list\" markup"},
        {[](config_markup& f) { f.open("paragraph-breaking-markup").element("p").close(); },
         "Only \"item\" or \"list\" markup or comments can be nested"},
        {[](config_markup& f) { f.open("sentence-token-limit").item("2147483648").close(); },
         "The value \"2147483648\" is not an integer in the allowed range (file: /kit/analysis)"},
        {[](config_markup& f) { f.open("sentence-ambiguity-limit").item("1e3").close(); },
         "The value \"1e3\" is not a decimal integer (file: /kit/analysis)"},
    };
    for (const refused_file& c : cases) {
        config_markup file;
        c.write(file);
        analysis_markup_config config(id);
        EXPECT_EQ(refusal_of(config, file), c.expected) << file.source();
    }
}

TEST(AnalysisLanguageConfig, EachListFillsItsSet) {
    config_markup file;
    // Each keyword fills its own set. "Mr." twice is stored once, and " of" is kept apart from
    // "of" because the blank stays in the value.
    file.open("sentence-ending-punct").item(".").item("!").close()
        .open("start-bibliography-section").item("References").close()
        .open("end-bibliography-section").item("Appendix").close()
        .open("non-sentence-ending-abbrev").item("Mr.").item("Mr.").item("e.g.").close()
        .open("sentence-starts").item("However").close()
        .open("sentence-endings").item("etc.").close()
        .open("uncapitalized-title-words").comment("short words").item("of").item(" of").close();
    analysis_language_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_EQ(config.sentence_ending_punct().size(), 2u);
    EXPECT_TRUE(holds(config.sentence_ending_punct(), "!"));
    EXPECT_TRUE(holds(config.start_bibliography_section(), "References"));
    EXPECT_TRUE(holds(config.end_bibliography_section(), "Appendix"));
    // The same abbreviation twice is kept once.
    EXPECT_EQ(config.non_sentence_ending_abbrev().size(), 2u);
    EXPECT_TRUE(holds(config.sentence_starts(), "However"));
    EXPECT_TRUE(holds(config.sentence_endings(), "etc."));
    // Values are kept as written, blanks included.
    EXPECT_TRUE(holds(config.uncapitalized_title_words(), " of"));
    EXPECT_EQ(config.uncapitalized_title_words().size(), 2u);
}

TEST(AnalysisLanguageConfig, NestedListIsRefused) {
    config_markup file;
    file.open("sentence-starts").list("x").close().close();
    analysis_language_config config(id);
    EXPECT_EQ(refusal_of(config, file),
              "Document analysis configuration does not expect a nested \"list\" markup");
}

TEST(AnalysisConfigs, KeywordsAreComparedExactly) {
    // Through a segment whose names are exactly as written; the strict
    // reader lowers element names before a configuration sees them.
    config_markup file;
    // None of these names equals a keyword exactly: one is capitalized, one is a prefix, and one
    // has a trailing blank. "Item" is not read as an item markup. So nothing is set and nothing is
    // refused.
    file.open("Paragraph-Breaking-Markup").item("p").close()
        .open("paragraph-breaking").item("q").close()
        .open("Item").close()
        .open("paragraph-breaking-markup ").item("r").close();
    analysis_markup_config config(id);
    velnor_test::read_built(config, file);
    EXPECT_TRUE(config.paragraph_breaking_markup().empty());

    velnor_test::word keyword("item");
    // compare is true only when the word and the keyword are identical. Longer, shorter or
    // differently cased words fail, and two empty strings match.
    EXPECT_TRUE(config.compare(keyword, "item"));
    EXPECT_FALSE(config.compare(keyword, "items"));
    EXPECT_FALSE(config.compare(keyword, "ite"));
    EXPECT_FALSE(config.compare(velnor_test::word("ITEM"), "item"));
    EXPECT_TRUE(config.compare(velnor_test::word(""), ""));
}

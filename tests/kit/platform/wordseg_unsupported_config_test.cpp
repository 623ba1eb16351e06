/*
 * Tests that wordseg_config and unsupported_config read their settings from markup written with
 * config_markup, and that they refuse malformed files with exact messages. Each test builds a
 * file, reads it into a config named by id, and then queries the config per language and word.
 * Most files go through read_file, the strict reader. read_built instead goes through a segment
 * built from the description, which lets an empty item value reach the config. Refusals are
 * checked through refusal_of, which returns the message from bad_configuration_message; its built
 * flag selects that built path.
 */
#include "kit/platform/wordseg_config.h"

#include "tests/kit/platform/config_reading.h"
#include "tests/kit/platform/config_test_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::config_markup;
using velnor_test::refused;
using velnor_test::word;

namespace {

// The configuration name given to every config and refusal, which reappears in messages as "(file:
// /kit/wordseg)".
const char* const id = "/kit/wordseg";

// Returns the refusal message for reading file into a Config; built=true reads through the segment
// built from the description, as read_built does.
template <class Config>
std::string refusal_of(const config_markup& file, bool built = false) {
    return velnor_test::bad_configuration_message<Config>(id, file, built);
}

}  // namespace

// With no markup at all, both switches are false and no word is a prefix or suffix morpheme of any
// language.
TEST(WordsegConfig, EmptyFileGivesTheDefaults) {
    wordseg_config config(id);
    velnor_test::read_file(config, config_markup());
    EXPECT_FALSE(config.segment_whitespace());
    EXPECT_FALSE(config.segment_hiragana_on_newline());
    EXPECT_FALSE(config.is_prefix_morpheme("german", word("ab")));
    EXPECT_FALSE(config.is_suffix_morpheme("german", word("ab")));
}

// The file mixes comments, a bare item outside any list, a "note" element inside a list and a
// duplicated suffix; none of these stop the reading.
TEST(WordsegConfig, MorphemesBelongToExactlyTheirLanguage) {
    config_markup file;
    file.open("prefix-morphemes")
        .item("ignored")
        .comment("per language")
        .list("german").item("ab").comment("more").item("an").element("note").close()
        .list("dutch").item("af").close()
        .close()
        .open("suffix-morphemes").list("german").item("heit").item("heit").close().close()
        .open("segment-whitespace").item("true").close()
        .open("segment-hiragana-on-newline").comment("on").item("true").item("false").close();
    wordseg_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_TRUE(config.is_prefix_morpheme("german", word("ab")));
    EXPECT_TRUE(config.is_prefix_morpheme("german", word("an")));
    EXPECT_FALSE(config.is_suffix_morpheme("german", word("ab")));
    EXPECT_FALSE(config.is_prefix_morpheme("dutch", word("ab")));
    EXPECT_TRUE(config.is_prefix_morpheme("dutch", word("af")));
    // Language names match exactly, so "German" finds nothing under "german".
    EXPECT_FALSE(config.is_prefix_morpheme("German", word("ab")));
    // The bare "ignored" item sits outside every list, so it belongs to no language.
    EXPECT_FALSE(config.is_prefix_morpheme("german", word("ignored")));
    EXPECT_TRUE(config.is_suffix_morpheme("german", word("heit")));
    EXPECT_TRUE(config.segment_whitespace());
    // A later item overrides an earlier one.
    EXPECT_FALSE(config.segment_hiragana_on_newline());
}

// Each case writes a file that the config refuses, and the message must match exactly.
TEST(WordsegConfig, RefusedFiles) {
    struct refused_file {
        std::function<void(config_markup&)> write;
        std::string expected;
        bool built = false;
    };
    // The third case sets built, because the strict reader refuses the empty value before the
    // true/false check could see it.
    const std::vector<refused_file> cases = {
        {[](config_markup& f) { f.item("x"); }, "An \"item\" or \"list\" markup must be nested"},
        {[](config_markup& f) { f.open("segment-whitespace").item("True").close(); },
         "The allowed values are either \"true\" or \"false\" "},
        {[](config_markup& f) { f.open("segment-hiragana-on-newline").item("").close(); },
         "The allowed values are either \"true\" or \"false\" ", true},
        {[](config_markup& f) { f.open("segment-whitespace").list("x").close().close(); },
         "Only \"item\" markup or comments can be nested"},
        {[](config_markup& f) { f.open("segment-whitespace").element("item").close(); },
         "No first attribute found within the \"item\" markup"},
        {[](config_markup& f) {
             // An item written with only a "value" attribute shows that the first attribute must
             // be named "key", whatever it holds.
             f.open("segment-whitespace").element("item", {{"value", "true"}}).close();
         },
         "The first attribute in the markup must be \"key\""},
        {[](config_markup& f) { f.open("prefix-morphemes").element("word").close(); },
         "Only \"item\" or \"list\" markup or comments can be nested"},
        {[](config_markup& f) { f.open("prefix-morphemes").open("list").close().close(); },
         "No first attribute found within the \"list\" markup"},
        {[](config_markup& f) {
             f.open("prefix-morphemes").open("list", {{"language", "german"}}).close().close();
         },
         "The first attribute in the \"list\" markup must be \"key\""},
        {[](config_markup& f) {
             f.open("prefix-morphemes").list("german").element("item").close().close();
         },
         "No first attribute found within the \"item\" markup"},
        {[](config_markup& f) {
             f.open("suffix-morphemes").list("german").element("item", {{"k", "x"}}).close().close();
         },
         "The first attribute in the \"item\" markup must be \"key\""},
    };
    // A fresh file for each case, so markup from one case never leaks into the next.
    for (const refused_file& c : cases) {
        config_markup file;
        c.write(file);
        // The streamed file.source() shows the failing markup next to the wrong message.
        EXPECT_EQ(refusal_of<wordseg_config>(file, c.built), c.expected) << file.source();
    }
}

// With an empty file, every tokenization switch is false, the n-gram order is 0 and no word is
// filtered.
TEST(UnsupportedConfig, EmptyFileAnswersFalseAndZero) {
    unsupported_config config(id);
    velnor_test::read_file(config, config_markup());
    EXPECT_FALSE(config.perform_whitespace_tokenization("thai"));
    EXPECT_FALSE(config.perform_punctuation_tokenization("thai"));
    EXPECT_EQ(config.perform_ngram_tokenization("thai"), 0u);
    EXPECT_FALSE(config.is_filter_word("thai", word("a")));
}

// Unlike the wordseg segment-hiragana-on-newline setting, where the later item won, here the first
// item of a list wins: thai whitespace is "false", not "true", and the thai n-gram order is 12,
// not 2. Of the two khmer lists, the first one ("true") wins.
TEST(UnsupportedConfig, LanguagesFallBackToOther) {
    config_markup file;
    file.open("tokenize-whitespace")
        .list("other").item("true").close()
        .list("thai").item("false").item("true").close()
        .close()
        .open("tokenize-punctuation")
        .comment("first item of a language wins")
        .list("khmer").item("true").close()
        .list("khmer").item("false").close()
        .close()
        .open("tokenize-ngram-order")
        .list("other").item("3").close()
        .list("thai").item("12").item("2").close()
        .close()
        .open("filter-word-list")
        .list("other").item("the").close()
        .list("thai").item("x").item("x").close()
        .close();
    unsupported_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_FALSE(config.perform_whitespace_tokenization("thai"));
    EXPECT_TRUE(config.perform_whitespace_tokenization("khmer"));
    EXPECT_TRUE(config.perform_punctuation_tokenization("khmer"));
    // Punctuation has no "other" list, so thai, which has no list of its own, gets the default
    // false.
    EXPECT_FALSE(config.perform_punctuation_tokenization("thai"));  // no "other" there
    EXPECT_EQ(config.perform_ngram_tokenization("thai"), 12u);
    // khmer has no n-gram list and falls back to other's 3.
    EXPECT_EQ(config.perform_ngram_tokenization("khmer"), 3u);
    EXPECT_TRUE(config.is_filter_word("thai", word("x")));
    // thai's own filter list replaces other's, so "the" is not filtered for thai.
    EXPECT_FALSE(config.is_filter_word("thai", word("the")));
    // Filter words do not fall back to "other"; khmer has no list of its own and filters nothing.
    EXPECT_FALSE(config.is_filter_word("khmer", word("the")));
    EXPECT_TRUE(config.is_filter_word("other", word("the")));
}

// The empty lao item reads as order 0 and does not trigger the fallback, while thai, which has no
// list, still gets other's 4.
TEST(UnsupportedConfig, EmptyNgramOrderIsZero) {
    // The strict reader refuses an empty attribute value itself, so this
    // comes through a segment built from the description.
    config_markup file;
    file.open("tokenize-ngram-order").list("lao").item("").close().list("other").item("4").close().close();
    unsupported_config config(id);
    velnor_test::read_built(config, file);
    EXPECT_EQ(config.perform_ngram_tokenization("lao"), 0u);
    EXPECT_EQ(config.perform_ngram_tokenization("thai"), 4u);
}

// With no "other" list, only thai's setting applies; khmer keeps the default false.
TEST(UnsupportedConfig, WithoutOtherALanguageWithoutListGetsTheDefault) {
    config_markup file;
    file.open("tokenize-whitespace").list("thai").item("true").close().close();
    unsupported_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_TRUE(config.perform_whitespace_tokenization("thai"));
    EXPECT_FALSE(config.perform_whitespace_tokenization("khmer"));
}

TEST(UnsupportedConfig, RefusedFiles) {
    // The message shared by the cases whose first character is outside '0' to '5': "7", "-1" and "
    // 3". The value "12" above passed because its first character is '1'.
    const std::string order_message = "The n-gram order must be a positive integer between 0 and 5.";
    struct refused_file {
        std::function<void(config_markup&)> write;
        std::string expected;
    };
    const std::vector<refused_file> cases = {
        {[](config_markup& f) { f.list("thai").close(); },
         "An \"item\" or \"list\" markup must be nested"},
        {[](config_markup& f) { f.open("tokenize-ngram-order").list("thai").item("7").close().close(); },
         order_message},
        {[](config_markup& f) { f.open("tokenize-ngram-order").list("thai").item("-1").close().close(); },
         order_message},
        {[](config_markup& f) { f.open("tokenize-ngram-order").list("thai").item(" 3").close().close(); },
         order_message},
        // Only the first character is held to 0 to 5; the rest must still
        // be a number.
        {[](config_markup& f) { f.open("tokenize-ngram-order").list("thai").item("3x").close().close(); },
         "The value \"3x\" is not a decimal integer (file: /kit/wordseg)"},
        {[](config_markup& f) {
             // The first character '4' passes, but the whole value overflows an integer, which
             // gives a different message from "3x".
             f.open("tokenize-ngram-order").list("thai").item("49999999999").close().close();
         },
         "The value \"49999999999\" is not an integer in the allowed range (file: /kit/wordseg)"},
        {[](config_markup& f) { f.open("filter-word-list").element("word").close(); },
         "Only \"item\" or \"list\" markup or comments can be nested"},
    };
    for (const refused_file& c : cases) {
        config_markup file;
        c.write(file);
        EXPECT_EQ(refusal_of<unsupported_config>(file), c.expected) << file.source();
    }
}

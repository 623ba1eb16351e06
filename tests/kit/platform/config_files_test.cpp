// Configuration files written in each encoding the reader tells apart and
// read through the strict reader, as the platform reads them.

#include "kit/platform/analysis_config.h"
#include "kit/platform/html_config.h"
#include "kit/platform/language_encoding_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/wordseg_config.h"

#include "tests/kit/platform/config_reading.h"
#include "tests/kit/platform/config_test_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace velnor;
using velnor_test::config_encoding;
using velnor_test::config_markup;
using velnor_test::holds;
using velnor_test::refused;
using velnor_test::word;

namespace {

// The configuration's identification, and the resource name expected in refusals.
const char* const id = "/kit/english-analysis-language-config";

// One encoding under test, with a label that shows in assertion messages.
struct encoded_file {
    config_encoding encoding;
    const char* label;
    // Only encodings with this flag are given words that cp_1252 cannot write.
    bool holds_any_character;  // beyond cp_1252
};

// Six encodings: the last four can carry any character.
const encoded_file encodings[] = {
    {config_encoding::cp_1252, "cp_1252, undeclared", false},
    {config_encoding::cp_1252_declared, "windows-1252, declared", false},
    {config_encoding::utf_8_declared, "utf-8, declared", true},
    {config_encoding::utf_8_mark, "utf-8, signature", true},
    {config_encoding::utf_16_le_mark, "utf-16 little-endian, mark", true},
    {config_encoding::utf_16_be_mark, "utf-16 big-endian, mark", true},
};

}  // namespace

TEST(ConfigFiles, WordsOutsideAsciiSurviveEveryEncoding) {
    for (const encoded_file& e : encodings) {
        config_markup file;
        // These three words and the punctuation mark fit every encoding, so they are written in
        // all six.
        file.comment("words of titles")
            .open("uncapitalized-title-words").item("für").item("€uro").item("naïve");
        if (e.holds_any_character)
            file.item("日本").item("𝔸");
        file.close().open("sentence-ending-punct").item("¿").close();
        analysis_language_config config(id);
        velnor_test::read_bytes(config, file.bytes(e.encoding), id);
        // Read text is decomposed.
        EXPECT_TRUE(holds(config.uncapitalized_title_words(), "fu\u0308r")) << e.label;
        EXPECT_TRUE(holds(config.uncapitalized_title_words(), "nai\u0308ve")) << e.label;
        EXPECT_TRUE(holds(config.uncapitalized_title_words(), "€uro")) << e.label;
        EXPECT_TRUE(holds(config.sentence_ending_punct(), "¿")) << e.label;
        if (e.holds_any_character) {
            EXPECT_TRUE(holds(config.uncapitalized_title_words(), "日本")) << e.label;
            EXPECT_TRUE(holds(config.uncapitalized_title_words(), "𝔸")) << e.label;
        }
    }
}

// A file with only the declaration and a comment leaves every plaintext setting at its default.
TEST(ConfigFiles, DeclarationAndCommentAloneGiveTheDefaults) {
    config_markup file;
    file.comment("nothing set");
    new_delete_memory_allocator memory;
    plaintext_config config(memory, id);
    velnor_test::read_bytes(config, file.bytes(config_encoding::utf_8_declared), id);
    EXPECT_EQ(config.get_maximum_segment_size(), 131072u);
    EXPECT_EQ(config.get_paragraphs_in_segment(), 3u);
}

TEST(ConfigFiles, ElementNamesAreLoweredByTheReaderAttributeNamesAreNot) {
    // Element names in mixed or upper case are accepted because the reader lowers them.
    config_markup file;
    file.open("Paragraphs-In-Segment").element("ITEM", {{"key", "5"}}).close()
        .open("MAXIMUM-segment-size").item("900").close();
    new_delete_memory_allocator memory;
    plaintext_config config(memory, id);
    velnor_test::read_file(config, file);
    EXPECT_EQ(config.get_paragraphs_in_segment(), 5u);
    EXPECT_EQ(config.get_maximum_segment_size(), 900u);

    struct refused_file {
        std::function<void(config_markup&)> write;
        const char* expected;
    };
    // Both refusals are bad-configuration errors (number 8) naming `id`. The first is an item
    // outside any list; the second is an upper-case "KEY" attribute, because attribute names are
    // not lowered.
    const refused_file cases[] = {
        {[](config_markup& f) { f.element("Item", {{"key", "x"}}); },
         "An \"item\" or \"list\" markup must be nested"},
        {[](config_markup& f) {
             f.open("paragraphs-in-segment").element("item", {{"KEY", "5"}}).close();
         },
         "The first attribute in the \"item\" markup must be \"key\""},
    };
    for (const refused_file& c : cases) {
        config_markup refused_file;
        c.write(refused_file);
        // A fresh configuration for each case, so the earlier reading cannot affect the refusal.
        plaintext_config other(memory, id);
        velnor_test::refusal r = refused([&] { velnor_test::read_file(other, refused_file); });
        EXPECT_EQ(r.number, 8);
        EXPECT_EQ(r.message, c.expected);
        EXPECT_EQ(r.resource, id);
    }
}

TEST(ConfigFiles, ReaderFailuresPassThroughWithTheirLines) {
    // The declaration takes the first line.
    config_markup file;
    file.open("uncapitalized-title-words").item("of").raw("<item key=the/>").close();
    analysis_language_config config(id);
    velnor_test::refusal r = refused([&] {
        velnor_test::read_file(config, file, config_encoding::utf_8_declared);
    });
    // Reader errors come through as number 17 with the file name and line.
    EXPECT_EQ(r.number, 17);
    EXPECT_EQ(r.message, std::string("Processing file, ") + id +
                             ", in strict mode -- Unquoted attribute value \"the\" at line 4.");

    config_markup empty_value;
    empty_value.open("maximum-segment-size").item("").close();
    html_config html(id);
    r = refused([&] { velnor_test::read_file(html, empty_value); });
    EXPECT_EQ(r.number, 17);
    EXPECT_EQ(r.message, std::string("Processing file, ") + id +
                             ", in strict mode -- Attribute \"key\" does not have a value assigned "
                             "at line 2.");
}

TEST(ConfigFiles, ReferencesInValuesAreMapped) {
    config_markup file;
    // Characters that markup writes as references come back as the characters themselves, as three
    // separate entries.
    file.open("sentence-ending-punct").item("&").item("\"").item("<").close();
    analysis_language_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_EQ(config.sentence_ending_punct().size(), 3u);
    EXPECT_TRUE(holds(config.sentence_ending_punct(), "&"));
    EXPECT_TRUE(holds(config.sentence_ending_punct(), "\""));
    EXPECT_TRUE(holds(config.sentence_ending_punct(), "<"));
}

TEST(ConfigFiles, LanguageNamesAreKeptInEachFilesOwnBytes) {
    // The word-segmentation file keeps its language names in cp_1252 bytes,
    // the unsupported-language file in UTF-8, whatever the file's encoding.
    for (config_encoding encoding : {config_encoding::cp_1252, config_encoding::utf_16_le_mark}) {
        config_markup words;
        words.open("prefix-morphemes").list("français").item("anti").close().close();
        wordseg_config wordseg(id);
        velnor_test::read_file(wordseg, words, encoding);
        // The cp_1252 byte matches; the UTF-8 pair does not.
        EXPECT_TRUE(wordseg.is_prefix_morpheme("fran\xE7" "ais", word("anti")));
        EXPECT_FALSE(wordseg.is_prefix_morpheme("fran\xC3\xA7" "ais", word("anti")));

        config_markup unsupported;
        unsupported.open("tokenize-whitespace").list("français").item("true").close().close();
        unsupported_config other(id);
        velnor_test::read_file(other, unsupported, encoding);
        // Here the UTF-8 pair matches and the single byte does not.
        EXPECT_TRUE(other.perform_whitespace_tokenization("fran\xC3\xA7" "ais"));
        EXPECT_FALSE(other.perform_whitespace_tokenization("fran\xE7" "ais"));
    }
}

// A big-endian UTF-16 file is read correctly.
TEST(ConfigFiles, LanguageEncodingNamesFromAUtf16File) {
    config_markup file;
    file.open("encoding-list").list("utf_8").item("utf-8").item("utf8").close().close()
        .open("language-list").list("english").item("en").close().close();
    language_encoding_config config(id);
    velnor_test::read_file(config, file, config_encoding::utf_16_be_mark);
    // Any listed alias maps to its list name. "en-US" maps to english through the "en" entry.
    EXPECT_STREQ(config.map_encoding("utf8"), "utf_8");
    EXPECT_STREQ(config.map_document_language("en-US"), "english");
}

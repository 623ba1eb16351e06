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

#include <string>

using namespace velnor;
using velnor_test::config_encoding;
using velnor_test::config_markup;
using velnor_test::holds;
using velnor_test::refused;
using velnor_test::word;

namespace {

const char* const id = "/kit/english-analysis-language-config";

struct encoded_file {
    config_encoding encoding;
    const char* label;
    bool holds_any_character;  // beyond cp_1252
};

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

TEST(ConfigFiles, DeclarationAndCommentAloneGiveTheDefaults) {
    config_markup file;
    file.comment("nothing set");
    new_delete_memory_allocator memory;
    plaintext_config config(memory, id);
    velnor_test::read_bytes(config, file.bytes(config_encoding::utf_8_declared), id);
    EXPECT_EQ(config.get_maximum_segment_size(), 131072u);
    EXPECT_EQ(config.get_paragraphs_in_segment(), 3u);
}

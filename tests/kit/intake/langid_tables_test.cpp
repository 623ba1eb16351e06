// The identification tables as the language identifier's own constructor
// builds them from its configuration and frequency files: the languages of
// each encoding in file order, their n-grams, their weights, and a block
// stripped of markup, detected and scored with them.

#include "kit/intake/language_identifier.h"
#include "kit/intake/langid_document_properties.h"
#include "tests/support/intake/langid_resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velnor {
namespace {

using velnor_test::frequency_description;
using velnor_test::langid_settings;

struct identification_tables : ::testing::Test {
    velnor_test::test_platform platform;
    std::string document = "<p>the <b>then</b> the</p><script>le un</script>";
    byte_array_byte_stream stream{document.data(), document.size()};
    std::unique_ptr<language_id_generator_implementation> identifier;

    identification_tables() {
        langid_settings settings;
        settings.detection_buffer_size = "64";
        settings.markup_threshold = "1";
        settings.automatic_encoding_detection = true;
        settings.markup_elements = {"p", "b", "script"};
        settings.remove_markup_content = {"script"};
        settings.encodings_languages = {{"cp_1252", {"english", "french"}}, {"utf_8", {"english"}}};
        std::map<std::string, frequency_description> languages;
        languages["english"].scores = {{"t", 1.0}, {"th", 0.5}, {"the", 0.25}, {"h", 1.0}, {"he", 0.5}, {"e", 1.0}};
        languages["french"].scores = {{"l", 1.0}, {"le", 0.5}, {"e", 1.0}, {"u", 1.0}, {"un", 0.5}, {"n", 1.0}};
        languages["english"].lambda_values = languages["french"].lambda_values = {0.6, 0.3, 0.1};
        identifier.reset(new language_id_generator_implementation(
            platform.get(),
            std::unique_ptr<langid_resources>(new velnor_test::test_langid_resources(platform, settings, languages)),
            stream));
    }
};

TEST_F(identification_tables, EachEncodingGetsItsLanguagesAndTheirNgrams) {
    // Languages in file order; each encoding's n-grams once, "e" shared.
    list<language_info>* cp_1252 = identifier->languages("cp_1252");
    ASSERT_NE(cp_1252, nullptr);
    std::vector<std::string> names;
    for (list<language_info>::iterator l = cp_1252->begin(); l != cp_1252->end(); ++l)
        names.push_back(l->name());
    EXPECT_EQ(names, (std::vector<std::string>{"english", "french"}));
    ASSERT_NE(identifier->languages("utf_8"), nullptr);
    EXPECT_EQ(identifier->languages("utf_8")->size(), 1u);
    EXPECT_EQ(identifier->languages("big5"), nullptr);

    EXPECT_EQ(identifier->frequency_map("cp_1252")->ngram_count(), 11u);
    EXPECT_EQ(identifier->frequency_map("utf_8")->ngram_count(), 6u);
    // Each alpha value a becomes log10(D + a).
    EXPECT_DOUBLE_EQ(identifier->languages("utf_8")->front().alpha_values()[0], std::log10(64.0));
}

TEST_F(identification_tables, ABlockIsStrippedDetectedAndScored) {
    document_properties properties(*identifier);
    // Seven-bit text after the markup and the script's content are gone:
    // the ASCII family only, read as English.
    EXPECT_STREQ(properties.get_document_format(), "html");
    EXPECT_STREQ(properties.get_character_encoding(), "cp_1252");
    ASSERT_EQ(properties.get_language_list().size(), 1u);
    EXPECT_STREQ(properties.get_language_list()[0].language(), "english");
    ASSERT_EQ(properties.get_properties_array().size(), 1u);
    const std::vector<properties_score>& scores = identifier->scores();
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_STREQ(scores[0].language(), "english");
    EXPECT_STREQ(scores[1].language(), "french");
    EXPECT_GT(scores[0].score(), scores[1].score());
}

}  // namespace
}  // namespace velnor

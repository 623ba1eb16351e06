/*
 * Tests the table that maps language and encoding aliases to canonical names, read from a
 * language-encoding file. Each list key is a canonical name and its items are its aliases. List
 * keys and built-in names map to themselves, and any other name throws PQ_Error with errnum 248.
 * The reader throws resource_wrong_syntax, naming the file, for duplicate lists, for an alias
 * mapped to two lists, for an alias that is itself a list key, and for malformed markup.
 */
#include "entities/resources/language_encoding_config.h"

#include "engine_files_fixture.h"
#include "kit/foundation/failure.h"

#include <functional>

namespace {

using velnor_test::config_markup;
using velnor_test::language_encoding_description;

class LanguageEncodingConfig : public EngineFiles {};

TEST_F(LanguageEncodingConfig, MapsAliasesAndCanonicalNames) {
    language_encoding_description d;
    d.languages = {{"english", {"en", "English"}}, {"klingon", {"tlh"}}};
    d.encodings = {{"utf_8", {"utf-8", "UTF8"}}};
    files.language_encoding(d);
    language_encoding_config c(dir(), "pq.language-encoding-config", platform);
    EXPECT_STREQ(c.map_language("en"), "english");
    EXPECT_STREQ(c.map_language("English"), "english");
    EXPECT_STREQ(c.map_language("english"), "english");
    // arabic has no list but is a built-in name, so it maps to itself.
    EXPECT_STREQ(c.map_language("arabic"), "arabic");
    EXPECT_STREQ(c.map_language("tlh"), "klingon");  // a list key need not be built in
    EXPECT_STREQ(c.map_encoding("UTF8"), "utf_8");
    EXPECT_STREQ(c.map_encoding("gb_18030"), "gb_18030");
    // Matching is case-sensitive: English is a listed alias but ENGLISH is not.
    expect_pq_error([&] { c.map_language("ENGLISH"); }, "Language \"ENGLISH\" is not supported.", 248);
    expect_pq_error([&] { c.map_encoding("latin1"); }, "Character encoding \"latin1\" is not supported.", 248);
    // A null name throws too, with NULL in the message.
    expect_pq_error([&] { c.map_language(nullptr); }, "Language \"NULL\" is not supported.", 248);
}

TEST_F(LanguageEncodingConfig, BuiltInNamesWithoutLists) {
    // With no lists written, every built-in name must still map to itself.
    files.language_encoding();
    language_encoding_config c(dir(), "pq.language-encoding-config", platform);
    for (unsigned long k = 0; k < language_encoding_config::internal_language_count; ++k)
        EXPECT_STREQ(c.map_language(language_encoding_config::internal_language_name_array[k]),
                     language_encoding_config::internal_language_name_array[k]);
    // The built-in tables hold 18 languages and 21 encodings; the loop above relies on the
    // language count.
    EXPECT_EQ(language_encoding_config::internal_language_count, 18u);
    EXPECT_EQ(language_encoding_config::internal_encoding_count, 21u);
    EXPECT_STREQ(c.map_encoding("koi8_r"), "koi8_r");
}

TEST_F(LanguageEncodingConfig, RefusesBadLists) {
    // lists renders well-formed markup from a description, while raw lets a case write arbitrary
    // markup to reach the parser's syntax checks.
    auto lists = [](language_encoding_description d) { return velnor_test::language_encoding_markup(d); };
    auto raw = [](std::function<void(config_markup&)> body) {
        config_markup m;
        body(m);
        return m;
    };
    // Each case pairs a file with the exact message expected, compared character for character.
    const std::pair<config_markup, std::string> cases[] = {
        {lists({{{"english", {}}, {"english", {}}}, {}}), "in <language-list>:  see two lists for \"english\""},
        {lists({{{"english", {"fr"}}, {"french", {"fr"}}}, {}}),
         "in <list key = \"french\">: \"fr\" is already mapped to \"english\""},
        {lists({{{"english", {"en"}}, {"en", {}}}, {}}),
         "in <language-list>: \"en\" is a list key, cannot map it to another list key \"english\""},
        {lists({{}, {{"utf_8", {}}, {"utf_8", {}}}}), "in <encoding-list>:  see two lists for \"utf_8\""},
        {raw([](config_markup& m) { m.element("country-list"); }), "unexpected list: country-list"},
        {raw([](config_markup& m) { m.open("language-list").item("english").close(); }),
         "Expected <list> instead of <item>"},
        {raw([](config_markup& m) { m.open("language-list").element("list").close(); }),
         "Expecting a \"key\" attribute in each list"},
        {raw([](config_markup& m) {
             // The list is well formed, but its item carries name instead of key, so the item is
             // refused.
             m.open("language-list").list("english").element("item", {{"name", "en"}}).close().close();
         }),
         "Expecting a \"key\" attribute instead of \"name\" in item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        // Every case overwrites the same file name, so the constructor reads the current case's
        // markup.
        files.write("pq.language-encoding-config", c.first);
        try {
            language_encoding_config config(dir(), "pq.language-encoding-config", platform);
            ADD_FAILURE();
        } catch (const velnor::resource_wrong_syntax& e) {
            EXPECT_EQ(std::string(e.what()), c.second);
            // resource_name is the name given to the constructor, not the full path.
            EXPECT_STREQ(e.resource_name(), "pq.language-encoding-config");
        }
    }
}

TEST_F(LanguageEncodingConfig, AcceptsRepeatsCommentsAndDeclarations) {
    config_markup m;
    m.comment("names");
    // Comments between lists and items are skipped, and an alias repeated within one list is
    // accepted.
    m.open("language-list").comment("c").list("english").item("en").comment("d").item("en").close().close();
    files.write("pq.language-encoding-config", m);  // declared utf-8: a "?xml" element comes first
    language_encoding_config c(dir(), "pq.language-encoding-config", platform);
    EXPECT_STREQ(c.map_language("en"), "english");
}

}  // namespace

/*
 * Tests language_encoding_config, which maps language and encoding aliases to canonical names. In
 * a file's language-list and encoding-list, each list key is a canonical name and each of its
 * items is an alias. The tests check lookups for names inside and outside the file, and that an
 * empty file still knows every canonical encoding. They also check the exact messages, all
 * numbered 8, for malformed files.
 */
#include "kit/platform/language_encoding_config.h"

#include "tests/kit/platform/config_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::config_markup;
using velnor_test::refused;

namespace {

const char* const id = "/kit/language-encoding-config";

// Reads the file in the given byte encoding, which defaults to cp_1252. It checks the number and
// resource of the refusal and returns only its message.
std::string refusal_of(const config_markup& file,
                       velnor_test::config_encoding encoding = velnor_test::config_encoding::cp_1252) {
    language_encoding_config config(id);
    velnor_test::refusal r = refused([&] { velnor_test::read_file(config, file, encoding); });
    EXPECT_EQ(r.number, 8) << r.message;
    EXPECT_EQ(r.resource, id);
    return r.message;
}

// Repeating en in the english list, and listing english as an item of its own list, are both
// accepted.
config_markup names_file() {
    config_markup file;
    file.comment("canonical names and their aliases")
        .open("language-list")
        .list("english").item("en").item("english").comment("same list twice is fine").item("en")
        .close()
        .list("bokmal").item("no").close()
        .close()
        .open("encoding-list")
        .list("utf_8").item("utf-8").item("utf8").close()
        .close();
    return file;
}

}  // namespace

TEST(LanguageEncodingConfig, MapsOnlyWhatTheFileLists) {
    language_encoding_config config(id);
    velnor_test::read_file(config, names_file());
    EXPECT_STREQ(config.map_language("en"), "english");
    EXPECT_STREQ(config.map_language("english"), "english");
    EXPECT_STREQ(config.map_language("no"), "bokmal");
    // Outside the file: passed through unchanged, but never as a document
    // language.
    EXPECT_STREQ(config.map_language("fr"), "fr");
    EXPECT_STREQ(config.map_document_language("en-GB"), "english");
    // A document language outside the file is refused with 11, not passed through.
    velnor_test::refusal r = refused([&] { config.map_document_language("french"); });
    EXPECT_EQ(r.number, 11);
    EXPECT_EQ(r.message, "Language code \"french\" is not supported.");

    EXPECT_STREQ(config.map_encoding("utf8"), "utf_8");
    EXPECT_STREQ(config.map_encoding("utf-8"), "utf_8");
    // Every canonical encoding is known without a list.
    EXPECT_STREQ(config.map_encoding("shift_jis"), "shift_jis");
    EXPECT_STREQ(config.map_encoding("tis_620"), "tis_620");
    // Then the standard labels, in any case.
    EXPECT_STREQ(config.map_encoding("sjis"), "shift_jis");
    EXPECT_STREQ(config.map_encoding("Windows-1252"), "cp_1252");
    r = refused([&] { config.map_encoding("mac-roman"); });
    // An encoding that is neither canonical nor a known label is refused with 12.
    EXPECT_EQ(r.number, 12);
    EXPECT_EQ(r.message, "Character encoding \"mac-roman\" is not supported.");
}

TEST(LanguageEncodingConfig, EmptyFileKnowsTheCanonicalEncodingsOnly) {
    language_encoding_config config(id);
    velnor_test::read_file(config, config_markup());
    // No lists were read, so both counts are zero.
    EXPECT_EQ(config.language_count(), 0u);
    EXPECT_EQ(config.encoding_count(), 0u);
    // Every entry of internal_encoding_name_array maps to itself without any list.
    for (unsigned long k = 0; k < number_internal_encodings; ++k)
        EXPECT_STREQ(config.map_encoding(internal_encoding_name_array[k]),
                     internal_encoding_name_array[k]);
    EXPECT_STREQ(config.map_language("klingon"), "klingon");
}

// The first three cases come from how names relate across lists, and their messages carry the list
// context as a prefix. The later cases are structural errors and give the bare message. Attribute
// names are matched exactly, so Key is refused.
TEST(LanguageEncodingConfig, RefusedFiles) {
    struct refused_file {
        std::function<void(config_markup&)> write;
        std::string expected;
    };
    const std::vector<refused_file> cases = {
        {[](config_markup& f) {
             f.open("language-list").list("english").close().list("english").close().close();
         },
         "Reading language-encoding-config, in <language-list>:  see two lists for \"english\""},
        {[](config_markup& f) {
             f.open("language-list").list("english").item("en").close()
                 .list("japanese").item("ja").item("en").close().close();
         },
         "Reading language-encoding-config, in <language-list>::<list key = \"japanese\">: \"en\" "
         "is already mapped to \"english\""},
        {[](config_markup& f) {
             // utf8 is already an alias of utf_8, so opening a list keyed utf8 is refused.
             f.open("encoding-list").list("utf_8").item("utf8").close().list("utf8").close().close();
         },
         "Reading language-encoding-config, in <encoding-list>: \"utf8\" is a list key, cannot map "
         "it to another list key \"utf_8\""},
        {[](config_markup& f) { f.open("language-list").item("en").close(); },
         "expected <list> instead of <item>"},
        {[](config_markup& f) { f.open("language-list").open("list").close().close(); },
         "expecting a \"key\" attribute in each list"},
        {[](config_markup& f) {
             f.open("language-list").open("list", {{"name", "english"}}).close().close();
         },
         "expecting a \"key\" attribute instead of \"name\" in list"},
        {[](config_markup& f) {
             f.open("language-list").list("english").element("alias", {{"key", "en"}}).close().close();
         },
         "expected <item> instead of <alias>"},
        {[](config_markup& f) {
             f.open("language-list").list("english").element("item").close().close();
         },
         "expecting a \"key\" attribute in each item"},
        {[](config_markup& f) {
             f.open("language-list").list("english").element("item", {{"Key", "en"}}).close().close();
         },
         "expecting a \"key\" attribute instead of \"Key\" in item"},
        {[](config_markup& f) { f.open("languages").close(); },
         "Reading language-encoding-config file, unexpected list: languages"},
        {[](config_markup& f) { f.item("en"); },
         "Reading language-encoding-config file, unexpected list: item"},
    };
    for (const refused_file& c : cases) {
        config_markup file;
        c.write(file);
        EXPECT_EQ(refusal_of(file), c.expected) << file.source();
    }
}

// A non-ASCII item in a file declared as UTF-8 is refused, and its message carries the name in the
// same UTF-8 bytes, which find locates.
TEST(LanguageEncodingConfig, ANameNeedsBytesOfItsOwn) {
    config_markup file;
    file.open("language-list").list("japanese").item("日本語").close().close();
    const std::string message = refusal_of(file, velnor_test::config_encoding::utf_8_declared);
    EXPECT_NE(message.find("日本語"), std::string::npos) << message;
}

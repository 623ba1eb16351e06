// The conjugation types and their forms.

#include "kit/cjk/conjugation_table.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cjk_test::conjugation_file;
using cjk_test::conjugation_form;
using cjk_test::conjugation_type;
using velnor::conjugation_table;

// Builds a form with only a name and an ending. The two empty strings and two false flags leave
// the reading and pronunciation absent, which is all most forms in these tests need.
conjugation_form form(const std::string& name, const std::string& ending) { return {name, ending, "", "", false, false}; }

struct ConjugationTable : ::testing::Test {
    velnor_test::resource_tree tree;

    // Writes the text as the thai conjugation file and loads it. A syntax failure must name that
    // path and its message is returned; "(read)" means the file loaded, so a case expecting it
    // asserts that the file is accepted.
    std::string failure_of(const std::string& file) {
        const std::string path = tree.write("thai-std.cforms", file);
        try {
            conjugation_table t(path.c_str(), "thai");
        } catch (const velnor::resource_wrong_syntax& e) {
            EXPECT_STREQ(e.resource_name(), path.c_str());
            return e.what();
        }
        return "(read)";
    }
};

TEST_F(ConjugationTable, ReadsTypesAndFormsInTheLanguagesEncoding) {
    // Japanese files are EUC-JP: "\xE3\x81\x8B" (U+304B) is written A4 AB.
    EXPECT_EQ(cjk_test::in_language_encoding("\xE3\x81\x8B", "japanese"), "\xA4\xAB");
    // A reading of "*" is marked present. The checks below show it reads back as empty, and its
    // missing pronunciation then follows that empty reading.
    conjugation_form reading = form("TA", "\xE3\x81\x9F");
    reading.reading = "*";
    reading.has_reading = true;
    conjugation_form both = form("BA", "\xE3\x81\xB0");
    both.reading = "r";
    both.pronunciation = "p";
    both.has_reading = both.has_pronunciation = true;
    // Types and forms are numbered from 1 in file order. V5 is type 1 with four forms and the
    // UTF-8 named type is type 2, so form 0 and form 5 of V5 do not exist.
    const std::string path = tree.write(
        "japanese-std.cforms",
        conjugation_file({{"V5", {form("STEMFORM", "u"), form("NEG", "anai"), form("POLITE", "imasu"), form("TE", "ite")}},
                          {"\xE5\x8B\x95\xE8\xA9\x9E", {form("NONE", ""), form("STEMFORM", "\xE3\x81\x8B"), reading, both}}},
                         "japanese"));
    conjugation_table t(path.c_str(), "japanese");
    EXPECT_STREQ(t.input_encoding(), "euc_jp");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.at(1).name, "V5");
    // basic_form is the number of the STEMFORM form: 1 in V5, and 2 in type 2, where NONE comes
    // first. basic_ending is that form's ending.
    EXPECT_EQ(t.at(1).basic_form, 1u);
    EXPECT_EQ(t.basic_ending(1), "u");
    EXPECT_EQ(t.form_of(1, 3)->ending, "imasu");
    EXPECT_EQ(t.form_of(1, 3)->name, "POLITE");
    EXPECT_EQ(t.form_of(1, 5), nullptr);
    EXPECT_EQ(t.form_of(1, 0), nullptr);
    // Names and endings come back as UTF-8.
    EXPECT_EQ(t.at(2).name, "\xE5\x8B\x95\xE8\xA9\x9E");
    EXPECT_EQ(t.at(2).basic_form, 2u);
    EXPECT_EQ(t.basic_ending(2), "\xE3\x81\x8B");
    // "*" is empty; a missing reading is the ending, a missing
    // pronunciation the reading.
    EXPECT_EQ(t.form_of(2, 1)->ending, "");
    EXPECT_EQ(t.form_of(2, 2)->reading, "\xE3\x81\x8B");
    EXPECT_EQ(t.form_of(2, 2)->pronunciation, "\xE3\x81\x8B");
    EXPECT_EQ(t.form_of(2, 3)->reading, "");
    EXPECT_EQ(t.form_of(2, 3)->pronunciation, "");
    EXPECT_EQ(t.form_of(2, 4)->reading, "r");
    EXPECT_EQ(t.form_of(2, 4)->pronunciation, "p");
    // With two types, at accepts only 1 and 2. The neighbours on either side throw
    // resource_mangled naming the file.
    for (unsigned long outside : {0ul, 3ul}) {
        try {
            t.at(outside);
            ADD_FAILURE();
        } catch (const velnor::resource_mangled& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Conjugation type " + std::to_string(outside) + " is outside the conjugation table");
            EXPECT_STREQ(e.resource_name(), path.c_str());
        }
    }
}

TEST_F(ConjugationTable, EncodingsFollowTheLanguage) {
    EXPECT_STREQ(conjugation_table::get_input_encoding("japanese"), "euc_jp");
    EXPECT_STREQ(conjugation_table::get_input_encoding("traditional-chinese"), "big5");
    EXPECT_STREQ(conjugation_table::get_input_encoding("simplified-chinese"), "euc_cn");
    EXPECT_STREQ(conjugation_table::get_input_encoding("thai"), "utf_8");
    EXPECT_STREQ(conjugation_table::get_input_encoding(nullptr), "utf_8");
}

TEST_F(ConjugationTable, RefusesMalformedFiles) {
    // 256 identical one-form types is one over the limit. Every line has the same length, so size
    // / 256 * 255 cuts exactly one line, and the remaining 255 types load.
    std::string types;
    for (int i = 0; i < 256; ++i)
        types += "(T ((STEMFORM a)))\n";
    // STEMFORM plus 127 more forms gives type 1 a total of 128 forms, one over the limit.
    std::string forms = "(T ((STEMFORM a)";
    for (int i = 0; i < 127; ++i)
        forms += " (F x)";
    forms += "))";
    struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"(V5 ((NEG anai)))", "No basic form for entry #1"},
        {"(A ((STEMFORM u))) (B)", "No basic form for entry #2"},
        {types, "More than 255 conjugation types"},
        {types.substr(0, types.size() / 256 * 255), "(read)"},
        {forms, "Conjugation type 1 has more than 127 forms"},
        {"V5", "V5 is not list "},
        {"(V5 (STEMFORM))", " is not list "},
        {"(V5 ((STEMFORM u)) ", "premature end of file or string\n"},
    };
    // A type without STEMFORM is refused by its entry number, and B counts as entry 2 even though
    // it has no form list. An atom where a list belongs gives the not-list message. Its leading
    // pieces are empty when the atom, like STEMFORM, is eight characters or longer.
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.file), c.message) << c.file.substr(0, 30);
}

}  // namespace

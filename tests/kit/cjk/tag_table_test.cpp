// The part-of-speech grammar and the head-marking flags.

#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cjk_test::grammar_file;
using cjk_test::pos_class;
using velnor::tag_table;

// Widens each byte of s to one character without UTF-8 decoding, so it suits ASCII only; for
// example "^Nn+G" gives five characters.
std::vector<velnor::character> chars(const std::string& s) {
    std::vector<velnor::character> out;
    for (unsigned char c : s)
        out.push_back(velnor::character(c));
    return out;
}

// Each test writes its grammar into its own resource tree under the name "japanese-std.grammar"
// and builds a tag_table from that path.
struct TagTable : ::testing::Test {
    velnor_test::resource_tree tree;

    std::string write(const std::string& grammar) { return tree.write("japanese-std.grammar", grammar); }

    // Returns the message of the resource_wrong_syntax thrown while building, after checking that
    // it names the written file. It returns "(read)" when construction succeeds, so a case
    // expecting "(read)" asserts that the grammar is accepted. Any other exception type propagates
    // and fails the test.
    std::string failure_of(const std::string& grammar, const char* language = "japanese") {
        const std::string path = write(grammar);
        try {
            tag_table t(path.c_str(), language);
        } catch (const velnor::resource_wrong_syntax& e) {
            EXPECT_STREQ(e.resource_name(), path.c_str());
            return e.what();
        }
        return "(read)";
    }
};

TEST_F(TagTable, NumbersClassesDepthFirstWithTheirMarks) {
    const std::string path = write(grammar_file({{"Noun", {{"Nn+G", {}}, {"Nn+Kata%", {{"Nn+Kata+Sub", {}}}}}},
                                                 {"Case/C", {{"Case+G", {}}}},
                                                 {"Num/", {}}}));
    tag_table t(path.c_str(), "japanese");
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t.entry_count(), 9u);
    EXPECT_EQ(t.at(0).name, "BOS/EOS");
    // Classes are numbered depth first from the root at 0: Noun 1, its children 2 and 3, the
    // grandchild 4, then Case 5, Case+G 6 and Num 7. Names are kept without their '%' and '/'
    // marks.
    const char* names[] = {"BOS/EOS", "Noun", "Nn+G", "Nn+Kata", "Nn+Kata+Sub", "Case", "Case+G", "Num"};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(t.at(i).name, names[i]);
    // A path runs from the first-level class down to the entry itself and leaves out the root, so
    // Nn+Kata+Sub gives {1, 3, 4}.
    EXPECT_EQ(t.at(2).path, (std::vector<unsigned short>{1, 2}));
    EXPECT_EQ(t.at(4).path, (std::vector<unsigned short>{1, 3, 4}));
    // Daughters hold only direct children: Nn+Kata+Sub (4) belongs to 3, not to 1.
    EXPECT_EQ(t.at(0).daughters, (std::vector<unsigned short>{1, 5, 7}));
    EXPECT_EQ(t.at(1).daughters, (std::vector<unsigned short>{2, 3}));
    // The percent flag and the suffix are inherited.
    EXPECT_EQ(t.at(3).percent, 1);
    EXPECT_EQ(t.at(4).percent, 1);
    EXPECT_EQ(t.at(2).percent, 0);
    EXPECT_TRUE(t.at(6).has_suffix);
    EXPECT_EQ(t.at(5).suffix, "C");
    EXPECT_EQ(t.at(6).suffix, "C");
    EXPECT_FALSE(t.at(2).has_suffix);
    EXPECT_EQ(t.at(7).suffix, "/");
    // The class whose suffix is the bare "/" is flagged as a numeral, while Case with suffix "C"
    // is not.
    EXPECT_EQ(t.at(7).numeral, 1);
    EXPECT_EQ(t.at(5).numeral, 0);
    // The lookup name carries the tag as lexicons and transducers do.
    std::vector<velnor::character> expected = chars("^Nn+G");
    // The expected name is 0xFFFFFFFE, then '^' and the class name, then 0xFFFFFFFF.
    expected.insert(expected.begin(), velnor::character(0xFFFFFFFE));
    expected.push_back(velnor::character(0xFFFFFFFF));
    EXPECT_EQ(t.lookup_name(2), velnor::text(expected.data(), expected.size()));
    EXPECT_EQ(t.get_nn_g_index(), 2u);
    EXPECT_EQ(t.get_katakana_pos_index(), 3u);
    EXPECT_EQ(t.get_space_index(), 0u);
}

TEST_F(TagTable, TagLookupMatchesTheNameOrItsPartBeforePlus) {
    // After the ';' comment line, NIL is skipped, giving root 0, Noun 1, Nn+G 2, Nn+Kata 3, Case 4
    // and Case+G 5, six entries in all, so index 6 is past the end.
    const std::string path =
        write("(Noun (Nn+G) (Nn+Kata%)) (Case/C (Case+G))\n; NIL is skipped\nNIL\n");
    tag_table t(path.c_str(), "japanese");
    // "Nn" has no entry of its own, so it matches Nn+G (2) by the part before '+'. "Nn+Kata"
    // matches its own entry exactly and gives 3, not 2.
    EXPECT_EQ(t.get_pos_index("Nn"), 2u);
    EXPECT_EQ(t.get_pos_index("Nn+Kata"), 3u);
    EXPECT_EQ(t.get_pos_index("Case"), 4u);
    EXPECT_EQ(t.get_pos_index("Case+G"), 5u);
    std::vector<velnor::character> nn = chars("Nn");
    EXPECT_EQ(t.get_pos_index(velnor::text(nn.data(), nn.size())), 2u);
    // A match needs the whole name or the whole part before the first '+'. A prefix that stops
    // mid-part, as in "Nn+" or "N", is refused.
    EXPECT_FALSE(tag_table::match_tag("Nn+", "Nn+G"));
    EXPECT_FALSE(tag_table::match_tag("N", "Nn+G"));
    try {
        t.get_pos_index("Verb");
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "Tag \"Verb\" does not belong to the tag set");
    }
    // A character above 0x7F is not cut to its low byte ('N' + 0x100).
    std::vector<velnor::character> wide = {velnor::character(0x14E), velnor::character('n')};
    EXPECT_THROW(t.get_pos_index(velnor::text(wide.data(), wide.size())), velnor::assertion_failure);
    try {
        t.at(6);
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.what(), "Part of speech 6 is outside the tag table");
        EXPECT_STREQ(e.resource_name(), path.c_str());
    }
}

// The main tag kept decoded is what decoding the name before its first '+'
// gives: names with none, one and two '+', non-ASCII names (halfwidth
// katakana, which the decoder widens) and the root.
TEST_F(TagTable, TheMainTagIsTheDecodedNameBeforePlus) {
    const std::string path = write(
        "(Noun (Nn+G) (Nn+Kata+Sub)) (Num/) (\xE5\x90\x8D\xE8\xA9\x9E+G) (\xEF\xBD\xB6\xEF\xBE\x85+X) (A+)");
    tag_table t(path.c_str(), "japanese");
    ASSERT_EQ(t.size(), 8u);
    velnor::suballocator arena(1024, 2.0f);
    for (unsigned long pos = 0; pos < t.size(); ++pos) {
        const tag_table::entry& e = t.at(pos);
        // The expectation is computed for every entry, including the root, and "A+" yields "A".
        const velnor::text expected = velnor::decode_utf8(velnor::tag_before_plus(e.name), arena);
        EXPECT_EQ(velnor::text(e.main_tag.data(), e.main_tag.size()), expected) << e.name;
    }
}

TEST_F(TagTable, HeadMarkingFlagsComeFromTheLanguagesLists) {
    // The quotes keep the trailing spaces as part of the name "Punct-Alpha    ".
    const std::string path = write("(Verb+Act) (Nn-Ascii) (Nn+G) (\"Punct-Alpha    \") (Case+G)");
    struct {
        const char* language;
        const char* tag;
        int tagger, stemmer, grouper;
    } cases[] = {
        {"thai", "Verb+Act", 1, 1, 1},
        {"thai", "Nn+G", 1, 1, 1},
        {"japanese", "Nn-Ascii", 1, 0, 0},
        {"japanese", "Nn+G", 0, 0, 0},
        {"japanese", "Case+G", 0, 0, 0},
        {"simplified-chinese", "Nn-Ascii", 1, 0, 1},
        {"traditional-chinese", "Punct-Alpha    ", 1, 0, 0},
        {"traditional-chinese", "Nn+G", 0, 0, 0},
        {"english", "Nn+G", 1, 1, 0},
    };
    for (const auto& c : cases) {
        // The flags are set when the table is built for a language, so each case builds its own
        // table from the same file.
        tag_table t(path.c_str(), c.language);
        const tag_table::entry& e = t.at(t.get_pos_index(c.tag));
        EXPECT_EQ(e.tagger, c.tagger) << c.language << " " << c.tag;
        EXPECT_EQ(e.stemmer, c.stemmer) << c.language << " " << c.tag;
        EXPECT_EQ(e.grouper, c.grouper) << c.language << " " << c.tag;
    }
    // A head_marking_table can be extended after construction: adding "X" as a grouper tag turns
    // apply_word_grouper on for it.
    velnor::head_marking_table added("english");
    EXPECT_FALSE(added.apply_word_grouper("X"));
    added.add_grouper_tag_table("X");
    EXPECT_TRUE(added.apply_word_grouper("X"));
}

TEST_F(TagTable, RefusesMalformedGrammars) {
    // There are 256 top-level classes, one more than the root may hold.
    std::string many;
    for (int i = 0; i < 256; ++i)
        many += "(T" + std::to_string(i) + ")";
    std::string too_many;
    // Sixteen classes each hold exactly 255 sub-classes, so no parent exceeds its limit. In total
    // they make 16 × 256 = 4096 entries, plus the root, which is 4097.
    for (int i = 0; i < 16; ++i) {
        too_many += "(C" + std::to_string(i);
        for (int j = 0; j < 255; ++j)
            too_many += " (S" + std::to_string(j) + ")";
        too_many += ")";
    }
    // W has 256 children, one over the per-class limit.
    std::string wide = "(W";
    for (int i = 0; i < 256; ++i)
        wide += " (S" + std::to_string(i) + ")";
    wide += ")";
    struct {
        std::string grammar;
        std::string message;
    } cases[] = {
        {"(Noun) (Noun)", "POS \"Noun\" is already defined"},
        {"(Noun (A) (A%))", "POS \"A\" is already defined"},
        {"(Noun (A)) (Verb (A))", "(read)"},
        {"(%)", "Empty string for POS name"},
        {"(/x)", "Empty string for POS name"},
        {"Noun", "Noun is not list "},
        {"((Noun Common))", "(Noun  is not an atom "},
        {"(Noun Common)", "Common is not list "},
        {many, "POS \"BOS/EOS\" has more than 255 sub-classes"},
        {wide, "POS \"W\" has more than 255 sub-classes"},
        {too_many, "No of part of speech tags exceed the maximum limit of 4096"},
    };
    // Only the first 30 characters of the grammar are printed, so the long generated grammars do
    // not flood a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.grammar), c.message) << c.grammar.substr(0, 30);
}

TEST_F(TagTable, AMissingFileIsALoadFailure) {
    const std::string path = tree.root() + "/absent.grammar";
    try {
        tag_table t(path.c_str(), "japanese");
        FAIL();
    } catch (const velnor::resource_load_failure& e) {
        // A missing file is a load failure, not a syntax failure, and it carries both the path and
        // an error number.
        EXPECT_EQ(e.what(), "file: " + path + " could not be opened");
        EXPECT_STREQ(e.resource_name(), path.c_str());
        EXPECT_EQ(e.error_number(), 4);
    }
}

}  // namespace

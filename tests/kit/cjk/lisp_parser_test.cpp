// The s-expression reader of the grammar and conjugation files.

#include "kit/cjk/lisp_parser.h"
#include "kit/foundation/failure.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using velnor::lisp_parser;

struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Every top-level expression of the text, printed.
struct reading {
    velnor_test::resource_tree tree;
    std::string path;
    std::unique_ptr<std::FILE, closer> file;
    lisp_parser parser;

    reading(const std::string& contents, const char* encoding = "utf_8", char comment = 0)
        : path(tree.write("file.lisp", contents)), file(std::fopen(path.c_str(), "r")),
          parser(path.c_str(), encoding, comment) {}

    std::vector<std::string> all() {
        std::vector<std::string> out;
        while (!parser.cha_s_feof(file.get()))
            out.push_back(parser.print(parser.s_read_main(file.get())));
        return out;
    }
};

std::string failure_of(const std::string& contents, const char* encoding = "utf_8") {
    reading r(contents, encoding);
    try {
        r.all();
    } catch (const velnor::resource_wrong_syntax& e) {
        EXPECT_STREQ(e.resource_name(), r.path.c_str());
        return e.what();
    }
    return "(read)";
}

TEST(LispParser, ReadsListsAtomsQuotesAndComments) {
    struct {
        const char* input;
        std::vector<std::string> expressions;
    } cases[] = {
        {"(Noun (Nn+G) (Nn+Kata%))", {"(Noun (Nn+G) (Nn+Kata%))"}},
        {"  a\tb\n(c)", {"a", "b", "(c)"}},
        {"; a comment\n(x ; another\n y)", {"(x y)"}},
        {"() NIL (a NIL ())", {"NIL", "NIL", "(a NIL NIL)"}},
        {"\"two words\" 'it''s'", {"two words", "it", "s"}},
        {"\"say \\\"hi\\\"\\tnow\"", {"say \"hi\"\tnow"}},
        {"'back\\slash'", {"back\\slash"}},
        {"a\\ b c\\(d", {"a b", "c(d"}},
        {"\"NIL\"", {"NIL"}},
        {"((((deep))))", {"((((deep))))"}},
    };
    for (const auto& c : cases) {
        reading r(c.input);
        EXPECT_EQ(r.all(), c.expressions) << c.input;
    }
}

TEST(LispParser, SecondCommentCharacter) {
    reading r("# all of this\n(a) # and this", "utf_8", '#');
    EXPECT_EQ(r.all(), std::vector<std::string>{"(a)"});
}

// A byte above 0x7F takes the rest of its character, by the file's
// encoding, so that no character swallows a following ')'.
TEST(LispParser, TakesWholeCharactersOfTheEncoding) {
    // Thai "\xE0\xB9\x84" ends in 0x84: a reader taking one byte after each
    // high byte would have taken the ')' too.
    reading thai("(\xE0\xB8\x81\xE0\xB9\x84)");
    EXPECT_EQ(thai.all(), std::vector<std::string>{"(\xE0\xB8\x81\xE0\xB9\x84)"});
    // A broken UTF-8 sequence stops at the first byte that does not continue it.
    reading broken("(a\xE0)");
    EXPECT_EQ(broken.all(), std::vector<std::string>{"(a\xE0)"});
    // EUC-JP's 0x8F starts three bytes; its third may look like ')'.
    reading euc("(\x8F\xA1\x29)", "euc_jp");
    EXPECT_EQ(euc.all(), std::vector<std::string>{"(\x8F\xA1\x29)"});
    // Big5 trail bytes reach down to 0x40, the backslash among them.
    reading big5("(\xA5\x5C b)", "big5");
    EXPECT_EQ(big5.all(), std::vector<std::string>{"(\xA5\x5C b)"});
}

TEST(LispParser, RefusesMalformedFiles) {
    struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"(a (b)", "premature end of file or string\n"},
        {"\"open", "premature end of file or string\n"},
        {")", "premature end of file or string\n"},
        {"(a) )", "premature end of file or string\n"},
        {std::string(1023, 'a'), "(read)"},
        {std::string(1024, 'a'), "Atom longer than 1023 bytes"},
        {"\"" + std::string(1024, 'a') + "\"", "Atom longer than 1023 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.input), c.message) << c.input.substr(0, 20);
}

// A message shows the leading pieces of the cell (atoms, parentheses,
// blanks) that fit in fewer than eight characters.
TEST(LispParser, WrongKindsOfCellShowTheCellsLeadingPieces) {
    reading r("((Noun Common) x) atom (a b c d e) (Ab Cd) STEMFORM Verb+Ac (((((((((x)))))))))");
    const lisp_parser::cell* list = r.parser.s_read_main(r.file.get());
    const lisp_parser::cell* atom = r.parser.s_read_main(r.file.get());
    struct {
        const lisp_parser::cell* cell;
        std::string message;
    } cases[] = {
        {r.parser.cha_car(list), "(Noun  is not an atom "},
        {r.parser.s_read_main(r.file.get()), "(a b c  is not an atom "},
        {r.parser.s_read_main(r.file.get()), "(Ab Cd) is not an atom "},
        {r.parser.s_read_main(r.file.get()), " is not list "},
        {r.parser.s_read_main(r.file.get()), "Verb+Ac is not list "},
        {r.parser.s_read_main(r.file.get()), "((((((( is not an atom "},
    };
    for (const auto& c : cases) {
        try {
            if (c.cell->is_atom)
                r.parser.cha_cdr(c.cell);
            else
                r.parser.cha_s_atom(c.cell);
            FAIL() << c.message;
        } catch (const velnor::resource_wrong_syntax& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_STREQ(e.resource_name(), r.path.c_str());
        }
    }
    try {
        r.parser.cha_cdr(atom);
        FAIL();
    } catch (const velnor::resource_wrong_syntax& e) {
        EXPECT_STREQ(e.what(), "atom is not list ");
    }
    try {
        r.parser.cha_s_atom(nullptr);
        FAIL();
    } catch (const velnor::resource_wrong_syntax& e) {
        EXPECT_STREQ(e.what(), "NIL is not an atom ");
    }
    EXPECT_EQ(r.parser.cha_car(nullptr), nullptr);
    EXPECT_EQ(r.parser.cha_cdr(nullptr), nullptr);
}

// Nesting is read and printed without recursion.
TEST(LispParser, DeepNestingIsReadAndPrinted) {
    const std::string deep = std::string(200000, '(') + "x" + std::string(200000, ')');
    reading r(deep);
    const lisp_parser::cell* c = r.parser.s_read_main(r.file.get());
    EXPECT_EQ(r.parser.print(c).size(), 8191u);
}

}  // namespace

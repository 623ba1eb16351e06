// The term requests over a small English installation: records, tags by
// the flags, multi-word terms, byte offsets, the output encoding's bytes,
// and bad calls.
#include "tests/plugin/plugin_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plugin_test;
using strings = std::vector<std::string>;

const std::string garden = "The big dogs run in the garden.";

bool operator==(const record& a, const record& b) {
    return a.term == b.term && a.tag == b.tag && a.pterm == b.pterm && a.attr == b.attr && a.offset == b.offset;
}

TEST_F(English, EveryWordWithItsTagAttributeAndOffset) {
    create("utf_8");
    const auto r = records_of(ask(NoStemmingTag, garden, "english", "utf_8", TERMKIT_TAGS));
    const std::vector<record> expected = {
        {"The", "Dt", "-", 2, 0},   {"big", "jj", "-", 2, 4},  {"dogs", "Noun", "-", 2, 8},
        {"run", "Verb", "-", 2, 13}, {"in", "In", "-", 2, 17},  {"the", "Dt", "-", 2, 20},
        {"garden", "Noun", "-", 2, 24}, {".", "Pu", "-", 1, 30}};
    ASSERT_EQ(r.size(), expected.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_TRUE(r[i] == expected[i]) << i << ": " << r[i].term << " " << r[i].tag << " " << r[i].attr << " "
                                         << r[i].offset;
}

TEST_F(English, TagsOnlyWhenTheFlagsAskForThem) {
    create("utf_8");
    struct {
        int flags;
        strings terms;
    } cases[] = {
        {0, {"The/-", "big/-", "dogs/-", "run/-", "in/-", "the/-", "garden/-", "./-"}},
        {TERMKIT_KIT_TAGS, {"The/-", "big/-", "dogs/-", "run/-", "in/-", "the/-", "garden/-", "./-"}},
        {TERMKIT_TAGS, {"The/Dt", "big/jj", "dogs/Noun", "run/Verb", "in/In", "the/Dt", "garden/Noun", "./Pu"}},
        {TERMKIT_TAGS_2, {"The/Dt", "big/jj", "dogs/Noun", "run/Verb", "in/In", "the/Dt", "garden/Noun", "./Pu"}},
        {TERMKIT_TAGS | TERMKIT_KIT_TAGS,
         {"The/Dt", "big/Jj", "dogs/Nn", "run/Vb", "in/In", "the/Dt", "garden/Nn", "./Pu"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terms_and_tags(ask(NoStemmingTag, garden, "english", "utf_8", c.flags)), c.terms) << c.flags;
        // The paired entry point answers alike: the flags decide, not the name.
        EXPECT_EQ(terms_and_tags(ask(NoStemmingNoTag, garden, "english", "utf_8", c.flags)), c.terms) << c.flags;
    }
}

TEST_F(English, MultiwordTermsOnlyWithTheirFlag) {
    create("utf_8");
    EXPECT_EQ(terms_and_tags(ask(NoStemmingNoTag, "Dogs eat ice cream.", "english", "utf_8", TERMKIT_MULTIWORD)),
              (strings{"Dogs/-", "eat/-", "ice cream/-", "./-"}));
    EXPECT_EQ(terms_and_tags(ask(NoStemmingNoTag, "Dogs eat ice cream.", "english", "utf_8", 0)),
              (strings{"Dogs/-", "eat/-", "ice/-", "cream/-", "./-"}));
}

TEST_F(English, TheHostsMultiTermListComesFirst) {
    const std::string list = dir.write("host-terms.xml", host_phrase_list({"ice cream cone"}));
    create("utf_8", list.c_str());
    // The list calls "ice cream" a beginning only; the standard lexicon,
    // which calls it complete, is not asked.
    const std::string document = "Dogs eat ice cream cones and ice cream cone.";
    EXPECT_EQ(terms_and_tags(ask(NoStemmingNoTag, document, "english", "utf_8", TERMKIT_MULTIWORD)),
              (strings{"Dogs/-", "eat/-", "ice/-", "cream/-", "cones/-", "and/-", "ice cream cone/-", "./-"}));
    EXPECT_EQ(terms_and_tags(ask(NoStemmingNoTag, document, "english", "utf_8", 0)).size(), 10u);
}

TEST_F(English, OffsetsCountTheInputsBytesAndTermsComeInTheOutputEncoding) {
    create("cp_1252");
    const auto r = records_of(ask(NoStemmingNoTag, "caf\xc3\xa9 \xc3\xa9t\xc3\xa9 dogs", "english", "utf_8", 0));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].term, "caf\xe9");
    EXPECT_EQ(r[1].term, "\xe9t\xe9");
    EXPECT_EQ(r[1].offset, 6u);
    EXPECT_EQ(r[2].offset, 12u);
}

// The byte check follows the output encoding, not the document's: the
// UTF-8 bytes of a Japanese word would fail the Shift-JIS rules.
TEST_F(English, TheOutputEncodingsFamilyChecksTheBytes) {
    create("utf_8");
    const auto r = records_of(ask(NoStemmingNoTag, "dog \x8c\xa2", "english", "shift_jis", 0));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].term, "\xe7\x8a\xac");
    EXPECT_EQ(r[1].offset, 4u);
}

TEST_F(English, WordsTheOutputFamilyRefusesAreDropped) {
    create("euc_jp");
    // Half-width katakana becomes 0x8E pairs in EUC-JP.
    EXPECT_EQ(terms_and_tags(ask(NoStemmingNoTag, "dog \xef\xbd\xb1\xef\xbd\xb2 cat", "english", "utf_8", 0)),
              (strings{"dog/-", "cat/-"}));
}

// U+1D160 alone becomes three characters, twelve UTF-8 bytes, in the
// output's normal form: more than the usual room of a character.
TEST_F(English, AWordWhoseNormalFormIsLongerIsKept) {
    create("utf_8");
    const auto r = records_of(ask(NoStemmingNoTag, "dog \xf0\x9d\x85\xa0 cat", "english", "utf_8", 0));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].term, "\xf0\x9d\x85\x98\xf0\x9d\x85\xa5\xf0\x9d\x85\xae");
    EXPECT_EQ(r[2].term, "cat");
}

TEST_F(English, LongWordsAreCutWithoutSplittingACharacter) {
    create("utf_8");
    std::string letters(300, 'a'), kanji;
    for (int i = 0; i < 100; ++i)
        kanji += "\xe7\x8a\xac";
    const auto r = records_of(ask(NoStemmingNoTag, letters + " " + kanji, "english", "utf_8", 0));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].term, letters.substr(0, 256));
    EXPECT_EQ(r[1].term, kanji.substr(0, 255));
    EXPECT_EQ(r[1].offset, 301u);
}

TEST_F(English, AnEmptyDocumentGivesNoList) {
    create("utf_8");
    EXPECT_EQ(ask(NoStemmingTag, "", "english", "utf_8", TERMKIT_TAGS), nullptr);
    EXPECT_EQ(NoStemmingTag(nullptr, 0, const_cast<char*>("english"), const_cast<char*>("utf_8"), 0), nullptr);
    EXPECT_EQ(ask(NoStemmingTag, " \n\t ", "english", "utf_8", TERMKIT_TAGS), nullptr);
}

TEST_F(English, BadCallsGiveFailureRecords) {
    create("utf_8");
    char text[] = "dogs";
    char english[] = "english", utf_8[] = "utf_8", unknown[] = "x", unlisted[] = "koi8_r", klingon[] = "klingon";
    struct {
        char* text;
        int length;
        char* language;
        char* encoding;
        std::string message;
    } cases[] = {
        {nullptr, 4, english, utf_8, "NULL is not a valid value for text"},
        {text, -1, english, utf_8, "-1 is not a valid value for length"},
        {text, -7, english, utf_8, "-7 is not a valid value for length"},
        {text, 4, nullptr, utf_8, "Passing NULL pointer to set_language()"},
        {text, 4, english, nullptr, "Passing NULL pointer to set_encoding()"},
        // An encoding the kit does not know, and one identification does
        // not consider.
        {text, 4, english, unknown, "Character encoding \"x\" is not supported."},
        {text, 4, english, unlisted,
         "language_id_generator: Encoding \"koi8_r\" is not in the confusion set. Please add this encoding into "
         "langid-config file."},
        // The first file of a language without resources.
        {text, 4, klingon, utf_8,
         "In file_byte_stream, the file \"" + std::string(dir.root()) +
             "/klingon-std.analysis-language-config\" could not be opened"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of(NoStemmingTag(c.text, c.length, c.language, c.encoding, TERMKIT_TAGS)), c.message);
        // A failed request leaves the resources usable.
        EXPECT_EQ(records_of(ask(NoStemmingTag, "dogs", "english", "utf_8", 0)).size(), 1u);
    }
}

}  // namespace

/*
 * Checks CvFST, a stemmer front that looks up a word in a lexicon file named on each call for a
 * given language, keeping loaded lexicons pooled between calls. Non-CJK words are answered from
 * the lexicon. For a CJK language the front also needs the CJK installation beside the lexicon and
 * answers from that stemmer. The file also checks how cv_resource_accessor builds resource paths,
 * what cv_resource_configuration exposes, and the order in which addStrings flattens a word
 * lattice.
 */
#include "entities/resources/cv_fst.h"

#include "engine_files_fixture.h"
#include "kit/cjk/cjk_install.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_installation.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/intake/test_platform.h"
#include "tests/support/resources/normaliser_lexicon.h"

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> strings;

// Rebuilds UTF-8 from each string's code points, appending only the byte count utf8_encode reports
// into the four-byte buffer.
strings texts(const CvPQStringList& list) {
    strings out;
    for (const CvPQString* s = list.head(); s; s = s->next()) {
        std::string u;
        char buffer[4];
        for (unsigned long i = 0; i < s->length(); ++i)
            u.append(buffer, static_cast<std::size_t>(CvPQString::utf8_encode(s->codePoints()[i], buffer)));
        out.push_back(u);
    }
    return out;
}

class StemmerFront : public EngineFiles {
protected:
    strings lookup(CvFST& front, const std::string& word, const char* file = "english-pq-per-nr.stemmer",
                   const char* language = "english") {
        // The word is UTF-8.
        const std::u32string characters = velnor_test::characters_of(word);
        // The code points are copied into unsigned ints because CvPQString is built from that
        // element type.
        std::vector<unsigned int> code_points(characters.begin(), characters.end());
        CvPQStringList out;
        front.lookup(CvPQString(code_points.data(), code_points.size()), file, language, out);
        return texts(out);
    }
};

TEST_F(StemmerFront, ReadingsOfAWordFromItsLexicon) {
    files.write_bytes("english-pq-per-nr.stemmer",
                      velnor_test::normaliser_lexicon({{"Bill", "William"}, {"Bill", "Billy"}, {"Bob", "Robert"}}));
    CvFST front(dir());
    EXPECT_EQ(lookup(front, "Bob"), strings{"Robert"});
    EXPECT_EQ(lookup(front, "Bill"), (strings{"Billy", "William"}));  // the main reading first
    EXPECT_EQ(lookup(front, "Tom"), strings{});                       // unknown words give nothing
    EXPECT_EQ(lookup(front, ""), strings{});                          // nor does an empty word
    EXPECT_EQ(lookup(front, "Bob"), strings{"Robert"});               // the lexicon stays pooled
}

TEST_F(StemmerFront, AMissingLexiconNamesItsPath) {
    CvFST front(dir());
    const std::string path = tree.root() + "/english-pq-none-nr.stemmer";
    try {
        lookup(front, "Bob", "english-pq-none-nr.stemmer");
        FAIL();
    } catch (const velnor::file_not_found& e) {
        // The message names the full path, the tree root joined to the lexicon name.
        EXPECT_EQ(std::string(e.what()), "In file_byte_stream, the file \"" + path + "\" could not be opened");
    }
}

TEST(StemmerFrontAccessor, PathsOfLexiconFiles) {
    struct row {
        const char* directory;
        const char* path;
    } rows[] = {{"/res/", "/res/x.stemmer"},   {"/res", "/res/x.stemmer"}, {"res", "res/x.stemmer"},
                {"c:\\res", "c:\\res\\x.stemmer"}, {"c:\\res\\", "c:\\res\\x.stemmer"}, {"", "x.stemmer"}};
    for (const row& r : rows) {
        cv_resource_accessor accessor(r.directory);
        EXPECT_STREQ(accessor.get_spec_identification(velnor::file_spec("x.stemmer", "stemmer"), "english", "sub"),
                     r.path)
            << r.directory;
    }
    // The standard installation is named as the kit names it.
    cv_resource_accessor accessor("/res");
    // A null sub-name with variant "std" and type "grammar" gives "<language>-std.grammar" under
    // the directory.
    EXPECT_STREQ(accessor.get_spec_identification(velnor::file_spec("std", "grammar"), "japanese", nullptr),
                 "/res/japanese-std.grammar");
}

TEST_F(StemmerFront, OtherResourcesAreTheStandardInstallations) {
    // The grammar file only needs to exist for the tag table spec to be found.
    files.write_bytes("japanese-std.grammar", "()");
    cv_resource_configuration configuration("japanese-pq-x-nr.stemmer", "japanese", dir());
    // The stemmer's spec keeps the lexicon's file name as its variant.
    EXPECT_STREQ(dynamic_cast<const velnor::file_spec&>(configuration.stemmer().get_simple_spec()).variant(),
                 "japanese-pq-x-nr.stemmer");
    EXPECT_STREQ(dynamic_cast<const velnor::file_spec&>(configuration.tag_table_spec()).type(), "grammar");
    try {
        // The front offers no matrix resource, so asking for one throws cv_resource_missing naming
        // that resource.
        configuration.matrix_spec();
        FAIL();
    } catch (const cv_resource_missing& e) {
        EXPECT_STREQ(e.what(), "The stemmer-lexicon front has no matrix_spec resource");
    }
}

// Chinese words of the CJK fixture: 分析 has the base form 分.
cjk_test::cjk_resources chinese() {
    cjk_test::cjk_resources r = cjk_test::small_resources("simplified-chinese");
    r.dictionary = {r.word("中文", "Nn+G"), r.word("分析", "Verb+Act", 100, "分")};
    return r;
}

TEST_F(StemmerFront, ACjkLanguageNeedsItsInstallation) {
    // The analyser is there, its tables are not: the front names the first
    // resource it cannot answer, and nothing crashes.
    velnor::install_cjk_analyser();
    files.write_bytes("simplified-chinese-pq-x-nr.stemmer", velnor_test::normaliser_lexicon({{"ab", "cd"}}));
    CvFST front(dir());
    try {
        lookup(front, "ab", "simplified-chinese-pq-x-nr.stemmer", "simplified-chinese");
        FAIL();
    } catch (const cv_resource_missing& e) {
        EXPECT_STREQ(e.what(), "The stemmer-lexicon front has no tag_table_spec resource");
    }
}

TEST_F(StemmerFront, ACjkLanguageAnswersFromTheCjkStemmer) {
    // With the CJK installation beside the lexicon, a Chinese word is stemmed
    // by the CJK stemmer (its dictionary's base form), an unknown one gives
    // nothing.
    velnor::install_cjk_analyser();
    cjk_test::write_resources(tree, chinese());
    files.write_bytes("simplified-chinese-pq-x-nr.stemmer", velnor_test::normaliser_lexicon({{"ab", "cd"}}));
    CvFST front(dir());
    // 分析 gives its dictionary base form 分, while 中文 has no base form and comes back as itself.
    EXPECT_EQ(lookup(front, "分析", "simplified-chinese-pq-x-nr.stemmer", "simplified-chinese"), strings{"分"});
    EXPECT_EQ(lookup(front, "中文", "simplified-chinese-pq-x-nr.stemmer", "simplified-chinese"), strings{"中文"});
    // 丁 is not in the dictionary, so it gives no reading at all.
    EXPECT_EQ(lookup(front, "丁", "simplified-chinese-pq-x-nr.stemmer", "simplified-chinese"), strings{});
}

TEST(StemmerFrontStrings, ALatticeIsReadDepthFirst) {
    velnor_test::test_platform platform;
    velnor_test::segmentation_double terms(platform.get(), {{"a", 0, 1, 2}, {"b", 2, 3, 2}});
    terms.add_alternative(0, {"x", 0, 1, 2}, 2);  // ends there
    terms.add_alternative(1, {"y", 2, 3, 2}, 2);
    terms.add_alternative(1, {"z", 2, 3, 2}, 2);
    CvPQStringList out;
    // Row 0 starts with "a" and its alternative "x", then continues through the next position with
    // "b" and its two alternatives in the order added.
    CvFST::addStrings(out, terms.row(0));
    EXPECT_EQ(texts(out), (strings{"a", "x", "b", "y", "z"}));
}

}  // namespace

// The CJK lexicon tree over PAT dictionaries and CJK client dictionaries,
// and the platform's CJK getters and pool.

#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/pat_index.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/client_dictionary.h"
#include "tests/support/cjk/cjk_installation.h"
#include "tests/support/lexicon/client_dictionary_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using lexicon_test::dictionary_markup;
using velnor::file_spec;
using velnor::lexicon_spec;

// A word found: its surface bytes, its stem and its tag.
struct word {
    std::string surface;
    std::string stem;
    std::string tag;
    bool operator==(const word& o) const { return surface == o.surface && stem == o.stem && tag == o.tag; }
};

std::ostream& operator<<(std::ostream& os, const word& w) {
    return os << "{" << w.surface << ", " << w.stem << ", " << w.tag << "}";
}

// Japanese resources with an extra Nn-Prop tag and its Nn-Prop+U subtag; generic_connections runs
// after the grammar grows, so the new tags also get rows. The PAT words come with their tags and
// the client dictionary text becomes the "user-cd" file.
cjk_resources japanese_with(const std::vector<std::pair<std::string, std::string>>& pat_words,
                            const std::string& client_dictionary) {
    cjk_resources r = cjk_test::small_resources("japanese");
    r.grammar.push_back({"Nn-Prop", {{"Nn-Prop+U", {}}}});
    r.generic_connections();
    for (const auto& w : pat_words)
        r.dictionary.push_back(r.word(w.first, w.second));
    r.files["user-cd"] = client_dictionary;
    return r;
}

// Looks words up from the start of text in a fresh arena. Each surface is the first length bytes;
// the stem is the morph's base form, or the first stem_length bytes when there is none.
std::vector<word> words_at(velnor::cha_lexicon& lexicon, const velnor::tag_table& tags, const std::string& text) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::vector<velnor::morph*> morphs(arena);
    const unsigned long n = lexicon.lookup(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                           morphs, arena);
    EXPECT_EQ(n, morphs.size());
    std::vector<word> out;
    for (const velnor::morph* m : morphs) {
        EXPECT_EQ(m->is_found, 1);
        EXPECT_EQ(m->stem_length, m->length);
        // A null or empty base form falls back to the surface, so the PAT word 日本 reports 日本 as
        // its stem.
        const std::string stem = m->base_form && *m->base_form ? m->base_form : text.substr(0, m->stem_length);
        out.push_back({text.substr(0, m->length), stem, tags.at(m->pos).name});
    }
    return out;
}

// The two sides of every union: "segmenter" names the PAT dictionary and "user-cd" names the
// client dictionary, both under "std".
struct CjkLexicon : ::testing::Test {
    const file_spec segmenter{"std", "segmenter"};
    const file_spec user{"std", "user-cd"};
};

TEST_F(CjkLexicon, AUnionAsksThePatDictionaryFirst) {
    cjk_installation install(japanese_with(
        {{"日本", "Nn+G"}},
        dictionary_markup()
            .list("explicit-pair-list")
            .item("日本語", "analysis", "にほんご[Nn]")
            .item("日", "analysis", "ひ[Verb+Act]")
            .item("日", "analysis", "にち[Nn-Prop]")
            .str()));
    auto& platform = install.platform();
    const velnor::tag_table& tags = platform.get_tag_table(install.configuration().tag_table_spec(), "japanese", nullptr);
    // A simple union returns the words of both children.
    velnor::cha_lexicon& lexicon = platform.get_cha_lexicon(
        install.configuration(), lexicon_spec(lexicon_spec::simple_union, segmenter, user), "japanese", nullptr);
    // PAT words first; then the client dictionary's, shorter keys first and
    // the entries of a key in file order. "Nn" stands for "Nn+U".
    EXPECT_EQ(words_at(lexicon, tags, "日本語です"),
              (std::vector<word>{{"日本", "日本", "Nn+G"},
                                 {"日", "ひ", "Verb+Act"},
                                 {"日", "にち", "Nn-Prop+U"},
                                 {"日本語", "にほんご", "Nn+U"}}));
    // A key longer than the text is not found.
    EXPECT_EQ(words_at(lexicon, tags, "日本"), (std::vector<word>{{"日本", "日本", "Nn+G"}, {"日", "ひ", "Verb+Act"},
                                                                  {"日", "にち", "Nn-Prop+U"}}));
    // get_cha_lexicon lends from the platform's pool, so each test gives its lexicon back.
    platform.release_cha_lexicon(lexicon);
}

TEST_F(CjkLexicon, APriorityUnionAnswersWithTheFirstChildThatFindsAnything) {
    cjk_installation install(
        japanese_with({{"日本", "Nn+G"}},
                      dictionary_markup().list("explicit-pair-list").item("日本", "analysis", "x[Nn]").item(
                          "本", "analysis", "y[Nn]").str()));
    auto& platform = install.platform();
    const velnor::tag_table& tags = platform.get_tag_table(install.configuration().tag_table_spec(), "japanese", nullptr);
    velnor::cha_lexicon& lexicon = platform.get_cha_lexicon(
        install.configuration(), lexicon_spec(lexicon_spec::priority_union, segmenter, user), "japanese", nullptr);
    // 日本 is found in the PAT dictionary, so the client's "x" entry for the same key is never
    // asked.
    EXPECT_EQ(words_at(lexicon, tags, "日本"), (std::vector<word>{{"日本", "日本", "Nn+G"}}));
    // 本 is not in the PAT dictionary, so the client dictionary answers with "y".
    EXPECT_EQ(words_at(lexicon, tags, "本"), (std::vector<word>{{"本", "y", "Nn+U"}}));
    platform.release_cha_lexicon(lexicon);
}

TEST_F(CjkLexicon, RefusesCompositionsAndOtherResourceKinds) {
    cjk_installation install(japanese_with({}, dictionary_markup().str()));
    auto& platform = install.platform();
    // Composition is refused with an assertion_failure before any file is read.
    try {
        platform.get_cha_lexicon(install.configuration(), lexicon_spec(lexicon_spec::composition, segmenter, user),
                                 "japanese", nullptr);
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "Composition operation is not supported for CCJ languages");
    }
    // A spec naming the configuration file is refused as wrong syntax, and the error names that
    // file's path.
    try {
        platform.get_cha_lexicon(install.configuration(), lexicon_spec(file_spec("std", "config")), "japanese",
                                 nullptr);
        FAIL();
    } catch (const velnor::resource_wrong_syntax& e) {
        EXPECT_STREQ(e.what(), "Only client dictionaries and fsm_lexicons are valid types for lexicon_spec");
        EXPECT_EQ(e.resource_name(), install.path("config"));
    }
}

// The client dictionary's entries are checked against the tables as it loads.
TEST_F(CjkLexicon, ClientDictionaryEntriesNeedAStemAndAKnownTag) {
    // Each value must be a stem followed by a bracketed tag; each malformed value must fail with
    // exactly its message.
    struct {
        std::string value;
        std::string message;
    } cases[] = {
        {"[Nn]", "No stem specified for an entry in client dictionary"},
        {"stem", "No tag specified for an entry in client dictionary"},
        {"stem[Nn", "No tag specified for an entry in client dictionary"},
        {"st]em[Nn", "No tag specified for an entry in client dictionary"},
        {"stem[Adj]", "Tag \"Adj\" does not belong to the tag set"},
        {"stem[Punct]", "No connection entry found for pos 7"},
    };
    for (const auto& c : cases) {
        cjk_resources r = japanese_with({}, dictionary_markup().list("explicit-pair-list").item("k", "analysis", c.value).str());
        // Erasing row 7 leaves the known tag Punct without a connection, so "stem[Punct]" fails on
        // that check rather than on the tag set.
        r.connections.erase(r.connections.begin() + 7);  // Punct (tag 7) has no generic row
        cjk_installation install(r);
        try {
            install.platform().get_cha_lexicon(install.configuration(), lexicon_spec(user), "japanese", nullptr);
            // ADD_FAILURE rather than FAIL, so the loop goes on to the remaining cases.
            ADD_FAILURE() << c.value;
        } catch (const velnor::assertion_failure& e) {
            EXPECT_EQ(e.what(), c.message) << c.value;
        }
    }
    // A tag outside ASCII is refused while the file is read, naming the file
    // and the entry. The tag is in the value in every list, the tag-stem
    // list's too (found by the cj_dictionary fuzz target).
    for (const char* list : {"explicit-pair-list", "tag-stem-list"}) {
        // The same non-ASCII tag, placed in the value of each list kind.
        cjk_installation install(japanese_with({}, dictionary_markup().list(list).item("k", "stem", "stem[Ñn]").str()));
        try {
            install.platform().get_cha_lexicon(install.configuration(), lexicon_spec(user), "japanese", nullptr);
            ADD_FAILURE() << "non-ASCII tag accepted in " << list;
        } catch (const velnor::resource_wrong_syntax& e) {
            // The message must name the entry key and, through the "japanese-" prefix, the file
            // being read.
            EXPECT_NE(std::string(e.what()).find("a tag has a character outside ASCII (entry \"k\")"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("japanese-"), std::string::npos) << "names the file: " << e.what();
        }
    }
}

// Cached tables are keyed by their first specification; asking again for the PAT index with
// another index spec returns the first object, whose paths still point at the first files.
TEST(CjkPlatform, TablesAreCachedByTheirFirstSpecification) {
    cjk_resources r = japanese_with({{"日本", "Nn+G"}}, dictionary_markup().str());
    cjk_installation install(r);
    auto& platform = install.platform();
    const auto& config = install.configuration();
    // An empty other-index file exists, so the second request is answered from the cache and that
    // file is never read.
    install.tree().write("japanese-std.other-index", "");
    const file_spec other_index("std", "other-index");
    const velnor::pat_index& first = platform.get_pat_index(config.pat_lexicon_spec(), config.pat_index_spec(),
                                                            "japanese", nullptr);
    EXPECT_EQ(&platform.get_pat_index(config.pat_lexicon_spec(), other_index, "japanese", nullptr), &first);
    EXPECT_EQ(first.index_path(), install.path("index"));
    EXPECT_EQ(first.text_path(), install.path("pat"));

    const velnor::tag_table& tags = platform.get_tag_table(config.tag_table_spec(), "japanese", nullptr);
    EXPECT_EQ(&platform.get_tag_table(config.tag_table_spec(), "japanese", nullptr), &tags);
    EXPECT_STREQ(tags.head_marking().language(), "japanese");
    const velnor::matrix_table& matrix =
        platform.get_matrix_table(config.matrix_spec(), config.matrix_table_spec(), "japanese", nullptr);
    EXPECT_EQ(matrix.matrix_path(), install.path("matrix"));
    EXPECT_EQ(matrix.table_path(), install.path("matrix-table"));
    const velnor::conjugation_table& forms = platform.get_conjugation_table(config.conjugation_form_spec(), "japanese", nullptr);
    // The conjugation table keeps the input encoding given by the installation.
    EXPECT_STREQ(forms.input_encoding(), "euc_jp");
    EXPECT_EQ(&platform.get_conjugation_table(config.conjugation_form_spec(), "japanese", nullptr), &forms);

    // Asking for a cached key as another kind of table is refused.
    EXPECT_THROW(platform.get_tag_table(config.matrix_spec(), "japanese", nullptr), velnor::resource_mismatch);

    // The tables handed to the client dictionary's getter are not part of its key.
    const file_spec user("std", "user-cd");
    // The same spec with the same tables twice gives the same dictionary; the tables are not part
    // of its key.
    const velnor::cj_dictionary& d = platform.get_cj_dictionary(tags, matrix, user, "japanese", nullptr);
    EXPECT_EQ(&platform.get_cj_dictionary(tags, matrix, user, "japanese", nullptr), &d);
}

TEST(CjkPlatform, AFailedBuildCachesNothing) {
    cjk_resources r = japanese_with({}, dictionary_markup().str());
    cjk_installation install(r);
    auto& platform = install.platform();
    const auto& config = install.configuration();
    // "(Noun" is an unclosed grammar, so building the tag table throws. After the good grammar is
    // written back, the next request builds a full table of r.tag_count() tags, so the failed
    // build left nothing in the cache.
    install.tree().write("japanese-std.grammar", "(Noun");
    EXPECT_THROW(platform.get_tag_table(config.tag_table_spec(), "japanese", nullptr), velnor::resource_wrong_syntax);
    install.rewrite(r);
    EXPECT_EQ(platform.get_tag_table(config.tag_table_spec(), "japanese", nullptr).size(),
              static_cast<unsigned long>(r.tag_count()));
}

TEST(CjkPlatform, PooledLexiconsServeOneUserAtATime) {
    cjk_installation install(japanese_with({{"日本", "Nn+G"}}, dictionary_markup().str()));
    auto& platform = install.platform();
    const auto& config = install.configuration();
    const lexicon_spec spec(file_spec("std", "segmenter"));
    // Two requests without a release give two distinct lexicons, since a pooled lexicon serves one
    // user at a time.
    velnor::cha_lexicon& a = platform.get_cha_lexicon(config, spec, "japanese", nullptr);
    velnor::cha_lexicon& b = platform.get_cha_lexicon(config, spec, "japanese", nullptr);
    EXPECT_NE(&a, &b);
    EXPECT_STREQ(a.language(), "japanese");
    EXPECT_TRUE(a.get_lexicon_spec() == spec);
    platform.release_cha_lexicon(a);
    platform.release_cha_lexicon(b);
    // After both are released, the next request reuses one of them rather than building a third.
    velnor::cha_lexicon& again = platform.get_cha_lexicon(config, spec, "japanese", nullptr);
    EXPECT_TRUE(&again == &a || &again == &b);
    platform.release_cha_lexicon(again);
    try {
        // Releasing a lexicon twice trips the pool's internal assertion that it is still lent out.
        platform.release_cha_lexicon(again);
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "lexicon is already closed: assertion failed (!((*i).second.second)) in platform");
    }
    // A lexicon that the pool did not lend.
    velnor::cha_lexicon stranger(platform, spec, "japanese", nullptr, config);
    try {
        platform.release_cha_lexicon(stranger);
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to release cha lexicon \"", 0), 0u) << e.what();
    }
    // A null language is kept as "no_language", so the release finds the key.
    install.tree().write("no_language-std.grammar", cjk_test::grammar_file(install.resources().grammar));
    for (const char* type : {"matrix", "matrix-table", "cforms", "pat", "index"})
        install.tree().write(std::string("no_language-std.") + type,
                             velnor_test::read_all(install.path(type)));
    // For a null language the platform reads files under the "no_language" prefix, copies of the
    // Japanese ones written just above.
    velnor::cha_lexicon& unnamed = platform.get_cha_lexicon(config, spec, nullptr, nullptr);
    EXPECT_STREQ(unnamed.language(), "no_language");
    platform.release_cha_lexicon(unnamed);
    // One lexicon is still held when the platform goes: it is deleted with
    // the others, each once.
    platform.get_cha_lexicon(config, spec, "japanese", nullptr);
}

// Eight threads each borrow, use and release a pooled lexicon 20 times on one multithreaded
// platform.
TEST(CjkPlatformConcurrency, EightThreadsShareTheTablesAndThePool) {
    cjk_installation install(japanese_with({{"日本", "Nn+G"}, {"日本語", "Nn+G"}}, dictionary_markup().str()),
                             velnor::multithreading_option);
    auto& platform = install.platform();
    const lexicon_spec spec(file_spec("std", "segmenter"));
    std::vector<std::thread> threads;
    std::vector<int> found(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                velnor::cha_lexicon& l = platform.get_cha_lexicon(install.configuration(), spec, "japanese", nullptr);
                velnor::suballocator arena(1024, 2.0f);
                velnor::vector<velnor::morph*> morphs(arena);
                const std::string text = "日本語";
                // "日本語" matches the two PAT words 日本 and 日本語, so each lookup adds 2 and each
                // thread should reach 20 × 2 = 40.
                found[t] += static_cast<int>(
                    l.lookup(reinterpret_cast<const unsigned char*>(text.data()), text.size(), morphs, arena));
                platform.release_cha_lexicon(l);
            }
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(found[t], 40);
}

}  // namespace

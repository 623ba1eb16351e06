// The CJK stemmer lexicon, alone and as the lookup tree of the kit's
// lexicons for Japanese, Chinese and Thai.

#include "kit/analysis/tagged_stemming.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_stemmer_lexicon.h"
#include "kit/cjk/cjk_install.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/cjk/cjk_installation.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <string>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using velnor_test::segment_builder;
using strings = std::vector<std::string>;

// Japanese words: 日本 is one katakana-tagged word; 日 + 本 a verb and a
// case particle; 東京 two words, of which the stemmer marks the second.
cjk_resources japanese() {
    cjk_resources r = cjk_test::small_resources("japanese");
    r.dictionary = {r.word("日本", "Nn+Kata", 100, "にほん"), r.word("日", "Verb+Act", 100, "ひ"),
                    r.word("本", "Case+G"), r.word("東", "Verb+Act", 10, "ひがし"), r.word("京", "Nn+G", 10, "きょう")};
    r.stemmer = {{{"Verb+Act", "Nn+G"}, {"", "*"}}};
    r.tagged_stemmer = {{{"Verb+Act", "Case+G"}, {"", "*"}}};
    return r;
}

strings lookup(velnor::spec_lookup& lookup, const std::string& key) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    const std::vector<velnor::character> k = lexicon_test::word_chars(key);
    const auto first = lookup.lookup(results.end(), arena, lexicon_test::as_text(k));
    EXPECT_TRUE(first == results.begin());
    strings out;
    for (auto i = results.begin(); i != results.end(); ++i)
        out.push_back(lexicon_test::show(*i));
    return out;
}

// The results of a kit lexicon's lookup, in order.
strings lexicon_lookup(velnor::lexicon& lexicon, const std::string& key) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    const std::vector<velnor::character> k = lexicon_test::word_chars(key);
    lexicon.lookup(lexicon_test::as_text(k), results.end(), arena);
    strings out;
    for (auto i = results.begin(); i != results.end(); ++i)
        out.push_back(lexicon_test::show(*i));
    return out;
}

TEST(CjkStemmerLexicon, UntaggedWordsHaveTheStemOfTheirCheapestAnalysis) {
    cjk_installation install(japanese());
    velnor::cha_stemmer_lexicon stems(install.platform(), install.configuration(), "japanese", nullptr, false);
    // One morpheme: its own stem, whatever its tag's flags say.
    EXPECT_EQ(lookup(stems, "日本"), strings{"にほん"});
    EXPECT_EQ(lookup(stems, "日"), strings{"ひ"});
    // Two morphemes: the stemmer transducer marks the head.
    EXPECT_EQ(lookup(stems, "東京"), strings{"きょう"});
    // A guessed word is its own stem; nothing gives no stem.
    EXPECT_EQ(lookup(stems, "xyz"), strings{"xyz"});
    EXPECT_EQ(lookup(stems, ""), strings{});
}

TEST(CjkStemmerLexicon, TaggedKeysTakeTheChainsOfThatTag) {
    cjk_installation install(japanese());
    velnor::cha_stemmer_lexicon stems(install.platform(), install.configuration(), "japanese", nullptr, true);
    // The chain 日本 is headed by Nn+Kata, whose tag cuts to "Nn"; the chain
    // 日 + 本 comes out "Case" (the tagged-stemmer transducer's head), and
    // its stem is its first morpheme's (the stemmer marks nothing there).
    EXPECT_EQ(lookup(stems, "日本<Nn>"), strings{"にほん"});
    EXPECT_EQ(lookup(stems, "日本<Case>"), strings{"ひ"});
    EXPECT_EQ(lookup(stems, "日本<Verb>"), strings{});
    try {
        lookup(stems, "日本<Adj>");
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "Tag \"Adj\" does not belong to the tag set");
    }
    EXPECT_THROW(lookup(stems, ""), velnor::internal_assertion_failure);
}

TEST(CjkStemmerLexicon, AFailedConstructionGivesBackWhatItTook) {
    cjk_resources r = japanese();
    std::vector<std::string> known = r.tag_names();
    known.push_back("EOS");
    r.files["tagged-stemmer"] = cjk_test::transducer_without_analyzer(known);
    cjk_installation install(r);
    auto& platform = install.platform();
    const auto& config = install.configuration();
    velnor::cha_lexicon& lexicon = platform.get_cha_lexicon(config, config.stemmer(), "japanese", nullptr);
    velnor::fsm_lexicon& transducer = platform.get_fsm_lexicon(config.cj_stemmer_spec(), "japanese", nullptr);
    platform.release_cha_lexicon(lexicon);
    platform.release_fsm_lexicon(transducer, config.cj_stemmer_spec(), "japanese", nullptr);
    try {
        velnor::cha_stemmer_lexicon stems(platform, config, "japanese", nullptr, true);
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_EQ(e.resource_name(), install.path("tagged-stemmer"));
    }
    // The pooled objects that the failed construction took are free again.
    velnor::cha_lexicon& again = platform.get_cha_lexicon(config, config.stemmer(), "japanese", nullptr);
    EXPECT_EQ(&again, &lexicon);
    velnor::fsm_lexicon& same = platform.get_fsm_lexicon(config.cj_stemmer_spec(), "japanese", nullptr);
    EXPECT_EQ(&same, &transducer);
    platform.release_cha_lexicon(again);
    platform.release_fsm_lexicon(same, config.cj_stemmer_spec(), "japanese", nullptr);
}

// The kit's lexicons hand these languages to the stemmer lexicon.
TEST(CjkStemmerLexicon, KitLexiconsOfTheseLanguagesUseIt) {
    cjk_installation install(japanese());
    auto& platform = install.platform();
    const auto& config = install.configuration();
    {
        velnor::lexicon& stems =
            platform.get_one_word_stemmer_lexicon(config, config.stemmer(), "japanese", nullptr, false);
        EXPECT_EQ(lexicon_lookup(stems, "東京"), strings{"きょう"});
        platform.release_lexicon(stems);
        // The lexicon is pooled: the same one comes back.
        EXPECT_EQ(&platform.get_one_word_stemmer_lexicon(config, config.stemmer(), "japanese", nullptr, false),
                  &stems);
        // Held when the platform goes: it is deleted, and gives back what it
        // took, each once.
    }
    // Without a configuration the analyser cannot find its resources.
    try {
        platform.get_lexicon(config.stemmer(), "thai", nullptr, false);
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "The morphological analyser for the language thai needs a resource configuration");
    }
    // With the alphabetic-only flag the specification is built as it stands:
    // a finite-state leaf over the file, which knows no such word.
    velnor::lexicon& plain = platform.get_lexicon(config.stemmer(), "japanese", nullptr, true);
    EXPECT_EQ(lexicon_lookup(plain, "東京"), strings{});
    platform.release_lexicon(plain);
}

// A stemmer lexicon waiting in the pool holds none of the pooled objects it
// took (its CJK lexicon and two transducers), and takes them again when it
// is lent out. Thai tagged stemming lends one out for each segment.
TEST(CjkStemmerLexicon, AFreePooledLexiconHoldsNothingOfThePools) {
    cjk_resources r = japanese();
    r.language = "thai";
    cjk_installation install(r);
    install.witness_pools();
    auto& platform = install.platform();
    const auto& config = install.configuration();
    velnor::lexicon& stems =
        platform.get_one_word_stemmer_lexicon(config, config.tagged_stemmer(), "thai", nullptr, true);
    EXPECT_EQ(lexicon_lookup(stems, "日本<Nn>"), strings{"にほん"});
    platform.release_lexicon(stems);
    EXPECT_TRUE(install.pools_available());
    EXPECT_THROW(lexicon_lookup(stems, "日本<Nn>"), velnor::internal_assertion_failure);
    // Lent out again while its CJK lexicon is someone else's: it takes
    // another and answers the same.
    velnor::cha_lexicon& elsewhere = platform.get_cha_lexicon(config, config.stemmer(), "thai", nullptr);
    velnor::lexicon& again =
        platform.get_one_word_stemmer_lexicon(config, config.tagged_stemmer(), "thai", nullptr, true);
    EXPECT_EQ(&again, &stems);
    EXPECT_EQ(lexicon_lookup(again, "日本<Nn>"), strings{"にほん"});
    platform.release_lexicon(again);
    platform.release_cha_lexicon(elsewhere);
    EXPECT_TRUE(install.pools_available());
    {
        segment_builder b(platform);
        b.text("日本東京").language("thai");
        std::unique_ptr<velnor::tagged_stemming_interface> t(velnor::make_tagged_stemming(
            config, b.get(), false, false, false, false, false, velnor::character('#'), nullptr));
        const velnor::sentence* s = t->first_sentence(t->first_language_setting());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(velnor_test::readable(t->get_corresponding_stems(t->first_tag_assignment(s))->name()), "にほん");
    }
    EXPECT_TRUE(install.pools_available());
}

// The standard configuration, but with the heads of 東京 marked by another
// "stemmer" transducer: on the first word.
class first_heads : public velnor::file_configuration {
public:
    first_heads() : velnor::file_configuration("std") {}
    const velnor::resource_spec_interface& cj_stemmer_spec() const override { return s_stemmer; }

private:
    velnor::file_spec s_stemmer{"first", "stemmer"};
};

// A configuration made where a freed one lived is another configuration:
// the pool builds it its own lexicon, over the resources it names.
TEST(CjkStemmerLexicon, AConfigurationAtAFreedOnesAddressHasItsOwnLexicons) {
    cjk_resources r = japanese();
    cjk_installation install(r);
    std::vector<std::string> known = r.tag_names();
    known.push_back("EOS");
    install.tree().write("japanese-first.stemmer",
                         cjk_test::marking_transducer({{{"Verb+Act", "Nn+G"}, {"*", ""}}}, known));
    auto& platform = install.platform();
    alignas(first_heads) unsigned char place[sizeof(first_heads)];
    velnor::resource_configuration_interface* config = new (place) velnor::file_configuration("std");
    velnor::lexicon& first = platform.get_one_word_stemmer_lexicon(*config, config->stemmer(), "japanese", nullptr,
                                                                   false);
    EXPECT_EQ(lexicon_lookup(first, "東京"), strings{"きょう"});
    platform.release_lexicon(first);
    config->~resource_configuration_interface();
    config = new (place) first_heads();
    velnor::lexicon& second = platform.get_one_word_stemmer_lexicon(*config, config->stemmer(), "japanese", nullptr,
                                                                    false);
    EXPECT_NE(&second, &first);
    EXPECT_EQ(lexicon_lookup(second, "東京"), strings{"ひがし"});
    platform.release_lexicon(second);
    config->~resource_configuration_interface();
}

TEST(CjkStemmerLexicon, LexiconsWithoutAPlatformStillRefuse) {
    velnor::install_cjk_analyser();
    class no_platform : public velnor::lexicon_resources_interface {
    public:
        velnor::memory_allocator_interface& get_memory_allocator() const override { return memory; }
        const velnor::dictionary& get_dictionary(const velnor::resource_spec_interface&, const char*,
                                                 const char*) override {
            throw std::logic_error("not asked");
        }
        velnor::fsm_lexicon& get_fsm_lexicon(const velnor::resource_spec_interface&, const char*,
                                             const char*) override {
            throw std::logic_error("not asked");
        }
        void release_fsm_lexicon(velnor::fsm_lexicon&, const velnor::resource_spec_interface&, const char*,
                                 const char*) override {}
        const char* get_spec_identification(const velnor::resource_spec_interface&, const char*,
                                            const char*) override {
            return "";
        }

    private:
        mutable velnor::new_delete_memory_allocator memory;
    } resources;
    velnor::file_configuration config("std");
    try {
        velnor::lexicon l(resources, config.stemmer(), "simplified-chinese", nullptr, &config, false, false);
        FAIL();
    } catch (const velnor::language_not_supported& e) {
        EXPECT_STREQ(e.what(), "The morphological analyser for the language simplified-chinese is not installed");
    }
}

// Eight threads take stemmer lexicons from the pool, which builds them
// over the shared tables and the pooled CJK lexicons and transducers.
TEST(CjkStemmerLexiconConcurrency, EightThreadsStemThroughThePools) {
    cjk_installation install(japanese(), velnor::multithreading_option);
    auto& platform = install.platform();
    const auto& config = install.configuration();
    std::vector<std::thread> threads;
    std::vector<int> right(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                velnor::lexicon& stems =
                    platform.get_one_word_stemmer_lexicon(config, config.stemmer(), "japanese", nullptr, false);
                right[t] += lexicon_lookup(stems, "東京") == strings{"きょう"};
                platform.release_lexicon(stems);
            }
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(right[t], 10);
}

}  // namespace

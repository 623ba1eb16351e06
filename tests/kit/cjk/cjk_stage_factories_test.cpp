// The stemming factories hand Japanese and Chinese to the CJK stages; Thai
// tagged stemming stays with the alphabetic composite, whose inner stages
// are the CJK ones and whose stem-tag lexicon is the analyser's stemmer
// lexicon.

#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/word_stemming.h"
#include "kit/cjk/cha_chained_stages.h"
#include "kit/cjk/cha_single_stages.h"
#include "kit/cjk/cha_stemmer_lexicon.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/cjk/cjk_installation.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using strings = std::vector<std::string>;
using velnor_test::segment_builder;

TEST(CjkStageFactories, StemmingOfJapaneseAndChineseGoesToTheCjkStages) {
    for (const char* language : {"japanese", "simplified-chinese", "traditional-chinese", "thai"}) {
        cjk_resources r = cjk_test::small_resources(language);
        r.dictionary = {r.word("中文", "Nn+G")};
        cjk_installation install(r);
        segment_builder b(install.platform());
        b.text("中文").language(language);
        std::unique_ptr<velnor::tagged_stemming_interface> tagged(
            velnor::make_tagged_stemming(install.configuration(), b.get(), false, false, false, true, false, '#',
                                         nullptr));
        // Thai keeps the alphabetic composite.
        EXPECT_EQ(dynamic_cast<velnor::cha_tagged_stemmer*>(tagged.get()) != nullptr,
                  std::string(language) != "thai")
            << language;
        std::unique_ptr<velnor::word_stemming_interface> stems(velnor::make_word_stemming(
            install.configuration(), *tagged, *tagged, false, false, '#', nullptr));
        EXPECT_NE(dynamic_cast<velnor::cha_stemmer*>(stems.get()), nullptr) << language;
        const velnor::sentence* s = tagged->first_sentence(tagged->first_language_setting());
        EXPECT_EQ(velnor_test::dump_terms(stems->first_term(s), velnor_test::show_name), "中文") << language;
    }
}

// Thai words: ภาษา (base form ภาษ) and ไทย, a noun (base ทย) or, cheaper, a
// verb (base ไท); "bunsetu" makes a unit of each word.
cjk_resources thai() {
    cjk_resources r = cjk_test::small_resources("thai");
    r.dictionary = {r.word("ภาษา", "Nn+G", 100, "ภาษ"), r.word("ไทย", "Nn+G", 100, "ทย"),
                    r.word("ไทย", "Verb+Act", 50, "ไท")};
    r.bunsetu = {{{"Nn+G", "Verb+Act", "Punct+Space", "Nn-Ascii", "EOS"}, {"|", "|", "|", "", ""}}};
    return r;
}

// The stems of every assignment along the first sentence's tags, with the
// analyser's stemmer lexicon's answer for the same word and tag.
struct thai_road {
    std::vector<std::string> words, tags, stems, lexicon;
};

TEST(CjkStageFactories, ThaiTaggedStemmingTakesTheStemmerLexiconsStems) {
    cjk_installation install(thai());
    segment_builder b(install.platform());
    b.text("ภาษาไทย xyz").language("thai");
    thai_road road;
    {
        std::unique_ptr<velnor::tagged_stemming_interface> t(velnor::make_tagged_stemming(
            install.configuration(), b.get(), false, false, false, true, false, '#', nullptr));
        ASSERT_EQ(dynamic_cast<velnor::cha_tagged_stemmer*>(t.get()), nullptr);
        velnor::cha_stemmer_lexicon lexicon(install.platform(), install.configuration(), "thai", nullptr, true);
        velnor::suballocator arena(1024, 2.0f);
        const velnor::sentence* s = t->first_sentence(t->first_language_setting());
        for (const velnor::tag_assignment* a = t->first_tag_assignment(s); a; a = a->next()) {
            const std::string word = velnor_test::readable(a->corresponding_term()->name());
            road.words.push_back(word);
            road.tags.push_back(velnor_test::readable(a->name()));
            std::string stems;
            for (const velnor::term* stem = t->get_corresponding_stems(a); stem; stem = stem->alternative()) {
                stems += (stems.empty() ? "" : " ") + velnor_test::readable(stem->name());
                // A key's tag never reaches a stem.
                for (unsigned long i = 0; i < stem->name().length(); ++i)
                    EXPECT_LT(stem->name()[i].code(), 0xFFFEu) << word;
            }
            road.stems.push_back(stems);
            // The lexicon's stems for the word and the tag, or the word
            // itself when it has none.
            std::vector<velnor::character> key = lexicon_test::word_chars(word);
            key.push_back(velnor::character(0xFFFFFFFE));
            for (unsigned long i = 0; i < a->name().length(); ++i)
                key.push_back(a->name()[i]);
            key.push_back(velnor::character(0xFFFFFFFF));
            velnor::sequence<velnor::text> results(arena);
            lexicon.lookup(results.end(), arena, velnor::text(key.data(), key.size()));
            std::string expected;
            for (auto r = results.begin(); r != results.end(); ++r)
                expected += (expected.empty() ? "" : " ") + velnor_test::readable(*r);
            road.lexicon.push_back(expected.empty() ? word : expected);
        }
    }
    EXPECT_EQ(road.words, (strings{"ภาษา", "ไทย", "xyz"}));
    EXPECT_EQ(road.tags, (strings{"Nn", "Verb", "Nn-Ascii"}));
    EXPECT_EQ(road.stems, (strings{"ภาษ", "ไท", "xyz"}));
    EXPECT_EQ(road.stems, road.lexicon);
}

}  // namespace

// Tokenization and tagged stemming of Japanese, Chinese and Thai segments:
// the chained stages that take tags and stems from the CJK word
// segmentation.

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/tokenization.h"
#include "kit/cjk/cha_chained_stages.h"
#include "kit/foundation/failure.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/cjk/cjk_installation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using strings = std::vector<std::string>;
using velnor_test::segment_builder;

cjk_resources chinese() {
    cjk_resources r = cjk_test::small_resources("simplified-chinese");
    r.grammar.push_back({"Punct-Sent", {}});
    r.generic_connections();
    r.dictionary = {r.word("中文", "Nn+G"), r.word("分析", "Verb+Act", 100, "分"), r.word("。", "Punct-Sent")};
    return r;
}

// Per sentence of the first setting, in order: its tags along next links
// (to null), with their stems when a stemmer is given.
strings tags_by_sentence(const velnor::document_analysis_interface& analysis, const velnor::tagging_interface& tags,
                         const velnor::tagged_stemming_interface* stems = nullptr) {
    strings out;
    const auto setting = analysis.first_language_setting();
    for (const velnor::sentence* s = analysis.first_sentence(setting); s && s != analysis.end_sentence(setting);
         s = s->next()) {
        std::string line;
        for (const velnor::tag_assignment* a = tags.first_tag_assignment(s); a; a = a->next()) {
            line += (line.empty() ? "" : " ") + velnor_test::readable(a->corresponding_term()->name()) + "/" +
                    velnor_test::describe(*a) + (tags.found(*a) ? "" : "?");
            if (stems) {
                const velnor::term* stem = stems->get_corresponding_stems(a);
                line += "=" + (stem ? velnor_test::describe(*stem, velnor_test::show_name | velnor_test::show_number)
                                    : std::string("none")) +
                        (stem && stems->found(stem) ? "" : "?");
            }
        }
        out.push_back(line);
    }
    return out;
}

TEST(CjkTokenization, TagsPerSentenceFromTheSegmentation) {
    cjk_installation install(chinese());
    install.witness_pools();
    segment_builder b(install.platform());
    b.text("中文分析。分析语。").language("simplified-chinese");
    {
        std::unique_ptr<velnor::tokenization_interface> t(
            velnor::make_tokenization(install.configuration(), b.get(), nullptr, false, false, false));
        ASSERT_NE(dynamic_cast<velnor::cha_tok_implementation*>(t.get()), nullptr);
        // One chain of tags in the segmentation, cut after each sentence;
        // the unknown 语 is guessed, and not found.
        EXPECT_EQ(tags_by_sentence(*t, *t),
                  (strings{"中文/Nn#1 分析/Verb#2 。/Punct-Sent#3", "分析/Verb#4 语/Nn#5? 。/Punct-Sent#6"}));
        EXPECT_EQ(t->tag_assignment_number_limit(), 7u);
        // Tokens come from the segmentation, sentence terms from the
        // normalisation.
        EXPECT_EQ(velnor_test::dump_terms(t->first_term(), velnor_test::show_name), "中文 分析 。 分析 语 。");
        EXPECT_EQ(t->end_term(), nullptr);
        EXPECT_EQ(t->token_number_limit(), 7u);
        const velnor::sentence* second = t->first_sentence(t->first_language_setting())->next();
        const velnor::term* first_of_second = t->first_term(second);
        ASSERT_NE(first_of_second, nullptr);
        EXPECT_EQ(velnor_test::readable(first_of_second->name()), "分析");
        EXPECT_NE(first_of_second->corresponding_term(), nullptr);
        EXPECT_EQ(t->sentence_number_limit(), 2u);
        EXPECT_EQ(&t->get_platform(), &b.get().get_platform());
    }
    EXPECT_TRUE(install.pools_available());
}

TEST(CjkTokenization, JapaneseAndThaiGoThroughTheChainedStage) {
    for (const char* language : {"japanese", "thai", "traditional-chinese"}) {
        cjk_resources r = chinese();
        r.language = language;
        cjk_installation install(r);
        segment_builder b(install.platform());
        b.text("中文分析。").language(language);
        std::unique_ptr<velnor::tokenization_interface> t(
            velnor::make_tokenization(install.configuration(), b.get(), nullptr, false, false, false));
        ASSERT_NE(dynamic_cast<velnor::cha_tok_implementation*>(t.get()), nullptr) << language;
        // Japanese: one phrase unit, since "bunsetu" marks nothing.
        EXPECT_EQ(tags_by_sentence(*t, *t).size(), 1u) << language;
    }
}

TEST(CjkTaggedStemming, StemsOfEveryAssignment) {
    cjk_installation install(chinese());
    install.witness_pools();
    segment_builder b(install.platform());
    b.text("中文分析。分析语。").language("simplified-chinese");
    {
        std::unique_ptr<velnor::tagged_stemming_interface> t(velnor::make_cha_tagged_stemmer(
            install.configuration(), b.get(), "simplified-chinese", nullptr));
        EXPECT_EQ(tags_by_sentence(*t, *t, t.get()),
                  (strings{"中文/Nn#1=中文#1 分析/Verb#2=分#2 。/Punct-Sent#3=。#3",
                           "分析/Verb#4=分#4 语/Nn#5?=语#5? 。/Punct-Sent#6=。#6"}));
        EXPECT_EQ(t->stem_number_limit(), 7u);
        EXPECT_EQ(t->tag_assignment_number_limit(), 7u);
        EXPECT_EQ(t->get_corresponding_stems(nullptr), nullptr);
        velnor::term stray(nullptr, 0, velnor::term::unknown, 0, 0, nullptr, 12);
        EXPECT_FALSE(t->found(&stray));
    }
    EXPECT_TRUE(install.pools_available());
}

// A sentence whose first token is its end token has no tags, and cutting
// the chain for it would follow a null term.
TEST(CjkTokenization, AnEmptySentenceHasNoTagsAndCutsNothing) {
    cjk_installation install(chinese());
    segment_builder b(install.platform());
    b.text("中文分析").language("simplified-chinese");
    velnor::cha_chain chain(install.configuration(), b.get(), "simplified-chinese", nullptr, false);
    const velnor::term* token = chain.segmentation.first_term();
    const velnor::sentence empty(token, token, false, false, 0);
    EXPECT_EQ(chain.tags.tag_sentence(empty), nullptr);
    ASSERT_NE(chain.segmentation.tag_of_term(token), nullptr);
    EXPECT_NE(chain.segmentation.tag_of_term(token)->next(), nullptr);
}

TEST(CjkTokenization, AFailedChainGivesBackThePools) {
    struct {
        const char* what;
        const char* file;     // replaced by a transducer without analyzer, or
        const char* removed;  // removed
        bool tagged;
    } cases[] = {
        {"tagger transducer", "tagger", nullptr, false},
        {"tagged-stemmer transducer", "tagged-stemmer", nullptr, true},
        {"document analysis files", nullptr, "analysis-language-config", false},
    };
    for (const auto& c : cases) {
        cjk_resources r = chinese();
        if (c.file) {
            std::vector<std::string> known = r.tag_names();
            known.push_back("EOS");
            r.files[c.file] = cjk_test::transducer_without_analyzer(known);
        }
        cjk_installation install(r);
        install.witness_pools();
        if (c.removed)
            std::remove(install.path(c.removed).c_str());
        segment_builder b(install.platform());
        b.text("中文分析。").language("simplified-chinese");
        if (c.tagged)
            EXPECT_THROW(velnor::cha_tagged_stemmer(install.configuration(), b.get(), "simplified-chinese", nullptr),
                         velnor::failure)
                << c.what;
        else
            EXPECT_THROW(velnor::cha_tok_implementation(install.configuration(), b.get(), "simplified-chinese",
                                                        nullptr),
                         velnor::failure)
                << c.what;
        EXPECT_TRUE(install.pools_available()) << c.what;
    }
}

// Japanese whose phrase units come from a grammar, as real ones do: a unit
// is a content word and the particles after it.
cjk_resources japanese_grammar() {
    cjk_resources r = cjk_test::small_resources("japanese");
    r.dictionary = {r.word("東京", "Nn+G"), r.word("に", "Case+G"), r.word("行", "Verb+Act", 100, "行く"),
                    r.word("本", "Nn+G"),   r.word("を", "Case+G"), r.word("読", "Verb+Act", 100, "読む")};
    r.files["bunsetu"] = cjk_test::phrase_unit_transducer(
        {"Noun", "Nn+G", "Nn+Kata", "Nn-Ascii", "Nn+Unk", "Nn+U", "Verb", "Verb+Act", "Num"},
        {"Case", "Case+G", "Punct", "Punct+Space"});
    return r;
}

// Every unit of the segment through the kit's tagged stemming and
// tokenization: "term(start-end)/tag=stem", the tokenization's tags checked
// against the stemmer's.
strings units_of(cjk_installation& install, const std::string& text) {
    segment_builder b(install.platform());
    b.text(text).language("japanese");
    std::unique_ptr<velnor::tagged_stemming_interface> stems(velnor::make_tagged_stemming(
        install.configuration(), b.get(), false, false, false, false, false, velnor::character('#'), nullptr));
    std::unique_ptr<velnor::tokenization_interface> tokens(
        velnor::make_tokenization(install.configuration(), b.get(), nullptr, false, false, false));
    strings out, stem_tags, token_tags;
    const auto setting = stems->first_language_setting();
    for (const velnor::sentence* s = stems->first_sentence(setting); s && s != stems->end_sentence(setting);
         s = s->next()) {
        for (const velnor::tag_assignment* a = stems->first_tag_assignment(s); a; a = a->next()) {
            const velnor::term& t = *a->corresponding_term();
            const std::string tagged = velnor_test::readable(t.name()) + "/" + velnor_test::readable(a->name());
            stem_tags.push_back(tagged);
            out.push_back(velnor_test::readable(t.name()) + "(" + std::to_string(t.start_char_offset()) + "-" +
                          std::to_string(t.end_char_offset()) + ")/" + velnor_test::readable(a->name()) + "=" +
                          velnor_test::readable(stems->get_corresponding_stems(a)->name()));
        }
    }
    const auto token_setting = tokens->first_language_setting();
    for (const velnor::sentence* s = tokens->first_sentence(token_setting);
         s && s != tokens->end_sentence(token_setting); s = s->next())
        for (const velnor::tag_assignment* a = tokens->first_tag_assignment(s); a; a = a->next())
            token_tags.push_back(velnor_test::readable(a->corresponding_term()->name()) + "/" +
                                 velnor_test::readable(a->name()));
    EXPECT_EQ(token_tags, stem_tags) << text;
    return out;
}

// The units of "東京に行本を読" said `times` times over, from character
// `first` on.
strings visits(int times, unsigned long first = 0) {
    strings out;
    for (int k = 0; k < times; ++k) {
        const unsigned long at = first + 7 * k;
        auto span = [&](unsigned long b, unsigned long e) {
            return "(" + std::to_string(at + b) + "-" + std::to_string(at + e) + ")";
        };
        out.insert(out.end(), {"東京に" + span(0, 3) + "/Nn=東京に", "行" + span(3, 4) + "/Verb=行く",
                               "本を" + span(4, 6) + "/Nn=本を", "読" + span(6, 7) + "/Verb=読む"});
    }
    return out;
}

std::string said(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += text;
    return out;
}

// Ordinary sentences keep the units that the grammar gave them when every
// sentence went through the transducer whole (captured from that code).
TEST(CjkPhraseUnits, OrdinarySentencesKeepTheirUnits) {
    cjk_installation install(japanese_grammar());
    struct {
        std::string text;
        strings units;
    } cases[] = {
        {"東京に行", {"東京に(0-3)/Nn=東京に", "行(3-4)/Verb=行く"}},
        {"東京に行本を読", visits(1)},
        {"東京本を読", {"東京(0-2)/Nn=東京", "本を(2-4)/Nn=本を", "読(4-5)/Verb=読む"}},
        {"に東京", {"に(0-1)/Case=に", "東京(1-3)/Nn=東京"}},
        {"テストをlsに行", {"テストを(0-4)/Nn=テストを", "lsに(4-7)/Nn-Ascii=lsに", "行(7-8)/Verb=行く"}},
        {"東京 に 行", {"東京に(0-4)/Nn=東京に", "行(5-6)/Verb=行く"}},
        {"東京に\n行", {"東京に(0-3)/Nn=東京に", "行(4-5)/Verb=行く"}},
        {"東京に行。本を読",
         {"東京に(0-3)/Nn=東京に", "行(3-4)/Verb=行く", "。(4-5)/Nn=。", "本を(5-7)/Nn=本を", "読(7-8)/Verb=読む"}},
        {"行行行行", {"行(0-1)/Verb=行く", "行(1-2)/Verb=行く", "行(2-3)/Verb=行く", "行(3-4)/Verb=行く"}},
        {"12本を読", {"12(0-2)/Nn-Ascii=12", "本を(2-4)/Nn=本を", "読(4-5)/Verb=読む"}},
        // 60 morphemes: about as many as the whole sentence could take.
        {said("東京に行本を読", 15), visits(15)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(units_of(install, c.text), c.units) << c.text;
}

// A sentence thousands of characters long without a stop, as man pages
// and message catalogues have, gets the units of its parts.
TEST(CjkPhraseUnits, ALongSentenceIsGroupedAllTheSame) {
    cjk_installation install(japanese_grammar());
    EXPECT_EQ(units_of(install, said("東京に行本を読", 600)), visits(600));
    // A run of particles too long for one unit is cut somewhere, but every
    // character stays in a term.
    std::string names;
    for (const std::string& u : units_of(install, "東京" + said("に", 400) + "行"))
        names += u.substr(0, u.find('('));
    EXPECT_EQ(names, "東京" + said("に", 400) + "行");
}

// Eight threads tokenize and stem their own segments over one platform,
// whose pools lend them the CJK lexicons and transducers.
TEST(CjkStagesConcurrency, EightThreadsAnalyseTheirOwnSegments) {
    cjk_installation install(chinese(), velnor::multithreading_option);
    std::vector<std::thread> threads;
    std::vector<int> right(8, 0);
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 4; ++i) {
                segment_builder b(install.platform());
                b.text("中文分析。分析语。").language("simplified-chinese");
                std::unique_ptr<velnor::tagged_stemming_interface> t(velnor::make_cha_tagged_stemmer(
                    install.configuration(), b.get(), "simplified-chinese", nullptr));
                std::unique_ptr<velnor::word_stemming_interface> stems(
                    velnor::make_cha_stemmer(install.configuration(), *t, *t, nullptr));
                right[k] += t->tag_assignment_number_limit() == 7 && stems->term_number_limit() == 6;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(right, std::vector<int>(8, 4));
}

}  // namespace

// Tokenization and tagged stemming of Japanese, Chinese and Thai segments:
// the chained stages that take tags and stems from the CJK word
// segmentation.

#include "kit/analysis/cjk_stage_makers.h"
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

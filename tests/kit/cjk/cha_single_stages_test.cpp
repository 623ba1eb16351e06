// The CJK stemmer and tagger over an existing document analysis: each
// sentence's terms analysed again, one stem or tag per term.

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/cjk/cha_guesser.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_single_stages.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/analysis/test_configuration.h"
#include "tests/support/cjk/cjk_installation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using strings = std::vector<std::string>;
using velnor_test::document_analysis_double;
using velnor_test::segmentation_double;
using velnor_test::term_row;

// Chinese words: 中文 and 分析 (base form 分); 东, 京 and 都, of which 东
// (Verb+Act) is no head-marking tag, so a term 东京都 asks the transducers,
// which mark 京 as its head; 京都东 starts with a head-marking tag (Nn+G).
cjk_resources chinese() {
    cjk_resources r = cjk_test::small_resources("simplified-chinese");
    r.dictionary = {r.word("中文", "Nn+G"),         r.word("分析", "Verb+Act", 100, "分"),
                    r.word("东", "Verb+Act", 100, "东方"), r.word("京", "Nn+G"),
                    r.word("都", "Nn+G")};
    r.stemmer = {{{"Verb+Act", "Nn+G", "Nn+G"}, {"", "*", ""}}};
    r.tagger = {{{"Verb+Act", "Nn+G", "Nn+G"}, {"", "*", ""}}};
    return r;
}

// Terms from rows (one per word, offsets as given), sentences over row
// ranges, and the case normalisation over them.
struct upstream {
    segmentation_double terms;
    document_analysis_double analysis;
    velnor::case_normalization normalization;

    upstream(cjk_installation& install, const std::vector<term_row>& rows,
             const std::vector<document_analysis_double::sentence_rows>& sentences)
        : terms(install.platform(), rows),
          analysis(install.platform(), terms, sentences, install.language()),
          normalization(install.configuration(), analysis, nullptr) {}

    velnor::sentence* sentence(std::size_t i) const { return analysis.sentence_at(i); }
};

// Rows of consecutive words.
std::vector<term_row> rows(const strings& words) {
    std::vector<term_row> out;
    unsigned long at = 0;
    for (const std::string& w : words) {
        const unsigned long n = velnor_test::characters_of(w).size();
        out.push_back({w, at, at + n, 2});
        at += n;
    }
    return out;
}

std::string stems_of(const velnor::word_stemming_interface& stems, const velnor::sentence* s) {
    std::string out;
    for (const velnor::term* t = stems.first_term(s); t; t = t->next())
        out += (out.empty() ? "" : " ") + velnor_test::describe(*t) + "<" +
               velnor_test::readable(t->corresponding_term()->name()) + (stems.found(t) ? "" : "?");
    return out;
}

std::string tags_of(const velnor::tagging_interface& tags, const velnor::sentence* s) {
    std::string out;
    for (const velnor::tag_assignment* a = tags.first_tag_assignment(s); a; a = a->next())
        out += (out.empty() ? "" : " ") + velnor_test::readable(a->corresponding_term()->name()) + "/" +
               velnor_test::describe(*a) + (tags.found(*a) ? "" : "?");
    return out;
}

TEST(CjkStemmer, OneStemPerTermFromItsMorphemes) {
    cjk_installation install(chinese());
    install.witness_pools();
    upstream up(install, rows({"中文", "分析", "东京都", "京都东", "", "中"}), {{0, 3}, {3, 6}});
    {
        std::unique_ptr<velnor::word_stemming_interface> stems(
            velnor::make_cha_stemmer(install.configuration(), up.analysis, up.normalization, nullptr));
        ASSERT_NE(dynamic_cast<velnor::cha_stemmer*>(stems.get()), nullptr);
        // Numbers from 0; offsets and attributes are the terms'. The heads
        // that "stemmer" marks give 京; without a flagged first morpheme
        // every morpheme counts. An empty term keeps its own text; a guessed
        // character is not found.
        EXPECT_EQ(stems_of(*stems, up.sentence(0)), "中文(0-2,2)#0<中文 分(2-4,2)#1<分析 京(4-7,2)#2<东京都");
        EXPECT_EQ(stems_of(*stems, up.sentence(1)), "京都东方(7-10,2)#3<京都东 (10-10,2)#4<? 中(10-11,2)#5<中?");
        EXPECT_EQ(stems->term_number_limit(), 6u);
        EXPECT_EQ(stems->end_term(up.sentence(0)), nullptr);
        EXPECT_EQ(stems->first_term(nullptr), nullptr);
        // The lexicon stays with the stage until it goes.
        EXPECT_FALSE(install.pools_available());
    }
    EXPECT_TRUE(install.pools_available());
}

TEST(CjkTagger, OneTagPerTermFromItsMorphemes) {
    cjk_installation install(chinese());
    install.witness_pools();
    upstream up(install, rows({"中文", "分析", "东京都", "京都东", "", "中"}), {{0, 3}, {3, 6}});
    {
        std::unique_ptr<velnor::tagging_interface> tags(
            velnor::make_part_of_speech_tagging(install.configuration(), up.analysis, up.normalization, nullptr,
                                                false, false));
        ASSERT_NE(dynamic_cast<velnor::cha_tagger*>(tags.get()), nullptr);
        // Numbers from 1. An empty term is analysed as "U", an ASCII word.
        EXPECT_EQ(tags_of(*tags, up.sentence(0)), "中文/Nn#1 分析/Verb#2 东京都/Nn#3");
        EXPECT_EQ(tags_of(*tags, up.sentence(1)), "京都东/Nn#4 /Nn-Ascii#5? 中/Nn#6?");
        EXPECT_EQ(tags->tag_assignment_number_limit(), 7u);
        EXPECT_EQ(tags->end_tag_assignment(up.sentence(0)), nullptr);
        EXPECT_FALSE(install.pools_available());
    }
    EXPECT_TRUE(install.pools_available());
}

// A term's path may not leave the term: the cheap dictionary word 文分
// across two terms is not offered.
TEST(CjkStemmer, TheSearchKeepsToTheTerms) {
    cjk_resources r = chinese();
    for (const char* w : {"中", "析"})
        r.dictionary.push_back(r.word(w, "Nn+G", 1));
    r.dictionary.push_back(r.word("文分", "Nn+G", 1, "跨"));
    cjk_installation install(r);
    upstream up(install, rows({"中文", "分析"}), {{0, 2}});
    velnor::cha_stemmer stems(install.configuration(), up.analysis, up.normalization, nullptr);
    EXPECT_EQ(stems_of(stems, up.sentence(0)), "中文(0-2,2)#0<中文 分(2-4,2)#1<分析");
    // Inside one term it is, and the term's stem is every morpheme's.
    upstream one(install, rows({"中文分析"}), {{0, 1}});
    velnor::cha_stemmer joined(install.configuration(), one.analysis, one.normalization, nullptr);
    EXPECT_EQ(stems_of(joined, one.sentence(0)), "中跨析(0-4,2)#0<中文分析");
}

// The sentence's tokens as its terms (the case normalisation refuses empty
// sentences).
class token_normalization : public velnor::normalization_interface {
public:
    explicit token_normalization(const segmentation_double& terms) : s_terms(terms) {}
    const velnor::term* first_term(const velnor::sentence* s) const override {
        return s && s->first_token() != s->end_token() ? s->first_token() : nullptr;
    }
    const velnor::term* end_term(const velnor::sentence* s) const override { return s ? s->end_token() : nullptr; }
    unsigned int term_number_limit() const override { return s_terms.term_number_limit(); }
    velnor::platform_interface& get_platform() const override { return s_terms.get_platform(); }

private:
    const segmentation_double& s_terms;
};

// The tables are sized by the sentence numbers: here five sentences over
// two terms, of which three are empty.
TEST(CjkStemmer, MoreSentencesThanTerms) {
    cjk_installation install(chinese());
    segmentation_double terms(install.platform(), rows({"中文", "分析"}));
    document_analysis_double analysis(install.platform(), terms, {{0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}},
                                      install.language());
    token_normalization normalization(terms);
    ASSERT_GT(analysis.sentence_number_limit(), normalization.term_number_limit());
    velnor::cha_stemmer stems(install.configuration(), analysis, normalization, nullptr);
    velnor::cha_tagger tags(install.configuration(), analysis, normalization, nullptr);
    EXPECT_EQ(stems_of(stems, analysis.sentence_at(4)), "分(2-4,2)#1<分析");
    EXPECT_EQ(tags_of(tags, analysis.sentence_at(4)), "分析/Verb#2");
    EXPECT_EQ(stems.first_term(analysis.sentence_at(2)), nullptr);
    EXPECT_EQ(tags.first_tag_assignment(analysis.sentence_at(2)), nullptr);
}

// A lookup that answers a word of no bytes where nothing else is found
// leaves the lattice without a way through; the stages then refuse the
// sentence rather than pair terms with the wrong results.
class zero_length_words : public velnor::cha_spec_lookup {
public:
    explicit zero_length_words(unsigned long pos) : s_pos(pos) {}
    unsigned long lookup(const unsigned char*, unsigned long, velnor::vector<velnor::morph*>& morphs,
                         velnor::suballocator& arena) override {
        velnor::morph* m = velnor::cha_guesser::allocate_morpheme(arena);
        m->pos = s_pos;
        m->connection = static_cast<long>(s_pos);
        m->weight = 1;
        morphs.push_back(m);
        return 1;
    }

private:
    unsigned long s_pos;
};

TEST(CjkStemmer, GroupsThatDoNotMatchTheTermsAreRefused) {
    cjk_installation install(chinese());
    velnor_test::test_configuration configuration("std");
    const velnor::file_spec pat("std", "stemmer");
    const velnor::lexicon_spec both(velnor::lexicon_spec::simple_union, pat, pat);
    configuration.redirect("stemmer", both);
    configuration.redirect("tagger_lexicon", both);
    // The pooled lexicon gets the extra lookup, and the stages take it.
    velnor::cha_lexicon& lexicon = install.platform().get_cha_lexicon(configuration, both, install.language(), nullptr);
    lexicon.root().add(new zero_length_words(static_cast<unsigned long>(install.resources().tag("Nn+G"))));
    install.platform().release_cha_lexicon(lexicon);
    upstream up(install, rows({"中文", "语"}), {{0, 2}});
    try {
        velnor::cha_stemmer stems(configuration, up.analysis, up.normalization, nullptr);
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (s_stem_list.size() == num_of_tokens) in cha-stemmer");
    }
    try {
        velnor::cha_tagger tags(configuration, up.analysis, up.normalization, nullptr);
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (s_tag_list.size() == num_of_tokens) in cha-tagger");
    }
    // Terms the dictionary covers still pass.
    upstream known(install, rows({"中文", "分析"}), {{0, 2}});
    velnor::cha_stemmer stems(configuration, known.analysis, known.normalization, nullptr);
    EXPECT_EQ(stems_of(stems, known.sentence(0)), "中文(0-2,2)#0<中文 分(2-4,2)#1<分析");
}

TEST(CjkStemmer, AFailedConstructionGivesBackThePools) {
    struct {
        const char* what;
        const char* transducer;  // replaced by one without analyzer
        bool stemmer;
    } cases[] = {
        {"stemmer transducer", "stemmer", true},
        {"tagger transducer", "tagger", false},
    };
    for (const auto& c : cases) {
        cjk_resources r = chinese();
        std::vector<std::string> known = r.tag_names();
        known.push_back("EOS");
        r.files[c.transducer] = cjk_test::transducer_without_analyzer(known);
        cjk_installation install(r);
        install.witness_pools();
        upstream up(install, rows({"中文"}), {{0, 1}});
        if (c.stemmer)
            EXPECT_THROW(velnor::cha_stemmer(install.configuration(), up.analysis, up.normalization, nullptr),
                         velnor::failure);
        else
            EXPECT_THROW(velnor::cha_tagger(install.configuration(), up.analysis, up.normalization, nullptr),
                         velnor::failure);
        EXPECT_TRUE(install.pools_available()) << c.what;
    }
}

}  // namespace

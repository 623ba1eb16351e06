// Word segmentation of Japanese, Chinese and Thai segments: terms per
// morpheme or per phrase unit, their offsets, attributes, tags and stems.

#include "kit/analysis/word_segmentation.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_wseg_implementation.h"
#include "kit/foundation/failure.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/cjk/cjk_installation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using strings = std::vector<std::string>;
using velnor::cha_wseg_implementation;
using velnor_test::dump_terms;
using velnor_test::segment_builder;

// The small resources with the tags of these tests: "Verb+Trns" and the
// classifier "Cl", which calls for the word grouper in Chinese.
cjk_resources resources(const std::string& language) {
    cjk_resources r = cjk_test::small_resources(language);
    r.grammar[3].sub.push_back({"Verb+Trns", {}});
    r.grammar.push_back({"Cl", {}});
    r.generic_connections();
    return r;
}

// Chinese: 中文 (Nn+G), 分析 (Verb+Trns) and the classifier 个, over the
// flat one-state matrix.
cjk_resources chinese() {
    cjk_resources r = resources("simplified-chinese");
    r.dictionary = {r.word("中文", "Nn+G"), r.word("分析", "Verb+Trns"), r.word("个", "Cl")};
    return r;
}

struct segmentation {
    std::unique_ptr<segment_builder> builder;
    std::unique_ptr<cha_wseg_implementation> stage;

    // One text unit per text, the language over all of them.
    segmentation(cjk_installation& install, const strings& units, bool tagging = true, bool stemming = true,
                 bool basic_only = false)
        : segmentation(install, install.configuration(), units, tagging, stemming, basic_only) {}
    // The same under another configuration of the installation's files.
    segmentation(cjk_installation& install, const velnor::resource_configuration_interface& configuration,
                 const strings& units, bool tagging = true, bool stemming = true, bool basic_only = false)
        : builder(new segment_builder(install.platform())) {
        for (const std::string& u : units)
            builder->text(u);
        builder->language(install.language());
        stage.reset(new cha_wseg_implementation(configuration, builder->get(), install.language(), nullptr, tagging,
                                                stemming, basic_only));
    }

    std::string terms(unsigned fields = velnor_test::show_all) const {
        return dump_terms(stage->first_term(), fields);
    }
    std::string tags() const {
        std::string out;
        for (const velnor::tag_assignment* a = stage->tags().first; a; a = a->next())
            out += (out.empty() ? "" : " ") + velnor_test::readable(a->corresponding_term()->name()) + "/" +
                   velnor_test::describe(*a) + (stage->found(*a) ? "" : "?");
        return out;
    }
    // Stems with their tokens' numbers: "中文#1<1" is stem 1 of term 1.
    std::string stems() const {
        std::string out;
        for (const velnor::term* s = stage->stems().first; s; s = s->next())
            out += (out.empty() ? "" : " ") + velnor_test::describe(*s, velnor_test::show_name | velnor_test::show_number) +
                   "<" + std::to_string(s->corresponding_term()->number()) + (stage->found(s) ? "" : "?");
        return out;
    }
};

TEST(CjkWordSegmentation, ChineseTermsAreMorphemes) {
    cjk_installation install(chinese());
    segmentation s(install, {"中文分析"});
    EXPECT_EQ(s.terms(), "中文(0-2,2)#1 分析(2-4,2)#2");
    EXPECT_EQ(s.stage->term_number_limit(), 3u);
    EXPECT_EQ(s.stage->token_number_limit(), 3u);
    EXPECT_EQ(s.stage->end_term(), nullptr);
    // Tags are cut at '+'.
    EXPECT_EQ(s.tags(), "中文/Nn#1 分析/Verb#2");
    EXPECT_EQ(s.stems(), "中文#1<1 分析#2<2");
    EXPECT_EQ(s.stage->tag_counter(), 3u);
    const velnor::term* second = s.stage->first_term()->next();
    EXPECT_EQ(s.stage->get_corresponding_stem(second), s.stage->stems().last);
    EXPECT_EQ(s.stage->tag_of_term(second), s.stage->tags().last);
    // Records beyond those made.
    velnor::tag_assignment stray(velnor::text(), second, 9);
    EXPECT_FALSE(s.stage->found(stray));
    velnor::term other(nullptr, 0, velnor::term::unknown, 0, 0, nullptr, 40);
    EXPECT_EQ(s.stage->get_corresponding_stem(&other), nullptr);
    EXPECT_EQ(s.stage->tag_of_term(&other), nullptr);
    // Without tagging and stemming the terms are the same, with no records.
    segmentation plain(install, {"中文分析"}, false, false);
    EXPECT_EQ(plain.terms(), "中文(0-2,2)#1 分析(2-4,2)#2");
    EXPECT_EQ(plain.stage->tags().first, nullptr);
    EXPECT_EQ(plain.stage->stems().first, nullptr);
}

// Guessed words are not found; their stems are their own text.
TEST(CjkWordSegmentation, GuessedWordsAreNotFound) {
    cjk_installation install(chinese());
    segmentation s(install, {"中文xyz"});
    // An ASCII word is tagged Nn-Ascii, which calls for the word grouper:
    // with no "bunsetu" output the sentence is one unit.
    EXPECT_EQ(s.terms(velnor_test::show_name), "中文xyz");
    segmentation basic(install, {"中文xyz"}, true, true, true);
    EXPECT_EQ(basic.terms(velnor_test::show_name), "中文 xyz");
    EXPECT_EQ(basic.tags(), "中文/Nn#1 xyz/Nn-Ascii#2?");
    EXPECT_EQ(basic.stems(), "中文#1<1 xyz#2<2?");
}

TEST(CjkWordSegmentation, PhraseUnitsWhereTheTagsCallForThem) {
    cjk_resources r = chinese();
    r.bunsetu = {{{"Cl", "Nn+G", "EOS"}, {"|", "", ""}}};
    cjk_installation install(r);
    // No classifier: one term per morpheme.
    segmentation plain(install, {"中文"});
    EXPECT_EQ(plain.terms(velnor_test::show_name), "中文");
    // A classifier on the path: the units that "bunsetu" marks.
    segmentation units(install, {"个中文"});
    EXPECT_EQ(units.terms(), "个(0-1,2)#1 中文(1-3,2)#2");
    EXPECT_EQ(units.tags(), "个/Cl#1 中文/Nn#2");
}

// Japanese with 日本語 (Nn+G), を (Case+G) and 分析 (Verb+Act).
cjk_resources japanese() {
    cjk_resources r = resources("japanese");
    r.dictionary = {r.word("日本語", "Nn+G"), r.word("を", "Case+G"), r.word("分析", "Verb+Act", 100, "分析する")};
    r.bunsetu = {{{"Nn+G", "Case+G", "Verb+Act", "EOS"}, {"", "|", "", ""}}};
    return r;
}

TEST(CjkWordSegmentation, JapaneseAlwaysGoesThroughPhraseUnits) {
    cjk_installation install(japanese());
    // '|' after を; the last unit ends at the last morpheme though the
    // output has no '|' there.
    segmentation s(install, {"日本語を分析"});
    EXPECT_EQ(s.terms(), "日本語を(0-4,2)#1 分析(4-6,2)#2");
    EXPECT_EQ(s.tags(), "日本語を/Nn#1 分析/Verb#2");
    // Nn+G is a stemmer head-marking tag: the unit's stem is all of it.
    EXPECT_EQ(s.stems(), "日本語を#1<1 分析する#2<2");
    // A sequence the transducer does not know: the sentence is one term.
    segmentation whole(install, {"分析を日本語"});
    EXPECT_EQ(whole.terms(), "分析を日本語(0-6,2)#1");
    // Single morphemes on request.
    segmentation basic(install, {"日本語を分析"}, false, false, true);
    EXPECT_EQ(basic.terms(velnor_test::show_name), "日本語 を 分析");
}

// The tokenizer, the groupers and the buffers of the analysis are kept with
// the pooled lexicon from one segment to the next: a segment must come out
// the same after any others as in an installation of its own. The cases
// follow each other in one installation: longer and shorter sentences,
// tagging and stemming on and off (the groupers run other transducers), and
// a sentence and a segment too long for the working memory to be kept.
TEST(CjkWordSegmentation, ASegmentAfterOthersComesOutAsAlone) {
    std::string long_sentence, long_segment;
    for (int k = 0; k < 1200; ++k)
        long_sentence += "日本語を分析";  // 18 bytes each, no sentence end
    for (int k = 0; k < 4000; ++k)
        long_segment += "日本語を分析。";
    const struct {
        strings units;
        bool tagging, stemming, basic_only;
    } cases[] = {
        {{"日本語を分析"}, true, true, false},
        {{"分析を日本語。日本語を分析を日本語を分析"}, true, true, false},
        {{"日本語"}, false, false, false},
        {{"日本語を", "分析 xyz 日本語"}, true, false, false},
        {{"分析を日本語を分析"}, false, true, false},
        {{long_sentence}, true, true, false},
        {{"日本語を分析。分析"}, true, true, false},
        {{long_segment}, true, true, false},
        {{"日本語を分析を"}, true, true, true},
        {{"日本語を分析"}, true, true, false},
    };
    cjk_installation shared(japanese());
    for (const auto& c : cases) {
        cjk_installation own(japanese());
        const segmentation after(shared, c.units, c.tagging, c.stemming, c.basic_only);
        const segmentation alone(own, c.units, c.tagging, c.stemming, c.basic_only);
        const std::string which = c.units.front().substr(0, 40);
        EXPECT_EQ(after.terms(), alone.terms()) << which;
        EXPECT_EQ(after.tags(), alone.tags()) << which;
        EXPECT_EQ(after.stems(), alone.stems()) << which;
    }
}

// The standard configuration, but with the tag table, the matrix (both its
// files) and the word-segmentation rules of the variants named.
class mixed_configuration : public velnor::file_configuration {
public:
    mixed_configuration(const char* tags, const char* costs, const char* rules)
        : velnor::file_configuration("std"),
          s_tags(tags, "grammar"),
          s_matrix(costs, "matrix"),
          s_connections(costs, "matrix-table"),
          s_rules(rules, "wordseg-config", velnor::file_spec::no_language) {}
    const velnor::resource_spec_interface& tag_table_spec() const override { return s_tags; }
    const velnor::resource_spec_interface& matrix_spec() const override { return s_matrix; }
    const velnor::resource_spec_interface& matrix_table_spec() const override { return s_connections; }
    const velnor::resource_spec_interface& word_seg_config() const override { return s_rules; }

private:
    velnor::file_spec s_tags;
    velnor::file_spec s_matrix;
    velnor::file_spec s_connections;
    velnor::file_spec s_rules;
};

// Beside the "std" files, the variants the configurations mix in (each
// every file of "std" written again under its own name, then changed), and
// what shows when something made for "std" is used for them:
// - "tags": a class before the others, so that every tag's number is one
//   more; a tokenizer made for the standard table gives the guessed word
//   "xyz" a number that names another tag here, and units kept by tag
//   numbers were marked for other tag names;
// - "costs": entering 分析's tag costs 1,000 more, so that 分 and 析 make
//   the cheaper path; a tokenizer made for the standard matrix keeps 分析;
// - "spaces": white space between scripts is kept;
// - "lines": so are line breaks after hiragana; a UTF-8 map made for other
//   rules drops or keeps them as those rules say.
cjk_installation& with_variants(cjk_installation& install) {
    cjk_resources tags = install.resources();
    tags.variant = "tags";
    tags.grammar.insert(tags.grammar.begin(), cjk_test::pos_class{"Adj", {}});
    cjk_resources costs = install.resources();
    costs.variant = "costs";
    costs.matrix_columns = 2;
    costs.matrix = {{0, 1}, {0, 1001}};
    costs.connections[costs.tag("Verb+Act")] = cjk_test::full_entry(0, 1, costs.tag("Verb+Act"));
    cjk_resources spaces = install.resources();
    spaces.variant = "spaces";
    spaces.segment_whitespace = true;
    cjk_resources lines = spaces;
    lines.variant = "lines";
    lines.segment_hiragana_on_newline = true;
    for (const cjk_resources* r : {&tags, &costs, &spaces, &lines})
        cjk_test::write_resources(install.tree(), *r);
    return install;
}

// The Japanese resources with 分 and 析 as words of their own.
cjk_resources japanese_halves() {
    cjk_resources r = japanese();
    r.dictionary.push_back(r.word("分", "Nn+G"));
    r.dictionary.push_back(r.word("析", "Nn+G"));
    return r;
}

// Each text as its own segment: terms, tags and stems.
std::string analyse(cjk_installation& install, const velnor::resource_configuration_interface& configuration) {
    std::string out;
    for (const char* text : {"日本語を分析", "xyz", "を 日本", "を\nxyz"}) {
        const segmentation s(install, configuration, {text});
        out += s.terms() + " / " + s.tags() + " / " + s.stems() + "\n";
    }
    return out;
}

// The analysis keeps its tokenizer, its UTF-8 map and the groupers'
// answers with the pooled segmenter lexicon. Two configurations that share
// that lexicon but name another tag table, matrix or rules must not be
// given what was made for the other: segments analysed under one, then
// the other, then the first again, come out under each as in an
// installation that only ever used that configuration.
TEST(CjkWordSegmentation, ConfigurationsSharingTheLexiconGetTheirOwnAnalysis) {
    struct variants {
        const char* tags;
        const char* costs;
        const char* rules;
    };
    const struct {
        const char* what;
        variants first, second;
    } cases[] = {
        {"tag table", {"std", "std", "std"}, {"tags", "std", "std"}},
        {"matrix", {"std", "std", "std"}, {"std", "costs", "std"}},
        {"white space between scripts", {"std", "std", "std"}, {"std", "std", "spaces"}},
        {"line breaks after hiragana", {"std", "std", "spaces"}, {"std", "std", "lines"}},
        {"all three", {"std", "std", "std"}, {"tags", "costs", "lines"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cjk_installation shared(japanese_halves());
        with_variants(shared);
        const mixed_configuration first(c.first.tags, c.first.costs, c.first.rules);
        const mixed_configuration second(c.second.tags, c.second.costs, c.second.rules);
        velnor::platform_implementation& platform = shared.platform();
        velnor::cha_lexicon& first_lexicon = platform.get_cha_lexicon(first, first.segmenter(), "japanese", nullptr);
        platform.release_cha_lexicon(first_lexicon);
        velnor::cha_lexicon& second_lexicon =
            platform.get_cha_lexicon(second, second.segmenter(), "japanese", nullptr);
        platform.release_cha_lexicon(second_lexicon);
        ASSERT_EQ(&first_lexicon, &second_lexicon);
        std::string alone[2];
        for (int k = 0; k < 2; ++k) {
            cjk_installation own(japanese_halves());
            alone[k] = analyse(with_variants(own), k == 0 ? first : second);
        }
        // Each change shows in the results.
        EXPECT_NE(alone[0], alone[1]);
        EXPECT_EQ(analyse(shared, first), alone[0]);
        EXPECT_EQ(analyse(shared, second), alone[1]);
        EXPECT_EQ(analyse(shared, first), alone[0]);
    }
}

TEST(CjkWordSegmentation, SentencesAndTextUnitsBreakWords) {
    cjk_resources r = resources("simplified-chinese");
    r.dictionary = {r.word("日本語", "Nn+G")};
    cjk_installation install(r);
    EXPECT_EQ(segmentation(install, {"日本語"}).terms(velnor_test::show_name), "日本語");
    // A text-unit end inside the word: its parts are guessed one by one.
    segmentation split(install, {"日本", "語"});
    EXPECT_EQ(split.terms(), "日(0-1,2)#1 本(1-2,2)#2 語(2-3,2)#3");
    // U+3002 ends a sentence; the mark is a term of its own.
    segmentation two(install, {"日本語。日本語"});
    EXPECT_EQ(two.terms(), "日本語(0-3,2)#1 。(3-4,1)#2 日本語(4-7,2)#3");
}

TEST(CjkWordSegmentation, SpaceTermsAreDroppedButNumbered) {
    cjk_installation install(chinese());
    // Ideographic spaces reach the analyser (blanks alone do not), each a
    // guessed word whose term is dropped.
    segmentation spaces(install, {"\u3000\u3000"});
    EXPECT_EQ(spaces.stage->first_term(), nullptr);
    EXPECT_EQ(spaces.stage->term_number_limit(), 3u);
    EXPECT_EQ(spaces.stage->tags().first, nullptr);
    EXPECT_EQ(segmentation(install, {"   "}).stage->term_number_limit(), 1u);
    // Between Latin words the blank is kept, and its term dropped.
    segmentation latin(install, {"ab cd"}, true, true, true);
    EXPECT_EQ(latin.terms(), "ab(0-2,2)#1 cd(3-5,2)#3");
    EXPECT_EQ(latin.tags(), "ab/Nn-Ascii#1? cd/Nn-Ascii#2?");
    // Between ideographs it is dropped from the text, not from the offsets.
    segmentation joined(install, {"中 文分析"});
    EXPECT_EQ(joined.terms(), "中文(0-3,2)#1 分析(3-5,2)#2");
    // An empty segment.
    segmentation empty(install, {""});
    EXPECT_EQ(empty.stage->first_term(), nullptr);
    EXPECT_EQ(empty.stage->term_number_limit(), 1u);
}

TEST(CjkWordSegmentation, GapsCountInTheOffsets) {
    cjk_installation install(chinese());
    segment_builder b(install.platform());
    b.text("中文分析", 10).gap(2, 5).language("simplified-chinese");
    cha_wseg_implementation s(install.configuration(), b.get(), "simplified-chinese", nullptr, false, false, false);
    EXPECT_EQ(dump_terms(s.first_term()), "中文(10-12,2)#1 分析(17-19,2)#2");
}

TEST(CjkWordSegmentation, AttributesOfTheCharacters) {
    const struct {
        std::u32string characters;
        velnor::term::attribute_type attribute;
    } cases[] = {
        {U"x!", velnor::term::unknown},       // letter and punctuation
        {U"日本", velnor::term::alphabetic},  // ideographs
        {U"、", velnor::term::punctuation},
        {U"a1", velnor::term::unknown},  // a digit is neither
        {U"", velnor::term::punctuation},
        {U"カタカナ", velnor::term::alphabetic},
        {U"ภาษา", velnor::term::alphabetic},
        {U"\u3300\u33E0", velnor::term::alphabetic},
        {U"\uFF01\u2030", velnor::term::punctuation},
        {U"$", velnor::term::unknown},
        {U" ", velnor::term::unknown},
    };
    for (const auto& c : cases) {
        std::vector<velnor::character> chars(c.characters.begin(), c.characters.end());
        EXPECT_EQ(cha_wseg_implementation::get_attribute(chars.data(), chars.size()), c.attribute)
            << velnor_test::readable(c.characters);
    }
}

TEST(CjkWordSegmentation, SpaceTokens) {
    const struct {
        std::u32string characters;
        velnor::term::attribute_type attribute;
        bool space;
    } cases[] = {
        {U" \t", velnor::term::unknown, true},
        {U"\n\f\u2028", velnor::term::unknown, true},
        {U"", velnor::term::punctuation, true},
        {U" ", velnor::term::alphabetic, false},  // an alphabetic term never is
        {U" a", velnor::term::unknown, false},
    };
    for (const auto& c : cases) {
        std::vector<velnor::character> chars(c.characters.begin(), c.characters.end());
        velnor::term t(chars.data(), chars.size(), c.attribute, 0, 0, nullptr, 1);
        EXPECT_EQ(cha_wseg_implementation::is_space_token(t), c.space) << velnor_test::readable(c.characters);
    }
}

// The factory builds the stage for the four languages, through the
// analyser that install_cjk_analyser installed.
TEST(CjkWordSegmentation, TheFactoryBuildsItForTheFourLanguages) {
    for (const char* language : {"simplified-chinese", "traditional-chinese", "japanese", "thai"}) {
        cjk_resources r = chinese();
        r.language = language;
        cjk_installation install(r);
        segment_builder b(install.platform());
        b.text("中文").language(language);
        std::unique_ptr<velnor::term_segmentation_interface> s(
            velnor::make_word_segmentation(install.configuration(), b.get(), nullptr, false, false));
        ASSERT_NE(dynamic_cast<cha_wseg_implementation*>(s.get()), nullptr) << language;
        EXPECT_EQ(dump_terms(s->first_term(), velnor_test::show_name), "中文") << language;
    }
}

// A construction that fails part-way gives back everything it took, and a
// later one reuses it.
TEST(CjkWordSegmentation, AFailedConstructionGivesBackThePools) {
    struct {
        const char* what;
        void (*damage)(cjk_resources&);
        const char* removed;  // a file type, or null
    } cases[] = {
        {"tagger transducer without analyzer",
         [](cjk_resources& r) {
             std::vector<std::string> known = r.tag_names();
             known.push_back("EOS");
             r.files["tagger"] = cjk_test::transducer_without_analyzer(known);
         },
         nullptr},
        {"a guesser tag without its connection row",
         [](cjk_resources& r) {
             r.connections[r.tag("Nn-Ascii")] = cjk_test::word_entry(0, 0, "x");
         },
         nullptr},
        {"grammar missing", [](cjk_resources&) {}, "grammar"},
    };
    for (const auto& c : cases) {
        cjk_resources r = chinese();
        c.damage(r);
        cjk_installation install(r);
        install.witness_pools();
        if (c.removed)
            std::remove(install.path(c.removed).c_str());
        segment_builder b(install.platform());
        b.text("中文").language(install.language());
        EXPECT_THROW(cha_wseg_implementation(install.configuration(), b.get(), install.language(), nullptr, true,
                                             true, false),
                     velnor::failure)
            << c.what;
        EXPECT_TRUE(install.pools_available()) << c.what;
    }
    // A stage that succeeds holds nothing once it is built.
    cjk_installation install(chinese());
    install.witness_pools();
    segmentation s(install, {"中文"});
    EXPECT_TRUE(install.pools_available());
}

}  // namespace

// Tagged stemming: the stems of each tag assignment by word and tag,
// every spelling's stems, compounds, the Korean compound mark, found flags,
// the inner stages, refusals and pools, and the Thai road through the CJK
// stages and the analyser's stem-tag lexicon (both stood in for here).
#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/tagged_stemming.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"
#include "tests/support/analysis/on_threads.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/lexicon/analyser_lookup_double.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

struct options {
    bool split = false;
    char delimiter = '#';
    bool track_stems = true;
    bool disambiguate = false;
};

struct TaggedStemming : ::testing::Test {
    stage_resources r;
    std::unique_ptr<segment_builder> builder;
    std::unique_ptr<velnor::tagged_stemming> stage;

    TaggedStemming() {
        for (const char* language : {"english", "korean"}) {
            r.word_segmentation_defaults(language);
            r.document_analysis_defaults(language);
            r.put_dictionary("tagger_lexicon",
                             analysis_list({{"went", "went[Vb]"},
                                            {"went", "went[Nn]"},
                                            {"walks", "walk[Vb]"},
                                            {"runs", "run[Nn+Pl]"},
                                            {"runs", "run[Vb+3s]"}}),
                             language);
            r.put_dictionary("tagger_guesser", analysis_list({}), language);
        }
        r.put_dictionary("tagged_stemmer", tag_stem_list({{"went[Vb]", "go"},
                                                          {"walks[Vb]", "walk"},
                                                          {"runs[Nn]", "run"},
                                                          {"runs[Nn]", "runs"},
                                                          {"runs[Vb]", "run"},
                                                          {"doghouse[Nn]", "dog#house"},
                                                          {"hashed[Nn]", "#x#y"}}));
    }
    // The first sentence's stems.
    strings stems(const std::string& text, const options& o = {}, const char* language = "english") {
        stage.reset();
        builder.reset(new segment_builder(r.platform()));
        builder->text(text).language(language);
        stage.reset(new velnor::tagged_stemming(r.configuration(), builder->get(), false, o.disambiguate, false,
                                                o.track_stems, o.split, velnor::character(o.delimiter), nullptr));
        return tagged_stem_graph(*stage, stage->first_paragraph()->first_sentence());
    }
};

TEST_F(TaggedStemming, EachAssignmentItsOwnStems) {
    // Each assignment is looked up with its own tag; an assignment that no
    // spelling has with its tag copies its term, not found.
    EXPECT_EQ(stems("It went. It runs."), (strings{"It Nn{It?}", "went Nn{went?} Vb{go}", ". Nn{.?}"}));
    const velnor::sentence* second = stage->first_paragraph()->first_sentence()->next();
    EXPECT_EQ(tagged_stem_graph(*stage, second), (strings{"It Nn{It?}", "runs Nn{run|runs} Vb{run}", ". Nn{.?}"}));
    EXPECT_EQ(stage->stem_number_limit(), 9u);
    // A stem is its spelling's: its offsets, attribute and term.
    const velnor::tag_assignment* went = stage->first_tag_assignment(stage->first_paragraph()->first_sentence())->next();
    const velnor::term* go = stage->get_corresponding_stems(went->alternative());
    EXPECT_EQ(describe(*go, show_offsets), "go(3-7,2)");
    EXPECT_EQ(go->corresponding_term(), went->corresponding_term());
    EXPECT_EQ(stage->get_corresponding_stems(nullptr), nullptr);
    // Without tracking nothing is found.
    EXPECT_EQ(stems("it went.", options{false, '#', false}), (strings{"it Nn{it?}", "went Nn{went?} Vb{go?}", ". Nn{.?}"}));
}

TEST_F(TaggedStemming, EverySpellingAddsItsStems) {
    // "Walks" at the sentence start is also "walks", the only spelling the
    // lexicon knows with Vb: the stem comes from that spelling.
    EXPECT_EQ(stems("Walks."), (strings{"Walks Vb{walk}", ". Nn{.?}"}));
    const velnor::term* walk =
        stage->get_corresponding_stems(stage->first_tag_assignment(stage->first_paragraph()->first_sentence()));
    EXPECT_EQ(readable(walk->corresponding_term()->name()), "walks");
    EXPECT_EQ(walk->corresponding_term(),
              stage->first_term(stage->first_paragraph()->first_sentence())->alternative());
}

TEST_F(TaggedStemming, CompoundsAreFurtherAlternatives) {
    const struct {
        options o;
        strings expected;
    } rows[] = {
        // Cut at every '#', empty parts kept.
        {{true, '#'}, {"doghouse Nn{dog|house}", "hashed Nn{|x|y}"}},
        {{false, '-'}, {"doghouse Nn{dog-house}", "hashed Nn{#x#y}"}},
        // As the plug-in asks: '#' stays.
        {{false, '#'}, {"doghouse Nn{dog#house}", "hashed Nn{#x#y}"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.o.delimiter) + (row.o.split ? " split" : " joined"));
        EXPECT_EQ(stems("doghouse hashed", row.o), row.expected);
    }
}

TEST_F(TaggedStemming, KoreanCompoundMark) {
    // A tag-stem list cannot write the mark's characters in its stems, so
    // the stem-tag lexicon is a composition: word and tag to a name, then
    // the name to its stem ("[^CPD]" becomes the mark there).
    const velnor::file_spec keys("test", "tagged-keys-cd"), values("test", "tagged-values-cd");
    r.configuration().redirect("tagged_stemmer", velnor::lexicon_spec(velnor::lexicon_spec::composition, keys, values));
    for (const char* language : {"korean", "english"}) {
        r.accessor().put(memory_accessor::name_of(keys, language, nullptr),
                         tag_stem_list({{"marked[Nn]", "m1"}, {"marked[Nn]", "m2"}, {"bare[Nn]", "b1"},
                                        {"bare[Nn]", "b2"}})
                             .str());
        r.accessor().put(memory_accessor::name_of(values, language, nullptr),
                         stem_list({{"m1", "[^CPD]dog#house"},
                                    {"m2", "abcdefghijklmnop"},
                                    {"b1", "[^CPD]"},
                                    {"b2", "abcdefghijklmnop"}})
                             .str());
    }
    r.implementation().reset_all_cache();
    // The marked shortest result alone, without its mark; the mark alone is
    // an ordinary stem.
    EXPECT_EQ(stems("marked bare", options{true, '#'}, "korean"),
              (strings{"marked Nn{dog|house}", "bare Nn{<^CPD>|abcdefghijklmnop}"}));
    EXPECT_EQ(stems("marked", options{false, '+'}, "korean"), (strings{"marked Nn{dog+house}"}));
    // Other languages keep the mark.
    EXPECT_EQ(stems("marked", options{false, '+'}), (strings{"marked Nn{<^CPD>dog+house|abcdefghijklmnop}"}));
}

TEST_F(TaggedStemming, InnerStagesAnswerTheirQuestions) {
    stems("They went. It runs.");
    const velnor::tagged_stemming_interface& s = *stage;
    EXPECT_EQ(term_list(s.first_term()), (strings{"They", "went", ".", "It", "runs", "."}));
    EXPECT_EQ(s.end_term(), nullptr);
    EXPECT_EQ(s.token_number_limit(), 6u);
    // The normalisation's terms, with the sentence-start variants.
    EXPECT_EQ(s.term_number_limit(), 8u);
    EXPECT_EQ(s.sentence_number_limit(), 2u);
    EXPECT_EQ(s.paragraph_number_limit(), 1u);
    const velnor::sentence* first = s.first_paragraph()->first_sentence();
    EXPECT_EQ(term_graph(s.first_term(first)), (strings{"They alt they", "went", "."}));
    EXPECT_EQ(s.end_term(first), nullptr);
    EXPECT_EQ(s.first_sentence(s.first_language_setting()), first);
    EXPECT_EQ(tag_graph(s.first_tag_assignment(first), false), (strings{"They Nn", "went Nn alt Vb", ". Nn"}));
    EXPECT_EQ(s.tag_assignment_number_limit(), 8u);
    EXPECT_EQ(s.end_tag_assignment(first), nullptr);
    EXPECT_EQ(&s.get_platform(), &r.platform());
    velnor::delete_tagged_stemming(nullptr);
}

TEST_F(TaggedStemming, FactoryRefusals) {
    const struct {
        const char* language;
        const char* message;
    } rows[] = {
        {nullptr, "No language set in segment"},
        {"japanese", "The morphological analyser for the language japanese is not installed (tagged stemming)"},
        {"traditional-chinese",
         "The morphological analyser for the language traditional-chinese is not installed (tagged stemming)"},
        // Thai keeps this stage, whose segmentation is the CJK one.
        {"thai", "The morphological analyser for the language thai is not installed (word segmentation)"},
    };
    for (const auto& row : rows) {
        segment_builder b(r.platform());
        b.text("words");
        if (row.language)
            b.language(row.language);
        try {
            velnor::tagged_stemming t(r.configuration(), b.get(), false, false, false, false, false, '#', nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const velnor::failure& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

TEST_F(TaggedStemming, FailuresReachTheCallerAndThePoolsStayWhole) {
    // Directory "other" lacks the stem-tag lexicon, "third" the tagger's
    // guesser.
    for (const char* directory : {"other", "third"}) {
        r.word_segmentation_defaults("english", directory);
        r.put_dictionary("tagger_lexicon", analysis_list({{"went", "went[Vb]"}}), "english", directory);
    }
    r.put_dictionary("tagger_guesser", analysis_list({}), "english", "other");
    velnor::platform_implementation& p = r.implementation();
    const velnor::resource_spec_interface& fsm_spec = r.configuration().spec_of("segmenter");
    for (const char* directory : {"other", "third"}) {
        SCOPED_TRACE(directory);
        velnor::fsm_lexicon* fsm = &p.get_fsm_lexicon(fsm_spec, "english", directory);
        velnor::lexicon* tagger = &p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", directory, false);
        p.release_fsm_lexicon(*fsm, fsm_spec, "english", directory);
        p.release_lexicon(*tagger);
        segment_builder b(r.platform());
        b.text("it went.").language("english");
        EXPECT_THROW(
            velnor::tagged_stemming(r.configuration(), b.get(), false, false, false, false, false, '#', directory),
            velnor::file_not_found);
        // What the built stages took is back in the pools.
        EXPECT_EQ(&p.get_fsm_lexicon(fsm_spec, "english", directory), fsm);
        EXPECT_EQ(&p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", directory, false), tagger);
        p.release_fsm_lexicon(*fsm, fsm_spec, "english", directory);
        p.release_lexicon(*tagger);
    }
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

// The Thai road: the CJK word segmentation and tagging (stood in for by
// doubles through the stage makers' table) and the analyser's stem-tag
// lexicon (stood in for by the lookup double), asked by word and tag.
std::vector<term_row> thai_rows;
std::map<std::string, std::vector<std::string>> thai_tags;

velnor::term_segmentation_interface* thai_segmentation(const velnor::resource_configuration_interface&,
                                                       const velnor::segment_interface& segment, const char*,
                                                       const char*, bool, bool, bool) {
    return new segmentation_double(segment.get_platform(), thai_rows);
}

velnor::tagging_interface* thai_tagging(const velnor::resource_configuration_interface&,
                                        const velnor::document_analysis_interface& analysis,
                                        const velnor::normalization_interface&, const char*) {
    return new tagging_double(analysis.get_platform(), analysis, thai_tags);
}

TEST_F(TaggedStemming, ThaiThroughTheCjkStagesAndTheAnalysersLexicon) {
    const std::string text = "\xE0\xB8\x99\xE0\xB8\x81 \xE0\xB8\x9B\xE0\xB8\xA5\xE0\xB8\xB2";  // two words
    const std::string bird = "\xE0\xB8\x99\xE0\xB8\x81", fish = "\xE0\xB8\x9B\xE0\xB8\xA5\xE0\xB8\xB2";
    thai_rows = rows_of(text);
    thai_tags = {{bird, {"Nn"}}, {fish, {"Nn", "Vb"}}};
    const velnor::cjk_stage_makers makers{&thai_segmentation, nullptr, &thai_tagging, nullptr, nullptr};
    const velnor::cjk_stage_makers* before = velnor::installed_cjk_stage_makers();
    velnor::install_cjk_stage_makers(&makers);
    r.document_analysis_defaults("thai");
    {
        lexicon_test::analyser_lookup_double analyser(std::map<std::string, strings>{{fish + "<Vb>", {"to-fish"}}});
        EXPECT_EQ(stems(text, options{}, "thai"), (strings{bird + " Nn{" + bird + "?}",
                                                           fish + " Nn{" + fish + "?} Vb{to-fish}"}));
        // One tagged lexicon of this configuration, asked word and tag.
        ASSERT_EQ(analyser.builds().size(), 1u);
        EXPECT_TRUE(analyser.builds()[0].tagged);
        EXPECT_EQ(analyser.builds()[0].configuration, &r.configuration());
        EXPECT_EQ(analyser.builds()[0].language, "thai");
        EXPECT_EQ(analyser.keys(), (strings{bird + "<Nn>", fish + "<Nn>", fish + "<Vb>"}));
        stage.reset();
        r.implementation().reset_all_cache();
    }
    velnor::install_cjk_stage_makers(before);
}

}  // namespace

namespace {

// Tagged stemmings over their own segments on eight threads share the
// platform's caches and pools.
TEST(TaggedStemmingConcurrency, EightThreadsStemTheirOwnSegments) {
    stage_resources r(velnor::multithreading_option);
    r.word_segmentation_defaults();
    r.document_analysis_defaults();
    r.put_dictionary("tagger_lexicon", analysis_list({{"went", "went[Vb]"}, {"went", "went[Nn]"}}));
    r.put_dictionary("tagger_guesser", analysis_list({}));
    r.put_dictionary("tagged_stemmer", tag_stem_list({{"went[Vb]", "go"}}));
    auto stem = [&] {
        segment_builder b(r.platform());
        b.text("They went. It went.").language("english");
        velnor::tagged_stemming t(r.configuration(), b.get(), false, false, false, true, false, '#', nullptr);
        std::string out;
        for (const velnor::sentence* s = t.first_paragraph()->first_sentence(); s; s = s->next())
            for (const std::string& line : tagged_stem_graph(t, s))
                out += line + "; ";
        return out;
    };
    const std::string expected = stem();
    EXPECT_NE(expected.find("went Nn{went?} Vb{go}"), std::string::npos) << expected;
    for (const std::string& result : last_answers_on_threads(stem))
        EXPECT_EQ(result, expected);
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

}  // namespace

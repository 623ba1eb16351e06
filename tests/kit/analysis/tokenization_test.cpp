// The tokenization stage: the four basic stages behind one object, each
// question answered by the stage that owns it.
#include "kit/analysis/tokenization.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"
#include "tests/support/analysis/on_threads.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

// Each test gets a fresh set of resources: the word segmentation and document analysis defaults, a
// phrase lexicon whose only phrase is "New York", a tagger lexicon with analyses for just "dogs"
// and "run", and an empty guesser list.
struct Tokenization : ::testing::Test {
    stage_resources r;
    Tokenization() {
        r.word_segmentation_defaults();
        r.document_analysis_defaults();
        r.put_dictionary("multiword", phrase_list({"New York"}));
        r.put_dictionary("tagger_lexicon", analysis_list({{"dogs", "dog[Nn+Pl]"}, {"run", "run[Vb]"}}));
        r.put_dictionary("tagger_guesser", analysis_list({}));
    }
};

TEST_F(Tokenization, EachQuestionGoesToItsStage) {
    r.put_config("analysis_markup_config", word_lists({{"paragraph-breaking-markup", {"p"}}}));
    segment_builder b(r.platform());
    b.text("Dogs run. In New York dogs run. Big dogs run.").language("english").markup(element("p", 10, 45));
    velnor::tokenization t(r.configuration(), b.get(), nullptr, true, false, true);
    // All the checks below go through the interface reference, so each answer comes from the
    // interface that callers of the stage see.
    const velnor::tokenization_interface& stage = t;

    // Segmentation: the phrase is one term.
    EXPECT_EQ(term_list(stage.first_term()),
              (strings{"Dogs", "run", ".", "In", "New York", "dogs", "run", ".", "Big", "dogs", "run", "."}));
    EXPECT_EQ(stage.end_term(), nullptr);
    // There are 13 single words and marks, "New" and "York" counted apart, plus one more number
    // for the phrase. This matches the segmentation test, where "in New York City today" gives the
    // phrase #5 and a limit of 6.
    EXPECT_EQ(stage.token_number_limit(), 14u);
    // Normalisation: its terms (with the variants of "Dogs", "In" and
    // "Big") are the ones tagged.
    EXPECT_EQ(stage.term_number_limit(), 15u);
    // Document analysis.
    EXPECT_EQ(stage.sentence_number_limit(), 3u);
    EXPECT_EQ(stage.paragraph_number_limit(), 2u);
    // Sentences are reached through the first paragraph. next() then steps from "Dogs run." to "In
    // New York dogs run.", which lies in the second paragraph.
    const velnor::sentence* first = stage.first_paragraph()->first_sentence();
    const velnor::sentence* second = first->next();
    EXPECT_EQ(term_graph(stage.first_term(second)),
              (strings{"In alt in", "New York", "dogs", "run", "."}));
    EXPECT_EQ(stage.end_term(second), nullptr);
    // The markup element begins where the second sentence begins. Because it runs to the end of
    // the text, its sentence and paragraph ends are the stage's own ends.
    EXPECT_EQ(stage.first_sentence(b.get().first_markup()), second);
    EXPECT_EQ(stage.end_sentence(b.get().first_markup()), nullptr);
    EXPECT_EQ(stage.first_paragraph(b.get().first_markup()), ++stage.first_paragraph());
    EXPECT_EQ(stage.end_paragraph(b.get().first_markup()), stage.end_paragraph());
    // The only language setting covers the whole text, so its sentences start at the very first
    // one.
    EXPECT_EQ(stage.first_sentence(stage.first_language_setting()), first);
    EXPECT_EQ(stage.end_sentence(stage.first_language_setting()), nullptr);
    EXPECT_EQ(stage.first_bibliography_sentence(), nullptr);
    EXPECT_EQ(stage.end_bibliography_sentence(), nullptr);
    EXPECT_EQ(&stage.get_platform(), &b.get().get_platform());
    // Tagging.
    EXPECT_EQ(tag_graph(stage.first_tag_assignment(first)), (strings{"Dogs Nn#0", "run Vb#1", ". Nn#2"}));
    EXPECT_EQ(stage.end_tag_assignment(first), nullptr);
    // Equals the twelve segmented terms listed at the top of the test.
    EXPECT_EQ(stage.tag_assignment_number_limit(), 12u);
    EXPECT_TRUE(stage.found(*stage.first_tag_assignment(first)));
    EXPECT_FALSE(stage.found(*stage.first_tag_assignment(first)->next()->next()));

    // Language settings: the document analysis's own copy.
    t.insert_language_setting_before(t.end_language_setting(), velnor::language_setting("french", 40, 50, 1));
    auto setting = stage.first_language_setting();
    ++setting;
    EXPECT_EQ(setting->language(), std::string("french"));
    EXPECT_EQ(++setting, stage.end_language_setting());
    EXPECT_EQ(++b.get().first_language_setting(), b.get().end_language_setting());
}

// A missing language setting and a language with no installed analyser each stop construction,
// each with its own exception type and message.
TEST_F(Tokenization, FactoryRefusals) {
    segment_builder none(r.platform());
    none.text("words");
    try {
        velnor::tokenization t(r.configuration(), none.get(), nullptr, false, false, false);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::assertion_failure& e) {
        EXPECT_EQ(std::string(e.what()), "No language set in segment");
    }
    segment_builder thai(r.platform());
    thai.text("words").language("thai");
    try {
        velnor::tokenization t(r.configuration(), thai.get(), nullptr, false, false, false);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::language_not_supported& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The morphological analyser for the language thai is not installed (tokenization)");
    }
    // Deleting a null stage must be accepted without failing.
    velnor::delete_tokenization(nullptr);
}

TEST_F(Tokenization, AFailingStageTakesTheBuiltOnesAlong) {
    // Getting and releasing once leaves one free segmenter and one free abbreviation lexicon in
    // the pools. A stage built later takes these exact objects.
    velnor::platform_implementation& p = r.implementation();
    const velnor::resource_spec_interface& fsm_spec = r.configuration().spec_of("segmenter");
    velnor::fsm_lexicon* fsm = &p.get_fsm_lexicon(fsm_spec, "english", nullptr);
    velnor::lexicon* abbreviations = &p.get_lexicon(r.configuration().abbrev(), "english", nullptr, false);
    p.release_fsm_lexicon(*fsm, fsm_spec, "english", nullptr);
    p.release_lexicon(*abbreviations);
    // Without the guesser's file, construction throws file_not_found. The checks after it show
    // that the lexicons the segmentation stage had taken were given back to their pools.
    r.accessor().remove(r.name_of("tagger_guesser"));
    segment_builder b(r.platform());
    b.text("Dogs run.").language("english");
    EXPECT_THROW(velnor::tokenization(r.configuration(), b.get(), nullptr, false, false, false),
                 velnor::file_not_found);
    EXPECT_EQ(&p.get_fsm_lexicon(fsm_spec, "english", nullptr), fsm);
    EXPECT_EQ(&p.get_lexicon(r.configuration().abbrev(), "english", nullptr, false), abbreviations);
    p.release_fsm_lexicon(*fsm, fsm_spec, "english", nullptr);
    p.release_lexicon(*abbreviations);
    // Every resource fetched through the accessor was handed back, even though construction
    // failed.
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

}  // namespace

namespace {

// Stages over different segments on different threads share the
// platform's caches and pools.
TEST(AnalysisStagesConcurrency, EightThreadsTokenizeTheirOwnSegments) {
    // The resources are built with the multithreading option, so every thread's stage draws on the
    // same platform caches and pools.
    stage_resources r(velnor::multithreading_option);
    r.word_segmentation_defaults();
    r.document_analysis_defaults();
    r.put_dictionary("abbrev", abbreviation_list({"Mr."}));
    r.put_dictionary("tagger_lexicon", analysis_list({{"dogs", "dog[Nn+Pl]"}, {"run", "run[Vb]"}}));
    r.put_dictionary("tagger_guesser", analysis_list({}));
    const std::string text = "Mr. Smith and the dogs run. Then dogs run (again).";
    // Each call builds its own segment and stage. It joins the tag graphs of every sentence into
    // one string, so runs can be compared as plain text.
    auto tokenize = [&] {
        segment_builder b(r.platform());
        b.text(text).language("english");
        velnor::tokenization t(r.configuration(), b.get(), nullptr, false, false, false);
        std::string out;
        for (const velnor::sentence* s = t.first_paragraph()->first_sentence(); s; s = s->next())
            for (const std::string& line : tag_graph(t.first_tag_assignment(s)))
                out += line + "; ";
        return out;
    };
    // The single-threaded answer is the reference that every threaded run must reproduce.
    const std::string expected = tokenize();
    for (const std::string& result : last_answers_on_threads(tokenize, 8, 5))
        EXPECT_EQ(result, expected);
    // After all threads finish, every resource fetched has been handed back.
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

}  // namespace

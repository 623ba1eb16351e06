// Part-of-speech tagging: lexicon, guesser and default tags, spellings,
// the tagger model's choice, found flags and what the stage takes from the
// platform's pools.
#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/lexicon.h"
#include "tests/support/analysis/stage_chain.h"
#include "tests/support/analysis/term_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

// Fixture shared by the tests. The resources get tag dictionaries and a model once; each call to
// tags() then builds a fresh chain and stage on top of them.
struct Tagging : ::testing::Test {
    stage_resources r;
    std::unique_ptr<stage_chain> chain;
    std::unique_ptr<velnor::tagging_interface> stage;

    Tagging() {
        r.document_analysis_defaults();
        // "runs" has two analyses, so it gets two proposed tags. "walk" has no tag brackets. In
        // "odd" the closing bracket comes before the opening one. "zap" carries a tag, Xx, that
        // the tests show the model never picks.
        r.put_dictionary("tagger_lexicon",
                         analysis_list({{"runs", "run[Nn+Pl]"}, {"runs", "run[Vb+3s]"}, {"dogs", "dog[Nn+Pl]"},
                                        {"Bill", "Bill[Np]"}, {"bill", "bill[Nn]"}, {"walk", "VERB"},
                                        {"zap", "zap[Xx]"}, {"odd", "x]y[Zz"}}));
        // The guesser also lists "runs", but the runs tests show only the lexicon's Nn and Vb for
        // it. "zorp" appears only here, so without disambiguation it is tagged Jj and is not
        // marked found.
        r.put_dictionary("tagger_guesser", analysis_list({{"runs", "run[Gs]"}, {"zorp", "[Jj]"}}));
        r.put_hmm(noun_verb_model());
    }
    // Tags the text; returns the first sentence's tag graph.
    strings tags(const std::string& text, bool disambiguate = false, bool track_found = false,
                 bool numbers = false) {
        // The old stage is dropped before the chain it was built from is replaced, and a new stage
        // is then built on the new chain's analysis and normalization.
        stage.reset();
        chain.reset(new stage_chain(r, text));
        // Passing nullptr as the directory argument selects the default models. The strings
        // "other" and "third" in the pool test select the other directories.
        stage.reset(velnor::make_part_of_speech_tagging(r.configuration(), *chain->analysis, *chain->normalization,
                                                        nullptr, disambiguate, track_found));
        // With numbers set, each tag in the dump carries its assignment number after '#'.
        return tag_graph(stage->first_tag_assignment(chain->first_sentence()), numbers);
    }
    // The found flags along the first sentence's main assignments and
    // their alternatives.
    std::vector<bool> found() const {
        // Order of the result: a main assignment, then its alternatives, then the next main
        // assignment, and so on.
        std::vector<bool> out;
        for (const velnor::tag_assignment* a = stage->first_tag_assignment(chain->first_sentence()); a;
             a = a->next())
            for (const velnor::tag_assignment* alt = a; alt; alt = alt->alternative())
                out.push_back(stage->found(*alt));
        return out;
    }
};

TEST_F(Tagging, EveryProposedTagWithoutDisambiguation) {
    // Numbering counts alternatives too. "runs" takes 0 and 1, "zorp" takes 2 and "blah" takes 3.
    // "blah" is in neither dictionary, so it gets the default Nn. Only the lexicon's two tags for
    // "runs" count as found.
    EXPECT_EQ(tags("runs zorp blah", false, true, true),
              (strings{"runs Nn#0 alt Vb#1", "zorp Jj#2", "blah Nn#3"}));
    EXPECT_EQ(found(), (std::vector<bool>{true, true, false, false}));
    // The limit is one past the highest number handed out, here 3 + 1.
    EXPECT_EQ(stage->tag_assignment_number_limit(), 4u);
    // Later spellings first: "bill" (the sentence-start variant) before "Bill".
    EXPECT_EQ(tags("Bill paid."), (strings{"Bill Nn alt Np", "paid Nn", ". Nn"}));
    // A result without tag brackets is its own tag; one whose closing
    // bracket comes first has the empty tag.
    EXPECT_EQ(tags("walk odd"), (strings{"walk VERB", "odd "}));
    // Without tracking nothing is found.
    tags("runs zorp");
    // Three entries: two for the alternatives of "runs" and one for "zorp".
    EXPECT_EQ(found(), (std::vector<bool>{false, false, false}));
    // The end pointer is nullptr.
    EXPECT_EQ(stage->end_tag_assignment(chain->first_sentence()), nullptr);
    EXPECT_EQ(&stage->get_platform(), &r.platform());
}

TEST_F(Tagging, TheModelChoosesOneTagPerTerm) {
    // With disambiguation, "runs" keeps only Vb after "dogs". Both words keep their found mark
    // because each chosen tag came from the lexicon.
    EXPECT_EQ(tags("dogs runs", true, true, true), (strings{"dogs Nn#0", "runs Vb#1"}));
    EXPECT_EQ(found(), (std::vector<bool>{true, true}));
    // An unknown word loads no tags, which is class 0; a known word whose
    // tags the model cannot choose loses its found mark.
    EXPECT_EQ(tags("zorp blah zap", true, true), (strings{"zorp Nn", "blah Nn", "zap Nn"}));
    EXPECT_EQ(found(), (std::vector<bool>{false, false, false}));
    // The chosen tag is the same whether or not found flags are tracked.
    EXPECT_EQ(tags("zap", true, false), (strings{"zap Nn"}));
}

TEST_F(Tagging, ASentenceReachedTwiceIsTaggedOnce) {
    // The abbreviations "Maj." and "Sgt." make sentence ends ambiguous. This gives a lattice of
    // alternative sentences, and some of them can be reached along more than one path.
    chain.reset(new stage_chain(r, "Ask Maj. Reed or Sgt. Lowe now. Then go.", "english", {"Maj.", "Sgt."}));
    velnor::part_of_speech_tagging tagging(r.configuration(), *chain->analysis, *chain->normalization, nullptr, false,
                                           false);
    // Each sentence of the lattice once: its terms and the variants of
    // their first words.
    unsigned long expected = 0;
    const velnor::sentence* s = chain->first_sentence();
    std::vector<const velnor::sentence*> all{s};
    std::vector<int> seen;
    // The vector grows while it is walked. A sentence met again through another path is skipped by
    // its number, so it is counted only once.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::find(seen.begin(), seen.end(), all[i]->number()) != seen.end())
            continue;
        seen.push_back(all[i]->number());
        const velnor::tag_assignment* a = tagging.first_tag_assignment(all[i]);
        for (; a; a = a->next())
            for (const velnor::tag_assignment* alt = a; alt; alt = alt->alternative())
                ++expected;
        if (all[i]->next())
            all.push_back(all[i]->next());
        if (all[i]->alternative())
            all.push_back(all[i]->alternative());
    }
    EXPECT_EQ(seen.size(), 7u);
    // The limit equals the total over the distinct sentences only. A sentence reached twice
    // therefore does not receive a second set of numbers.
    EXPECT_EQ(tagging.tag_assignment_number_limit(), expected);
    // Depth first: the first sentence, then its next one.
    const velnor::sentence* then = chain->first_sentence()->next();
    // Numbering of the next sentence starts right where the first sentence's numbers stopped. That
    // point equals the line count of the first sentence's graph.
    EXPECT_EQ(tagging.first_tag_assignment(then)->number(),
              static_cast<int>(tag_graph(tagging.first_tag_assignment(chain->first_sentence())).size()));
}

TEST_F(Tagging, FactoryAndPools) {
    // No language setting.
    {
        // An empty text with no segments leaves the analysis without any language setting, and the
        // constructor rejects this.
        segment_builder b(r.platform());
        b.text("");
        segmentation_double terms(r.platform(), {});
        velnor::document_analysis analysis(r.configuration(), b.get(), terms, nullptr);
        velnor::case_normalization normalization(r.configuration(), analysis, nullptr);
        try {
            velnor::part_of_speech_tagging t(r.configuration(), analysis, normalization, nullptr, false, false);
            ADD_FAILURE() << "no failure";
        } catch (const velnor::assertion_failure& e) {
            EXPECT_EQ(std::string(e.what()), "Document analysis must contain at least one language setting");
        }
    }
    // Thai gets document defaults, but no tagging dictionaries exist for it, so construction fails
    // with language_not_supported.
    r.document_analysis_defaults("thai");
    stage_chain thai(r, "words", "thai");
    try {
        velnor::part_of_speech_tagging t(r.configuration(), *thai.analysis, *thai.normalization, nullptr, false, false);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::language_not_supported& e) {
        EXPECT_EQ(std::string(e.what()), "The morphological analyser for the language thai is not installed (tagging)");
    }
    // A null pointer is passed to the deleter. The test only requires that the call returns
    // normally.
    velnor::delete_part_of_speech_tagging(nullptr);
}

TEST_F(Tagging, PooledObjectsGoBackAlsoWhenTheStageFails) {
    velnor::platform_implementation& p = r.implementation();
    // The pool is asked for each object once and gives it straight back. This records which
    // instances it hands out.
    velnor::lexicon* lexicon = &p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", nullptr, false);
    velnor::lexicon* guesser = &p.get_adv_lexicon(r.configuration().tagger_guesser(), "english", nullptr, false);
    velnor::hmm_activation* activation = &p.get_hmm_activation(r.configuration().hmm(), "english", nullptr);
    p.release_lexicon(*lexicon);
    p.release_lexicon(*guesser);
    p.release_hmm_activation(*activation, r.configuration().hmm(), "english", nullptr);
    // Takes and returns each object again and compares addresses. A match means no stage is still
    // holding its own copy.
    auto same_objects = [&] {
        velnor::lexicon* l = &p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", nullptr, false);
        velnor::lexicon* g = &p.get_adv_lexicon(r.configuration().tagger_guesser(), "english", nullptr, false);
        velnor::hmm_activation* a = &p.get_hmm_activation(r.configuration().hmm(), "english", nullptr);
        p.release_lexicon(*l);
        p.release_lexicon(*g);
        p.release_hmm_activation(*a, r.configuration().hmm(), "english", nullptr);
        return l == lexicon && g == guesser && a == activation;
    };
    // A stage that ran to completion must hand its lexicon, guesser and model back when it is
    // destroyed.
    tags("dogs runs", true);
    stage.reset();
    EXPECT_TRUE(same_objects());

    // A missing model of the directory "other".
    r.accessor().put(r.name_of("tagger_lexicon", "english", "other"), analysis_list({}).str());
    r.accessor().put(r.name_of("tagger_guesser", "english", "other"), analysis_list({}).str());
    lexicon = &p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", "other", false);
    guesser = &p.get_adv_lexicon(r.configuration().tagger_guesser(), "english", "other", false);
    p.release_lexicon(*lexicon);
    p.release_lexicon(*guesser);
    stage_chain c(r, "dogs runs");
    EXPECT_THROW(velnor::part_of_speech_tagging(r.configuration(), *c.analysis, *c.normalization, "other", true, false),
                 velnor::file_not_found);
    EXPECT_EQ(&p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", "other", false), lexicon);
    EXPECT_EQ(&p.get_adv_lexicon(r.configuration().tagger_guesser(), "english", "other", false), guesser);
    p.release_lexicon(*lexicon);
    p.release_lexicon(*guesser);
    // A missing guesser of the directory "third".
    r.accessor().put(r.name_of("tagger_lexicon", "english", "third"), analysis_list({}).str());
    lexicon = &p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", "third", false);
    p.release_lexicon(*lexicon);
    EXPECT_THROW(velnor::part_of_speech_tagging(r.configuration(), *c.analysis, *c.normalization, "third", false, false),
                 velnor::file_not_found);
    EXPECT_EQ(&p.get_adv_lexicon(r.configuration().tagger_lexicon(), "english", "third", false), lexicon);
    p.release_lexicon(*lexicon);
    // Every read from the accessor has been matched by a hand-back.
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

}  // namespace

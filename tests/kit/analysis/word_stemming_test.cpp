// Word stemming: the stem lattice, keep-all and remove-unknown, compounds
// split or joined, the Korean compound mark, refusals and the pooled
// lexicon.
#include "kit/analysis/word_stemming.h"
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

struct WordStemming : ::testing::Test {
    stage_resources r;
    std::unique_ptr<stage_chain> chain;
    std::unique_ptr<velnor::word_stemming> stage;

    WordStemming() {
        r.document_analysis_defaults();
        r.put_dictionary("stemmer", stem_list({{"dogs", "dog"},
                                               {"cats", "cat"},
                                               {"ran", "run"},
                                               {"doghouse", "dog#house"},
                                               {"hashed", "#x#y"},
                                               {"twice", "x##y"},
                                               {"trailing", "x#"},
                                               {"both", "b"},
                                               {"both", "a"}}));
    }
    // Stems the text; the first sentence's stem graph, unfound stems
    // marked '?'.
    strings stems(const std::string& text, bool split = false, bool remove_unknown = false,
                  char delimiter = '#', const char* language = "english", unsigned fields = show_name) {
        stage.reset();
        chain.reset(new stage_chain(r, text, language));
        stage.reset(new velnor::word_stemming(r.configuration(), *chain->analysis, *chain->normalization, split,
                                              remove_unknown, velnor::character(delimiter), nullptr));
        return graph(chain->first_sentence(), fields);
    }
    strings graph(const velnor::sentence* s, unsigned fields = show_name) const {
        return stem_graph(stage->first_term(s), fields, [this](const velnor::term& t) { return stage->found(&t); });
    }
};

TEST_F(WordStemming, KeepAllAndRemoveUnknown) {
    // "Dogs" at the sentence start has the variant "dogs"; only that one is
    // known. Keep-all gives each spelling its stems; the copy is not found.
    EXPECT_EQ(stems("Dogs ran. Cats ran."), (strings{"Dogs? alt dog", "run", ".?"}));
    const velnor::term* first = stage->first_term(chain->first_sentence());
    // Both spellings lead to the next word's stems.
    EXPECT_EQ(first->next(), first->alternative()->next());
    EXPECT_EQ(first->corresponding_term(), chain->normalization->first_term(chain->first_sentence()));
    EXPECT_EQ(graph(chain->first_sentence()->next()), (strings{"Cats? alt cat", "run", ".?"}));
    EXPECT_EQ(stage->term_number_limit(), 8u);
    EXPECT_EQ(stage->end_term(chain->first_sentence()), nullptr);
    EXPECT_EQ(stage->first_term(nullptr), nullptr);
    EXPECT_EQ(&stage->get_platform(), &r.platform());

    // Remove-unknown: the spellings share their next word, so the known
    // one's stems serve both.
    EXPECT_EQ(stems("Dogs ran.", false, true), (strings{"dog", "run", ".?"}));
    EXPECT_EQ(stage->term_number_limit(), 3u);
    // No spelling known: each keeps its own text.
    EXPECT_EQ(stems("Zebras ran.", false, true), (strings{"Zebras? alt zebras?", "run", ".?"}));
    // Results come sorted.
    EXPECT_EQ(stems("both"), (strings{"a alt b"}));
}

TEST_F(WordStemming, EverySentenceOfTheLattice) {
    r.put_dictionary("stemmer", stem_list({{"ask", "ask"}, {"Lowe", "low"}}));
    chain.reset(new stage_chain(r, "Ask Maj. Reed or Sgt. Lowe now. Then go.", "english", {"Maj.", "Sgt."}));
    stage.reset(new velnor::word_stemming(r.configuration(), *chain->analysis, *chain->normalization, false, false,
                                          '#', nullptr));
    std::vector<const velnor::sentence*> all{chain->first_sentence()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const velnor::sentence* s = all[i];
        if (std::find(all.begin(), all.begin() + i, s) != all.begin() + i)
            continue;
        // The head stems the sentence's first normalised term.
        ASSERT_NE(stage->first_term(s), nullptr) << describe(*s);
        EXPECT_EQ(stage->first_term(s)->corresponding_term(), chain->normalization->first_term(s));
        if (s->next())
            all.push_back(s->next());
        if (s->alternative())
            all.push_back(s->alternative());
    }
    EXPECT_GT(all.size(), 3u);
    EXPECT_EQ(graph(chain->first_sentence()), (strings{"Ask? alt ask", "Maj.?", "Reed?", "or?", "Sgt.?", "low", "now?",
                                                        ".?"}));
}

TEST_F(WordStemming, AlternativesWithTheirOwnNextTerms) {
    // "new" has two further readings: "neu", ending where "new" ends, and
    // "new york", ending after "york".
    r.put_dictionary("stemmer", stem_list({{"neu", "nu"}, {"new york", "ny"}, {"city", "town"}}));
    segmentation_double terms(r.platform(), rows_of("new york city"));
    terms.add_alternative(0, {"neu", 0, 3, 2}, 1);
    terms.add_alternative(0, {"new york", 0, 8, 2}, 2);
    document_analysis_double analysis(r.platform(), terms, {{0, 3}});
    velnor::case_normalization normalization(r.configuration(), analysis, nullptr);
    for (bool remove_unknown : {false, true}) {
        SCOPED_TRACE(remove_unknown);
        velnor::word_stemming s(r.configuration(), analysis, normalization, false, remove_unknown, '#', nullptr);
        const velnor::term* first = s.first_term(analysis.sentence_at(0));
        auto found = [&](const velnor::term& t) { return s.found(&t); };
        // Remove-unknown drops "new", whose group ("new", "neu") has a known
        // spelling; "new york" is a group of its own.
        EXPECT_EQ(stem_alternatives(*first, show_name, found), remove_unknown ? "nu alt ny" : "new? alt nu alt ny");
        const velnor::term* ny = first->alternative();
        if (!remove_unknown)
            ny = ny->alternative();
        EXPECT_EQ(stem_graph(first, show_name, found), (strings{stem_alternatives(*first, show_name, found), "york?",
                                                                "town"}));
        EXPECT_EQ(ny->next(), first->next()->next());
        for (const velnor::term* a = first; a != ny; a = a->alternative())
            EXPECT_EQ(a->next(), first->next());
    }
}

TEST_F(WordStemming, CompoundsSplitOrJoined) {
    struct row {
        bool split;
        char delimiter;
        strings expected;
    } rows[] = {
        // Parts are a next-chain; "#x#y" is no compound; "x##y" has an empty
        // middle part; a trailing '#' adds no part.
        {true, '#', {"dog>house", "<^CPD>", "x>>y", "x", "#x#y"}},
        // Joined: every '#' becomes the delimiter, unless the stem begins
        // with '#' or the delimiter is '#'.
        {false, '-', {"dog-house", "<^CPD>", "x--y", "x-", "#x#y"}},
        {false, '#', {"dog#house", "<^CPD>", "x##y", "x#", "#x#y"}},
    };
    r.put_dictionary("stemmer", stem_list({{"doghouse", "dog#house"},
                                           {"marked", "[^CPD]"},
                                           {"twice", "x##y"},
                                           {"trailing", "x#"},
                                           {"hashed", "#x#y"}}));
    for (const row& row : rows) {
        SCOPED_TRACE(std::string(1, row.delimiter) + (row.split ? " split" : " joined"));
        strings expected = row.expected;
        expected.push_back(".?");
        EXPECT_EQ(stems("doghouse marked twice trailing hashed.", row.split, false, row.delimiter), expected);
    }
    // Each part has the word's offsets and attribute and is found.
    EXPECT_EQ(stems("doghouse", true, false, '#', "english", show_all), (strings{"dog(0-8,2)#0>house(0-8,2)#1"}));
}

TEST_F(WordStemming, KoreanCompoundMark) {
    r.document_analysis_defaults("korean");
    r.put_dictionary("stemmer",
                     stem_list({{"marked", "[^CPD]dog#house"},
                                {"marked", "abcdefghijklmnop"},
                                {"bare", "[^CPD]"},
                                {"bare", "abcdefghijklmnop"},
                                {"longer", "[^CPD]dog#house"},
                                {"longer", "cat"}}),
                     "korean");
    // The shortest result carries the mark: it is the only stem, without
    // the mark. The mark alone is an ordinary stem, and so is a marked
    // result that is not the shortest.
    EXPECT_EQ(stems("marked bare longer", true, false, '#', "korean"),
              (strings{"dog>house", "<^CPD> alt abcdefghijklmnop", "cat alt <^CPD>dog>house"}));
    EXPECT_EQ(stems("marked", false, false, '+', "korean"), (strings{"dog+house"}));
    // Other languages keep the mark.
    r.put_dictionary("stemmer", stem_list({{"marked", "[^CPD]dog"}}));
    EXPECT_EQ(stems("marked"), (strings{"<^CPD>dog"}));
}

TEST_F(WordStemming, FactoryRefusals) {
    // No language setting.
    {
        stage_chain none(r, "", std::vector<stage_chain::setting>{});
        try {
            velnor::word_stemming s(r.configuration(), *none.analysis, *none.normalization, false, false, '#', nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const velnor::assertion_failure& e) {
            EXPECT_EQ(std::string(e.what()), "Document analysis must contain at least one language setting");
        }
    }
    // A sentence without terms, which case normalisation would refuse
    // itself: here the sentences' tokens are their terms.
    {
        segmentation_double terms(r.platform(), rows_of("Dogs ran."));
        document_analysis_double analysis(r.platform(), terms, {{0, 3}, {3, 3}});
        struct : velnor::normalization_interface {
            velnor::platform_interface* platform;
            unsigned int terms;
            const velnor::term* first_term(const velnor::sentence* s) const override { return s->first_token(); }
            const velnor::term* end_term(const velnor::sentence* s) const override { return s->end_token(); }
            unsigned int term_number_limit() const override { return terms; }
            velnor::platform_interface& get_platform() const override { return *platform; }
        } normalization;
        normalization.platform = &r.platform();
        normalization.terms = terms.term_number_limit();
        try {
            velnor::word_stemming s(r.configuration(), analysis, normalization, false, false, '#', nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const velnor::assertion_failure& e) {
            EXPECT_EQ(std::string(e.what()), "Segment contains empty sentence(s).");
        }
    }
    // Thai goes to the CJK stemmer.
    r.document_analysis_defaults("thai");
    stage_chain thai(r, "words", "thai");
    try {
        velnor::word_stemming s(r.configuration(), *thai.analysis, *thai.normalization, false, false, '#', nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::language_not_supported& e) {
        EXPECT_EQ(std::string(e.what()), "The morphological analyser for the language thai is not installed (stemming)");
    }
    velnor::delete_word_stemming(nullptr);
}

TEST_F(WordStemming, FoundIsFalseBeyondTheStagesStems) {
    stems("Dogs ran.");
    const velnor::term stranger(nullptr, 0, velnor::term::alphabetic, 0, 0, nullptr, 1000);
    EXPECT_FALSE(stage->found(&stranger));
    EXPECT_FALSE(stage->found(nullptr));
}

TEST_F(WordStemming, TheLexiconGoesBackToItsPool) {
    velnor::platform_implementation& p = r.implementation();
    velnor::lexicon* lexicon = &p.get_lexicon(r.configuration().stemmer(), "english", nullptr, false);
    p.release_lexicon(*lexicon);
    stems("Dogs ran.");
    EXPECT_EQ(&p.get_lexicon(r.configuration().stemmer(), "english", nullptr, false), lexicon);
    p.release_lexicon(*lexicon);
    // A missing lexicon reaches the caller.
    stage_chain c(r, "Dogs ran.");
    EXPECT_THROW(velnor::word_stemming(r.configuration(), *c.analysis, *c.normalization, false, false, '#', "other"),
                 velnor::file_not_found);
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

}  // namespace

// The one-word stemmer: case variants, results sorted and without repeats,
// compounds cut or joined, the Korean compound mark, the resource's pooled
// lexicon.
#include "kit/analysis/stem_word.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/lexicon.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/lexicon/analyser_lookup_double.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

// These are the stems one stem-word object gave, in iteration order, with its found flag; equality
// needs both, so order matters.
struct stems_of {
    strings stems;
    bool found;
    bool operator==(const stems_of& o) const { return stems == o.stems && found == o.found; }
};

// This lets gtest print a stems_of readably when an expectation fails, with each stem quoted.
std::ostream& operator<<(std::ostream& os, const stems_of& s) {
    for (const std::string& stem : s.stems)
        os << '"' << stem << "\" ";
    return os << (s.found ? "found" : "not found");
}

// The stems of the word through a stem-word object.
stems_of stem(velnor::word_stemmer_resource& resource, const std::string& word,
              velnor::input_case word_case = velnor::inputcase) {
    const std::vector<velnor::character> chars = lexicon_test::word_chars(word);
    std::unique_ptr<velnor::stem_word_interface> s(
        velnor::make_stem_word(lexicon_test::as_text(chars), word_case, resource));
    // found() is read first, and then the stems are copied by walking from first_stem to end_stem.
    stems_of out{{}, s->found()};
    for (auto i = s->first_stem(); i != s->end_stem(); ++i)
        out.stems.push_back(readable(*i));
    // count() must agree with the number of stems the walk yielded.
    EXPECT_EQ(s->count(), out.stems.size());
    return out;
}

// Each row checks which case variants of the word are looked up, and in what order, by reading the
// keys the double has recorded since the previous row.
TEST(StemWordCases, VariantsInOrder) {
    // The analyser's stand-in (the lexicon of a Thai resource) records
    // every key it is asked.
    lexicon_test::analyser_lookup_double analyser;
    stage_resources r;
    std::unique_ptr<velnor::word_stemmer_resource> held(
        new velnor::word_stemmer_resource(r.platform(), r.configuration(), "thai", false, '#', nullptr));
    velnor::word_stemmer_resource& resource = *held;
    const struct {
        const char* word;
        velnor::input_case word_case;
        strings variants;
    } rows[] = {
        {"RADAR", velnor::alluppercase, {"RADAR", "radar", "Radar"}},
        {"PaRIS", velnor::alluppercase, {"PaRIS", "paRIS"}},
        {"radar", velnor::alluppercase, {"radar"}},
        {"Paris", velnor::initcap, {"Paris", "paris"}},
        {"paris", velnor::initcap, {"paris"}},
        {"paris", velnor::alllowercase, {"paris", "Paris"}},
        {"Paris", velnor::alllowercase, {"Paris"}},
        {"PARIS", velnor::alllowercase, {"PARIS"}},
        {"123", velnor::alllowercase, {"123"}},
        {"PaRiS", velnor::inputcase, {"PaRiS"}},
        {"PaRiS", static_cast<velnor::input_case>(9), {"PaRiS"}},
        // The word as given is not asked.
        {"PaRiS", velnor::allcase, {"paris", "Paris", "PARIS"}},
        {"123", velnor::allcase, {"123"}},
        {"", velnor::allcase, {""}},
        {"", velnor::inputcase, {""}},
    };
    // This counts the keys recorded before the current row, so each row compares only its own.
    std::size_t asked = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        // Nothing known: the word itself, not found.
        EXPECT_EQ(stem(resource, row.word, row.word_case), (stems_of{{row.word}, false}));
        EXPECT_EQ(strings(analyser.keys().begin() + asked, analyser.keys().end()), row.variants);
        asked = analyser.keys().size();
    }
    // The other three read the first character, which an empty word lacks.
    for (velnor::input_case c : {velnor::alluppercase, velnor::initcap, velnor::alllowercase})
        EXPECT_THROW(stem(resource, "", c), velnor::internal_assertion_failure);
    // All fifteen rows and the three failed calls share one untagged lexicon, built for this
    // configuration.
    ASSERT_EQ(analyser.builds().size(), 1u);
    EXPECT_FALSE(analyser.builds()[0].tagged);
    EXPECT_EQ(analyser.builds()[0].configuration, &r.configuration());
    // The Thai lexicon goes before the analyser's stand-in does.
    held.reset();
    r.implementation().reset_all_cache();
}

// The English stems below cover several cases: "both" has two stems listed out of order, and
// "doghouse" is one compound joined by '#'. "hashed" and "hashes" put '#' at the edges and twice
// in a row, and "marked" begins with the compound mark.
struct StemWord : ::testing::Test {
    stage_resources r;
    StemWord() {
        r.put_dictionary("stemmer", stem_list({{"Dogs", "dog"},
                                               {"dogs", "dog"},
                                               {"ran", "run"},
                                               {"both", "b"},
                                               {"both", "a"},
                                               {"doghouse", "dog#house"},
                                               {"hashed", "#x#y"},
                                               {"hashes", "x##y#"},
                                               {"marked", "[^CPD]dog"}}));
    }
};

TEST_F(StemWord, StemsSortedWithoutRepeats) {
    velnor::word_stemmer_resource resource(r.platform(), r.configuration(), "english", true, '#', nullptr);
    EXPECT_EQ(stem(resource, "ran"), (stems_of{{"run"}, true}));
    // They are listed as b then a and returned as a then b.
    EXPECT_EQ(stem(resource, "both"), (stems_of{{"a", "b"}, true}));
    // Two variants with one stem give it once.
    EXPECT_EQ(stem(resource, "Dogs", velnor::initcap), (stems_of{{"dog"}, true}));
    // An unknown word under allcase still comes back as itself, with found false.
    EXPECT_EQ(stem(resource, "zebra", velnor::allcase), (stems_of{{"zebra"}, false}));
    // Other languages keep the compound mark.
    EXPECT_EQ(stem(resource, "marked"), (stems_of{{"<^CPD>dog"}, true}));
}

// The list's '#' marks the cuts whatever delimiter the resource has; the delimiter only stands in
// for '#' when compounds are joined.
TEST_F(StemWord, CompoundsCutAtEveryMarkOrJoined) {
    {
        velnor::word_stemmer_resource split(r.platform(), r.configuration(), "english", true, '+', nullptr);
        EXPECT_EQ(stem(split, "doghouse"), (stems_of{{"dog", "house"}, true}));
        // A leading '#' gives an empty first part, so "#x#y" becomes "", "x", "y".
        EXPECT_EQ(stem(split, "hashed"), (stems_of{{"", "x", "y"}, true}));
        // The parts of one compound are neither sorted nor merged: "x##y#" gives x, "", y, "" in
        // that order, with the empty part twice.
        EXPECT_EQ(stem(split, "hashes"), (stems_of{{"x", "", "y", ""}, true}));
    }
    velnor::word_stemmer_resource joined(r.platform(), r.configuration(), "english", false, '+', nullptr);
    EXPECT_EQ(stem(joined, "doghouse"), (stems_of{{"dog+house"}, true}));
    // When joined, "#x#y", which starts with '#', comes back unchanged, while in "x##y#" every '#'
    // becomes '+'.
    EXPECT_EQ(stem(joined, "hashed"), (stems_of{{"#x#y"}, true}));
    EXPECT_EQ(stem(joined, "hashes"), (stems_of{{"x++y+"}, true}));
    // With '#' as the delimiter, joining leaves the stem as listed.
    velnor::word_stemmer_resource kept(r.platform(), r.configuration(), "english", false, '#', nullptr);
    EXPECT_EQ(stem(kept, "doghouse"), (stems_of{{"dog#house"}, true}));
}

TEST_F(StemWord, KoreanCompoundMark) {
    // "PaRiS" in all cases: PARIS is asked last, so its stems come first.
    r.put_dictionary("stemmer",
                     stem_list({{"PARIS", "[^CPD]dog#house"},
                                {"PARIS", "[^CPD]ab#cd"},
                                {"paris", "abcdefg"},
                                {"PARI", "[^CPD]dog#house"},
                                {"pari", "abc"},
                                {"bare", "[^CPD]"},
                                {"late", "abc"},
                                {"LATE", "x"},
                                {"Late", "[^CPD]dog"}}),
                     "korean");
    // "[^CPD]ab#cd" has 11 characters against 15 for "[^CPD]dog#house", so it is the one chosen,
    // then cut at its '#'.
    velnor::word_stemmer_resource split(r.platform(), r.configuration(), "korean", true, '+', nullptr);
    // The shortest marked result, without its mark, is the only stem; the
    // shorter unmarked "abcdefg" is not cut.
    EXPECT_EQ(stem(split, "PaRiS", velnor::allcase), (stems_of{{"ab", "cd"}, true}));
    // Nor does an unmarked result of six characters or fewer fail.
    EXPECT_EQ(stem(split, "PaRi", velnor::allcase), (stems_of{{"dog", "house"}, true}));
    // The mark alone is an ordinary stem.
    EXPECT_EQ(stem(split, "bare"), (stems_of{{"<^CPD>"}, true}));
    // Only a marked first result makes the rule: here "x" comes first.
    EXPECT_EQ(stem(split, "late", velnor::allcase), (stems_of{{"x", "abc", "<^CPD>dog"}, true}));
    // Joined, the same chosen result has its '#' replaced, giving the single stem "ab+cd".
    velnor::word_stemmer_resource joined(r.platform(), r.configuration(), "korean", false, '+', nullptr);
    EXPECT_EQ(stem(joined, "PaRiS", velnor::allcase), (stems_of{{"ab+cd"}, true}));
}

// get_stems puts the word's stems ahead of what the sequence already held, and here, where the
// word is known, it returns true.
TEST_F(StemWord, GetStemsFillsInFrontOfTheCallersResults) {
    velnor::word_stemmer_resource resource(r.platform(), r.configuration(), "english", true, '#', nullptr);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    const std::vector<velnor::character> mine = lexicon_test::word_chars("mine");
    results.push_back(lexicon_test::as_text(mine));
    const std::vector<velnor::character> word = lexicon_test::word_chars("doghouse");
    EXPECT_TRUE(velnor::get_stems(lexicon_test::as_text(word), velnor::inputcase, resource, arena, results));
    strings all;
    for (auto i = results.begin(); i != results.end(); ++i)
        all.push_back(readable(*i));
    EXPECT_EQ(all, (strings{"dog", "house", "mine"}));
}

// A lexicon that has been handed back to the pool is given out again, unless a resource is holding
// it.
TEST_F(StemWord, TheResourceHoldsItsLexicon) {
    velnor::platform_implementation& p = r.implementation();
    velnor::lexicon* lexicon = &p.get_one_word_stemmer_lexicon(r.configuration(), r.configuration().stemmer(),
                                                               "english", "", false);
    p.release_lexicon(*lexicon);
    {
        // This resource takes the pooled English lexicon, so the next get inside the block is
        // given a different one.
        velnor::word_stemmer_resource resource(r.platform(), r.configuration(), "english", true, '#', nullptr);
        velnor::lexicon* other = &p.get_one_word_stemmer_lexicon(r.configuration(), r.configuration().stemmer(),
                                                                 "english", "", false);
        EXPECT_NE(other, lexicon);
        p.release_lexicon(*other);
    }
    // With the resource gone, its lexicon is back in the pool and comes out again.
    EXPECT_EQ(&p.get_one_word_stemmer_lexicon(r.configuration(), r.configuration().stemmer(), "english", "", false),
              lexicon);
    p.release_lexicon(*lexicon);

    // The tagged form takes the tagged stemmer's lexicon.
    r.put_dictionary("tagged_stemmer", tag_stem_list({{"went[Vb]", "go"}}));
    // The tagged form is asked for through the tagged stemmer's specification, with the last
    // argument true.
    auto tagged_lexicon = [&] {
        return &p.get_one_word_stemmer_lexicon(r.configuration(), r.configuration().tagged_stemmer(), "english", "",
                                               true);
    };
    lexicon = tagged_lexicon();
    p.release_lexicon(*lexicon);
    // A resource made with the tagged flag holds the tagged lexicon until it is deleted, just as
    // the untagged resource held the plain one.
    velnor::word_stemmer_resource_interface* tagged =
        velnor::make_word_stemmer_resource(r.platform(), r.configuration(), "english", nullptr, true, '#', true);
    velnor::lexicon* other = tagged_lexicon();
    EXPECT_NE(other, lexicon);
    p.release_lexicon(*other);
    velnor::delete_word_stemmer_resource(tagged);
    EXPECT_EQ(tagged_lexicon(), lexicon);
    p.release_lexicon(*lexicon);
    // Both deleters accept null.
    velnor::delete_word_stemmer_resource(nullptr);
    velnor::delete_stem_word(nullptr);

    // A missing lexicon reaches the caller.
    EXPECT_THROW(velnor::word_stemmer_resource(r.platform(), r.configuration(), "english", true, '#', "other"),
                 velnor::file_not_found);
    r.implementation().reset_all_cache();
    // Once the caches are emptied, every file the accessor gave out has been handed back.
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

}  // namespace

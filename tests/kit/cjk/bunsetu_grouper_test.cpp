// Phrase units, heads and the unit rules that take a unit's tag and stem.

#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/cjk/cjk_transducers.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using cjk_test::marked_sequence;
using velnor::bunsetu_grouper;
using velnor::morph_info;

// A transducer image loaded into an index and a lookup object over it.
struct transducer {
    std::unique_ptr<velnor::fsmindex> index;
    std::unique_ptr<velnor::fsm_lexicon> lexicon;

    explicit transducer(const std::string& image) {
        lexicon_test::fsm_image loaded;
        loaded.bytes.assign(image.begin(), image.end());
        index = lexicon_test::load_index(loaded);
        lexicon.reset(new velnor::fsm_lexicon(lexicon_test::test_allocator(), *index, 1024, 1024, 100));
    }
};

const std::vector<std::string> tags = {"Verb", "Num", "Case+G", "Case+Adv", "Nn+G", "Nn+Kata", "EOS"};

std::vector<int> flags(const std::vector<morph_info>& marks, bool heads) {
    std::vector<int> out;
    for (const morph_info& m : marks)
        out.push_back(heads ? m.is_head : m.ends_unit);
    return out;
}

// An output text written as in the tests: <Name> for a tag.
std::vector<velnor::character> output(const std::string& s) { return lexicon_test::word_chars(s); }

TEST(BunsetuMarks, MarksFollowTheCloseTagOfTheirMorpheme) {
    struct {
        std::string output;
        std::vector<int> heads;
    } cases[] = {
        {"<^A>*<^B><^C>*", {1, 0, 1}},
        {"*<^A><^B>", {0, 0, 0}},          // before the first close tag: no morpheme
        {"<^A><^B><^C>**", {0, 0, 1}},
        {"<^A><^B><^C><^D>*", {0, 0, 0}},  // beyond the morphemes
        {"<^A>|<^B>", {0, 0, 0}},          // another mark
    };
    for (const auto& c : cases) {
        std::vector<morph_info> marks(3, morph_info{0, 0});
        const auto out = output(c.output);
        bunsetu_grouper::read_marks(lexicon_test::as_text(out), velnor::character('*'), marks, true);
        EXPECT_EQ(flags(marks, true), c.heads) << c.output;
        EXPECT_EQ(flags(marks, false), (std::vector<int>{0, 0, 0})) << c.output;
    }
}

TEST(BunsetuGrouper, UnitsEndWhereTheTransducerSaysAndAtTheLastMorpheme) {
    transducer t(cjk_test::marking_transducer(
        {{{"Nn+G", "Case+G", "Nn+G", "Case+G", "EOS"}, {"|", "", "|", "", ""}},
         {{"Nn+G", "Nn+G", "EOS"}, {"", "", "|"}}},
        tags));
    bunsetu_grouper g(*t.lexicon, "bunsetu");
    for (const char* tag : {"Nn+G", "Case+G", "Nn+G", "Case+G"})
        g.add(tag);
    g.group();
    // '|' after morphemes 1 and 3; the fourth ends a unit all the same.
    EXPECT_EQ(flags(g.marks(), false), (std::vector<int>{1, 0, 1, 1, 0}));

    // No output: one unit, headed by its first morpheme.
    g.clear();
    for (const char* tag : {"Verb", "Num", "Case+G"})
        g.add(tag);
    g.group();
    EXPECT_EQ(flags(g.marks(), false), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(flags(g.marks(), true), (std::vector<int>{1, 0, 0, 0}));

    // A mark after EOS refers to EOS only.
    g.clear();
    g.add("Nn+G");
    g.add("Nn+G");
    g.group();
    EXPECT_EQ(flags(g.marks(), false), (std::vector<int>{0, 1, 1}));
}

TEST(BunsetuGrouper, HeadsAreMarkedWithStars) {
    transducer t(cjk_test::marking_transducer({{{"Nn+G", "Case+G", "Nn+Kata"}, {"*", "", "*"}}}, tags));
    bunsetu_grouper g(*t.lexicon, "tagger");
    for (const char* tag : {"Nn+G", "Case+G", "Nn+Kata"})
        g.add(tag);
    g.mark_head_word();
    EXPECT_EQ(flags(g.marks(), true), (std::vector<int>{1, 0, 1}));
    // Lookup names from the tag table work the same.
    g.clear();
    g.mark_head_word();
    EXPECT_TRUE(g.marks().empty());
    g.add("Case+G");
    g.mark_head_word();
    EXPECT_EQ(flags(g.marks(), true), (std::vector<int>{1}));
}

// A grammar rather than a list of sequences: a unit is a content tag and
// the function tags after it. The walk leaves a choice point on its stack
// of 100 at every tag, so a sentence of a few hundred morphemes is too
// long for one lookup.
const std::vector<std::string> content = {"Nn+G", "Nn+Kata", "Verb", "Num"};
const std::vector<std::string> function = {"Case+G", "Case+Adv"};

bool is_content(const std::string& tag) { return std::find(content.begin(), content.end(), tag) != content.end(); }

// The unit ends that the grammar gives: before every content tag, and at
// the last morpheme; EOS ends nothing.
std::vector<int> grammar_ends(const std::vector<std::string>& sequence) {
    std::vector<int> ends;
    for (std::size_t i = 0; i < sequence.size(); ++i)
        ends.push_back(i + 1 == sequence.size() || is_content(sequence[i + 1]));
    ends.push_back(0);
    return ends;
}

std::vector<int> grouped(bunsetu_grouper& g, const std::vector<std::string>& sequence) {
    g.clear();
    for (const std::string& tag : sequence)
        g.add(tag.c_str());
    g.group();
    return flags(g.marks(), false);
}

TEST(BunsetuGrouper, LongSequencesAreGroupedInStretchesWithTheGrammarsUnits) {
    transducer t(cjk_test::phrase_unit_transducer(content, function));
    bunsetu_grouper g(*t.lexicon, "bunsetu");
    const std::vector<std::string> phrase = {"Nn+G", "Case+G", "Case+Adv", "Verb", "Nn+G", "Nn+Kata", "Case+G", "Num"};
    for (std::size_t count : {8, 64, 3000}) {
        std::vector<std::string> sequence;
        for (std::size_t i = 0; i < count; ++i)
            sequence.push_back(phrase[i % phrase.size()]);
        EXPECT_EQ(grouped(g, sequence), grammar_ends(sequence)) << count;
    }
    // A unit longer than a stretch is cut where the stretch ends; what
    // follows it is grouped as before.
    std::vector<std::string> sequence = {"Nn+G"};
    sequence.insert(sequence.end(), 500, "Case+G");
    sequence.insert(sequence.end(), {"Verb", "Case+G", "Nn+G"});
    const std::vector<int> ends = grouped(g, sequence);
    const std::vector<int> tail = {1, 0, 1, 1, 0};
    EXPECT_EQ(std::vector<int>(ends.end() - 5, ends.end()), tail);
    EXPECT_GT(std::count(ends.begin(), ends.end() - 5, 1), 0);
    // The tag string is still the whole sequence's: each tag's name and
    // three characters around it, EOS last.
    EXPECT_EQ(g.tag_string().size(), 7u + 500 * 9 + 7 + 9 + 7 + 6);
}

// The heads a grouper marks in one unit of tags.
std::vector<int> heads_of(bunsetu_grouper& g, const std::vector<std::string>& unit) {
    g.clear();
    for (const std::string& tag : unit)
        g.add(tag.c_str());
    g.mark_head_word();
    return flags(g.marks(), true);
}

// Heads answered from kept answers are those the transducer gives: for a
// table of units (answered, not answered, empty, too long for the walk)
// asked in turns through a grouper that keeps answers, one that does not,
// and a grouper over another transducer sharing the same kept answers.
TEST(BunsetuGrouper, KeptAnswersMarkTheHeadsTheTransducerMarks) {
    transducer heads(cjk_test::marking_transducer(
        {{{"Nn+G", "Case+G", "Nn+Kata"}, {"*", "", "*"}}, {{"Verb", "Case+Adv"}, {"", "*"}}}, tags));
    transducer other(cjk_test::marking_transducer({{{"Nn+G", "Case+G", "Nn+Kata"}, {"", "*", ""}}}, tags));
    velnor::grouper_answers answers;
    bunsetu_grouper kept(*heads.lexicon, "tagger");
    kept.use_answers(&answers);
    bunsetu_grouper plain(*heads.lexicon, "tagger");
    bunsetu_grouper kept_other(*other.lexicon, "stemmer");
    kept_other.use_answers(&answers);
    bunsetu_grouper plain_other(*other.lexicon, "stemmer");
    std::vector<std::vector<std::string>> units = {
        {"Nn+G", "Case+G", "Nn+Kata"}, {"Verb", "Case+Adv"}, {"Case+G"}, {}, {"Nn+G", "Case+G"}, {"Num", "Verb"}};
    units.push_back({});
    for (int i = 0; i < 400; ++i)
        units.back().push_back(i % 2 ? "Case+G" : "Nn+G");
    for (int round = 0; round < 3; ++round) {
        for (const auto& unit : units) {
            SCOPED_TRACE(std::to_string(unit.size()) + " morphemes, round " + std::to_string(round));
            EXPECT_EQ(heads_of(kept, unit), heads_of(plain, unit));
            EXPECT_EQ(heads_of(kept_other, unit), heads_of(plain_other, unit));
        }
    }
    EXPECT_EQ(heads_of(kept, units[0]), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(heads_of(kept_other, units[0]), (std::vector<int>{0, 1, 0}));
    // The unit too long for the walk is not kept; the others are, once per
    // transducer.
    EXPECT_EQ(answers.size(), 2 * (units.size() - 1));
}

// Kept answers are bounded: past their limit they start afresh, and every
// unit is still headed as the transducer heads it.
// Distinct units: the bits of a number spelt in two tags.
std::vector<std::string> distinct_unit(unsigned long n) {
    std::vector<std::string> unit;
    for (; n; n /= 2)
        unit.push_back(n % 2 ? "Case+G" : "Nn+G");
    return unit;
}

TEST(BunsetuGrouper, KeptAnswersStartAfreshPastTheirLimit) {
    transducer heads(cjk_test::marking_transducer({{{"Nn+G", "Case+G"}, {"*", ""}}}, tags));
    velnor::grouper_answers answers;
    bunsetu_grouper kept(*heads.lexicon, "tagger");
    kept.use_answers(&answers);
    bunsetu_grouper plain(*heads.lexicon, "tagger");
    const std::vector<std::string> known = {"Nn+G", "Case+G"};
    const std::vector<int> known_heads = heads_of(plain, known);
    std::size_t most = 0;
    for (unsigned long n = 1; n < velnor::grouper_answers::entry_limit + 100; ++n) {
        const std::vector<std::string> unit = distinct_unit(n);
        ASSERT_EQ(heads_of(kept, unit), heads_of(plain, unit)) << n;
        // A unit that comes again between the new ones keeps the answers
        // worth keeping.
        ASSERT_EQ(heads_of(kept, known), known_heads) << n;
        most = std::max(most, answers.size());
    }
    EXPECT_LE(most, velnor::grouper_answers::entry_limit);
    EXPECT_LT(answers.size(), velnor::grouper_answers::entry_limit);
    EXPECT_EQ(heads_of(kept, known), known_heads);
    EXPECT_EQ(heads_of(kept, known), known_heads);
}

// Units that do not come again: after a round that finds few of its
// answers kept, nothing more is kept until the rest is over; the heads stay
// those of the transducer throughout.
TEST(BunsetuGrouper, KeptAnswersRestWhereFewComeAgain) {
    using velnor::grouper_answers;
    transducer heads(cjk_test::marking_transducer({{{"Nn+G", "Case+G"}, {"*", ""}}}, tags));
    grouper_answers answers;
    bunsetu_grouper kept(*heads.lexicon, "tagger");
    kept.use_answers(&answers);
    bunsetu_grouper plain(*heads.lexicon, "tagger");
    unsigned long n = 1;
    for (; n <= grouper_answers::round_length; ++n)
        ASSERT_EQ(heads_of(kept, distinct_unit(n)), heads_of(plain, distinct_unit(n))) << n;
    const std::size_t after_round = answers.size();
    for (; n <= grouper_answers::round_length + 100; ++n)
        ASSERT_EQ(heads_of(kept, distinct_unit(n)), heads_of(plain, distinct_unit(n))) << n;
    EXPECT_EQ(answers.size(), after_round);
    const std::vector<std::string> known = {"Nn+G", "Case+G"};
    const std::vector<int> known_heads = heads_of(plain, known);
    for (std::uint32_t i = 0; i < grouper_answers::rest_length; ++i)
        ASSERT_EQ(heads_of(kept, known), known_heads) << i;
    EXPECT_EQ(answers.size(), after_round + 1);
}

// A head transducer over a unit too long for the walk: the unit is taken as
// one the transducer does not answer, headed by its first morpheme.
TEST(BunsetuGrouper, AUnitTooLongForTheWalkIsHeadedByItsFirstMorpheme) {
    transducer t(cjk_test::phrase_unit_transducer(content, function));
    bunsetu_grouper g(*t.lexicon, "tagger");
    for (int i = 0; i < 400; ++i)
        g.add(i % 2 ? "Case+G" : "Nn+G");
    g.mark_head_word();
    std::vector<int> heads(400, 0);
    heads[0] = 1;
    EXPECT_EQ(flags(g.marks(), true), heads);
}

TEST(BunsetuGrouper, ATransducerWithoutAnalyzerIsRefused) {
    transducer t(cjk_test::transducer_without_analyzer(tags));
    try {
        bunsetu_grouper g(*t.lexicon, "/x/japanese-std.bunsetu");
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.what(), "All resources must  be valid with the  start_state_code of \"analyzer\" ");
        EXPECT_STREQ(e.resource_name(), "/x/japanese-std.bunsetu");
    }
}

// The unit rules over a small tag table.
struct UnitRules : ::testing::Test {
    velnor_test::resource_tree tree;
    std::unique_ptr<velnor::tag_table> table;
    std::unique_ptr<velnor::conjugation_table> conjugations;
    std::vector<velnor::morph> morphs;
    std::string surface;

    UnitRules() {
        const std::string grammar = tree.write(
            "japanese-std.grammar", "(Verb) (Num) (Case (Case+G) (Case+Adv)) (Nn (Nn+G) (Nn+Kata)) (Nn-Ascii)");
        table.reset(new velnor::tag_table(grammar.c_str(), "japanese"));
        const std::string forms = tree.write(
            "japanese-std.cforms",
            cjk_test::conjugation_file({{"V5", {{"STEMFORM", "u", "", "", false, false}}}}, "japanese"));
        conjugations.reset(new velnor::conjugation_table(forms.c_str(), "japanese"));
    }

    // Morphemes of one byte each over "abcd...", by tag name.
    std::vector<velnor::unit_morph> unit(const std::vector<std::string>& names, std::vector<bool> found = {}) {
        morphs.clear();
        surface.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            velnor::morph m;
            std::memset(&m, 0, sizeof m);
            m.pos = table->get_pos_index(names[i].c_str());
            m.length = m.stem_length = 1;
            m.is_found = found.empty() || found[i];
            morphs.push_back(m);
            surface += static_cast<char>('a' + i);
        }
        std::vector<velnor::unit_morph> out;
        for (std::size_t i = 0; i < morphs.size(); ++i)
            out.push_back({&morphs[i], reinterpret_cast<const unsigned char*>(surface.data()) + i});
        return out;
    }
};

TEST_F(UnitRules, TheTagComesFromTheFirstHead) {
    transducer t(cjk_test::marking_transducer(
        {{{"Verb", "Num", "Case+G", "Case+Adv"}, {"", "*", "", ""}}, {{"Nn+G", "Nn+Kata"}, {"", "*"}}}, tags));
    bunsetu_grouper g(*t.lexicon, "tagger");
    // A numeral head takes the first "Case" after it; its found flag is the head's.
    velnor::unit_result r =
        velnor::unit_tag(g, *table, unit({"Verb", "Num", "Case+G", "Case+Adv"}, {true, false, true, true}),
                         velnor::transducer_use::when_flagged);
    EXPECT_EQ(r.text, "Num_Case");
    EXPECT_FALSE(r.found);
    // "Nn+G" is a tagger head-marking tag in Japanese: its flag is clear, so
    // the transducer is not consulted unless always.
    r = velnor::unit_tag(g, *table, unit({"Nn+G", "Nn+Kata"}), velnor::transducer_use::when_flagged);
    EXPECT_EQ(r.text, "Nn");
    r = velnor::unit_tag(g, *table, unit({"Nn+G", "Nn+Kata"}, {false, true}), velnor::transducer_use::always);
    EXPECT_EQ(r.text, "Nn");
    EXPECT_TRUE(r.found);
    // A single morpheme skips the transducer when the caller says so.
    r = velnor::unit_tag(g, *table, unit({"Verb"}), velnor::transducer_use::when_flagged_and_several);
    EXPECT_EQ(r.text, "Verb");
}

TEST_F(UnitRules, TheStemComesFromTheHeadsOrFromEveryMorpheme) {
    transducer t(cjk_test::marking_transducer(
        {{{"Verb", "Num", "Case+G"}, {"*", "", "*"}}, {{"Verb", "Case+G"}, {"", ""}}}, tags));
    bunsetu_grouper g(*t.lexicon, "stemmer");
    // "Verb" carries the stemmer flag in Japanese.
    velnor::unit_result r = velnor::unit_stem(g, *table, *conjugations, unit({"Verb", "Num", "Case+G"}),
                                              velnor::transducer_use::when_flagged_and_several);
    EXPECT_EQ(r.text, "ac");
    EXPECT_TRUE(r.found);
    // An output without heads: every morpheme's stem; found only if all are.
    r = velnor::unit_stem(g, *table, *conjugations, unit({"Verb", "Case+G"}, {true, false}),
                          velnor::transducer_use::when_flagged_and_several);
    EXPECT_EQ(r.text, "ab");
    EXPECT_FALSE(r.found);
    // One morpheme with the size condition: no transducer.
    r = velnor::unit_stem(g, *table, *conjugations, unit({"Verb"}), velnor::transducer_use::when_flagged_and_several);
    EXPECT_EQ(r.text, "a");
    // A base form replaces the surface; a conjugating morpheme adds its
    // type's basic ending. "Nn+G" has no stemmer flag: no transducer.
    std::vector<velnor::unit_morph> u = unit({"Nn+G", "Verb"});
    morphs[0].base_form = "BASE";
    morphs[1].conjugation_type = 1;
    r = velnor::unit_stem(g, *table, *conjugations, u, velnor::transducer_use::when_flagged);
    EXPECT_EQ(r.text, "BASEbu");
    // Without a head that gives bytes, every morpheme's stem is taken.
    u = unit({"Verb", "Num", "Case+G"});
    morphs[0].stem_length = morphs[2].stem_length = 0;
    r = velnor::unit_stem(g, *table, *conjugations, u, velnor::transducer_use::always);
    EXPECT_EQ(r.text, "b");
}

// The unit marks (ends and heads) of a sequence grouped by tag names.
// Each morpheme's two flags as head * 2 + end.
std::vector<int> both_flags(const std::vector<morph_info>& marks) {
    std::vector<int> out;
    for (const morph_info& m : marks)
        out.push_back(m.is_head * 2 + m.ends_unit);
    return out;
}

std::vector<int> marks_by_names(bunsetu_grouper& g, const std::vector<std::string>& sequence) {
    g.clear();
    for (const std::string& tag : sequence)
        g.add(tag.c_str());
    g.group();
    return both_flags(g.marks());
}

std::vector<int> marks_by_numbers(bunsetu_grouper& g, const velnor::tag_table& table,
                                         const std::vector<std::string>& sequence) {
    std::vector<unsigned long> positions;
    for (const std::string& tag : sequence)
        positions.push_back(table.get_pos_index(tag.c_str()));
    g.group(table, positions);
    return both_flags(g.marks());
}

// Sentences grouped by tag numbers with kept unit answers get the marks the
// transducer gives their tag names: sequences with and without output,
// empty and too long for one walk, asked in turns through two transducers
// and two tag tables (numbering the tags otherwise) that share the answers;
// and past the answers' limit.
TEST_F(UnitRules, KeptUnitAnswersMarkTheUnitsTheTransducerMarks) {
    transducer grammar(cjk_test::phrase_unit_transducer(content, function));
    transducer listed(cjk_test::marking_transducer(
        {{{"Nn+G", "Case+G", "Nn+G", "Case+G", "EOS"}, {"|", "", "|", "", ""}}}, tags));
    const std::string other_grammar =
        tree.write("other.grammar", "(Nn-Ascii) (Nn (Nn+Kata) (Nn+G)) (Case (Case+Adv) (Case+G)) (Num) (Verb)");
    velnor::tag_table reordered(other_grammar.c_str(), "japanese");
    ASSERT_NE(reordered.get_pos_index("Verb"), table->get_pos_index("Verb"));
    // "Nn+G" and "Case+G" have each other's numbers in the two tables.
    ASSERT_EQ(reordered.get_pos_index("Nn+G"), table->get_pos_index("Case+G"));
    ASSERT_EQ(reordered.get_pos_index("Case+G"), table->get_pos_index("Nn+G"));
    std::vector<std::vector<std::string>> sequences = {
        {"Nn+G", "Case+G", "Nn+G", "Case+G"}, {"Case+G", "Nn+G", "Case+G", "Nn+G"}, {"Verb", "Num", "Case+G"}, {},
        {"Nn+G"},
        {"Nn+G", "Case+G", "Case+Adv", "Verb", "Nn+G", "Nn+Kata", "Case+G", "Num"}};
    sequences.push_back({});
    for (int i = 0; i < 600; ++i)
        sequences.back().push_back(i % 3 ? "Case+G" : "Nn+G");
    velnor::unit_answers answers;
    for (transducer* t : {&grammar, &listed}) {
        bunsetu_grouper kept(*t->lexicon, "bunsetu");
        kept.use_unit_answers(&answers);
        bunsetu_grouper plain(*t->lexicon, "bunsetu");
        for (int round = 0; round < 3; ++round) {
            for (const velnor::tag_table* numbering : {table.get(), &reordered}) {
                for (const auto& sequence : sequences) {
                    SCOPED_TRACE(std::to_string(sequence.size()) + " morphemes, round " + std::to_string(round));
                    EXPECT_EQ(marks_by_numbers(kept, *numbering, sequence), marks_by_names(plain, sequence));
                }
            }
        }
        EXPECT_GT(answers.size(), 0u);
    }
    bunsetu_grouper kept(*grammar.lexicon, "bunsetu");
    kept.use_unit_answers(&answers);
    bunsetu_grouper plain(*grammar.lexicon, "bunsetu");
    const std::vector<std::string> known = sequences[0];
    for (unsigned long n = 1; n < velnor::unit_answers::entry_limit + 100; ++n) {
        ASSERT_EQ(marks_by_numbers(kept, *table, distinct_unit(n)), marks_by_names(plain, distinct_unit(n))) << n;
        ASSERT_EQ(marks_by_numbers(kept, *table, known), marks_by_names(plain, known)) << n;
        ASSERT_LE(answers.size(), velnor::unit_answers::entry_limit);
    }
}

// Heads of units given by their morphemes, with kept unit answers, are
// those the transducer marks for their tag names: units answered, not
// answered, empty and too long for the walk (not kept), asked in turns
// through two tag tables numbering the tags otherwise and two transducers.
TEST_F(UnitRules, KeptUnitAnswersMarkTheHeadsTheTransducerMarks) {
    transducer heads(cjk_test::marking_transducer(
        {{{"Nn+G", "Case+G", "Nn+Kata"}, {"*", "", "*"}}, {{"Case+G", "Nn+G"}, {"", "*"}}}, tags));
    const std::string other_grammar =
        tree.write("other.grammar", "(Nn-Ascii) (Nn (Nn+Kata) (Nn+G)) (Case (Case+Adv) (Case+G)) (Num) (Verb)");
    velnor::tag_table reordered(other_grammar.c_str(), "japanese");
    std::vector<std::vector<std::string>> units = {{"Nn+G", "Case+G", "Nn+Kata"}, {"Case+G", "Nn+G"},
                                                   {"Nn+G", "Case+G"}, {"Verb", "Case+Adv"}, {"Case+G"}, {}};
    units.push_back({});
    for (int i = 0; i < 400; ++i)
        units.back().push_back(i % 2 ? "Case+G" : "Nn+G");
    // Over the grammar the long unit is too long for the walk.
    transducer grammar(cjk_test::phrase_unit_transducer(content, function));
    velnor::unit_answers answers;
    for (transducer* t : {&heads, &grammar}) {
        bunsetu_grouper kept(*t->lexicon, "tagger");
        kept.use_unit_answers(&answers);
        bunsetu_grouper plain(*t->lexicon, "tagger");
        for (int round = 0; round < 3; ++round) {
            for (const velnor::tag_table* numbering : {table.get(), &reordered}) {
                for (const auto& names : units) {
                    SCOPED_TRACE(std::to_string(names.size()) + " morphemes, round " + std::to_string(round));
                    std::vector<velnor::morph> ms(names.size());
                    std::vector<velnor::unit_morph> u;
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        std::memset(&ms[i], 0, sizeof ms[i]);
                        ms[i].pos = numbering->get_pos_index(names[i].c_str());
                        u.push_back({&ms[i], nullptr});
                    }
                    kept.mark_head_word(*numbering, u.data(), u.size());
                    EXPECT_EQ(flags(kept.marks(), true), heads_of(plain, names));
                }
            }
        }
    }
    // The answers hold one transducer's and one table's at a time; the unit
    // too long for the walk is not kept.
    EXPECT_EQ(answers.size(), units.size() - 1);
}

}  // namespace

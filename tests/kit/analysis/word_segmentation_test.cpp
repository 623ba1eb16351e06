// Lexicon-driven word segmentation: chunks, the segmenter FSM and its
// alignment, abbreviations, parentheses, gaps, multi-word phrases, and what
// the stage takes from the platform's pools.
#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/analysis/word_segmentation_implementation.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using velnor::term;

// Every stage in these tests uses the default word segmentation resources for English. Each test
// changes only the lexicon, FSM or configuration it needs.
struct WordSegmentation : ::testing::Test {
    stage_resources r;
    WordSegmentation() { r.word_segmentation_defaults(); }

    // The fourth argument turns multi-word phrase lookup on or off. The unique_ptr destroys the
    // stage at the end of the caller's scope, and that is when it gives back its pooled objects.
    std::unique_ptr<velnor::word_segmentation> segment(segment_builder& b, bool multiword = false) {
        return std::unique_ptr<velnor::word_segmentation>(
            new velnor::word_segmentation(r.configuration(), b.get(), nullptr, multiword, false));
    }
    // Builds a fresh English segment and stage for each call, so a lexicon put earlier in the test
    // is the one used. The dump prints each term's name, then its start and end offsets and a
    // number in parentheses, plus "#" and the term number when all fields are shown.
    std::string terms_of(const std::string& text, unsigned fields = show_offsets, bool multiword = false) {
        segment_builder b(r.platform());
        b.text(text).language("english");
        return dump_terms(segment(b, multiword)->first_term(), fields);
    }
    // Writes one English prefix item and one English suffix item into the word segmentation
    // configuration. Only stages built after this call see them.
    void morphemes(const std::string& prefixes, const std::string& suffixes) {
        config_markup file;
        file.open("prefix-morphemes").list("english").item(prefixes).close().close();
        file.open("suffix-morphemes").list("english").item(suffixes).close().close();
        r.put_config("word_seg_config", file);
    }
};

// True when every character of the term lies in the unit's own text.
bool views_segment(const term& t, const velnor::text_unit& unit) {
    // A pointer-range check. A term whose text the stage built itself lies outside the unit's
    // buffer and gives false.
    const velnor::character* first = unit.characters().characters();
    return t.name().characters() >= first &&
           t.name().characters() + t.name().length() <= first + unit.characters().length();
}

// Each case is an input and the expected dump with all fields. An input made only of blank
// characters gives an empty dump.
TEST_F(WordSegmentation, ChunksSettledByTheSimpleRules) {
    const struct {
        const char* text;
        const char* terms;
    } cases[] = {
        {"alpha bravo", "alpha(0-5,2)#0 bravo(6-11,2)#1"},
        {"42 cats", "42(0-2,0)#0 cats(3-7,2)#1"},
        {"\"yes\"", "\"(0-1,1)#0 yes(1-4,2)#1 \"(4-5,1)#2"},
        {"why? \xC2\xBFqu\xC3\xA9?", "why(0-3,2)#0 ?(3-4,1)#1 \xC2\xBF(5-6,1)#2 qu\xC3\xA9(6-9,2)#3 ?(9-10,1)#4"},
        {" \t \xE2\x80\x83 ", ""},
        // A comma between letters ends its chunk; between digits it does not.
        {"1,000 red,green", "1,000(0-5,0)#0 red,(6-10,0)#1 green(10-15,2)#2"},
        {"U.S.", "U.S(0-3,0)#0 .(3-4,1)#1"},
    };
    // The input text is printed on failure, so it shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(terms_of(c.text, show_all), c.terms) << c.text;
}

// Without an abbreviation lexicon, "Mr." splits into "Mr" and ".". Once "Mr." is listed it stays
// one term spanning 0 to 3.
TEST_F(WordSegmentation, AbbreviationsStayWhole) {
    EXPECT_EQ(terms_of("Mr. Smith"), "Mr(0-2,2) .(2-3,1) Smith(4-9,2)");
    EXPECT_EQ(terms_of("Hi!"), "Hi(0-2,2) !(2-3,1)");
    r.put_dictionary("abbrev", abbreviation_list({"Mr.", "e.g."}));
    EXPECT_EQ(terms_of("Mr. Smith"), "Mr.(0-3,4) Smith(4-9,2)");
    EXPECT_EQ(terms_of("e.g. this"), "e.g.(0-4,4) this(5-9,2)");
}

// Each case gives the dump without morphemes and the dump once "re" is a prefix and "s" a suffix.
// A joined term such as "colours" drops the parentheses from its name, but its offsets still cover
// them (0 to 9).
TEST_F(WordSegmentation, ParenthesesSplitOrJoinByMorphemes) {
    const struct {
        const char* text;
        const char* plain;
        const char* joined;
    } cases[] = {
        {"colour(s)", "colour(0-6,2) ((6-7,1) s(7-8,2) )(8-9,1)", "colours(0-9,2)"},
        {"(re)build", "((0-1,1) re(1-3,2) )(3-4,1) build(4-9,2)", "rebuild(0-9,2)"},
        // The mark after the parentheses is cut first.
        {"colour(s).", "colour(0-6,2) ((6-7,1) s(7-8,2) )(8-9,1) .(9-10,1)", "colours(0-9,2) .(9-10,1)"},
        // Unbalanced, or only at the ends: no split.
        {"colour(s", "colour(s(0-8,0)", "colour(s(0-8,0)"},
        {"(abc)", "(abc)(0-5,0)", "(abc)(0-5,0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terms_of(c.text), c.plain) << c.text;
    // From here on, every stage sees these morphemes, so the same inputs are run a second time for
    // the joined column.
    morphemes("re", "s");
    for (const auto& c : cases)
        EXPECT_EQ(terms_of(c.text), c.joined) << c.text;
}

// The text starts at offset 10, and a gap of the given length is put at the given place. In the
// first case "abc" lies at 10 to 13, the gap at 13 to 18 and "def" at 18 to 21. The word spans the
// gap, giving abcdef(10-21), and "ef" follows at 21.
TEST_F(WordSegmentation, GapsShiftOffsets) {
    const struct {
        unsigned long at, length;
        bool not_tag;
        const char* text;
        const char* terms;
    } cases[] = {
        {3, 5, false, "abcdef", "abcdef(10-21,2) ef(21-23,2)"},
        // A gap right after a word is taken into it only when not markup.
        {2, 3, true, "ab cd", "ab(10-15,2) cd(16-18,2) ef(18-20,2)"},
        {2, 3, false, "ab cd", "ab(10-12,2) cd(16-18,2) ef(18-20,2)"},
        {0, 4, false, "ab cd", "ab(14-16,2) cd(17-19,2) ef(19-21,2)"},
    };
    for (const auto& c : cases) {
        segment_builder b(r.platform());
        // "ef" is appended after the gap, so the offsets of a term after the gap show the shift
        // too.
        b.text(c.text, 10).gap(c.at, c.length, c.not_tag).text("ef").language("english");
        EXPECT_EQ(dump_terms(segment(b)->first_term(), show_offsets), c.terms) << c.text << " gap at " << c.at;
    }
}

TEST_F(WordSegmentation, TermsViewTheSegmentUnlessChanged) {
    // The FSM rewrites "don't" as "do" and "n't", and "won't" as "will" and "n't", as the expected
    // dump shows.
    r.put_fsm("segmenter", segmenter_fsm("dontwil'", {"path d o 0:{@SP} n ' t EOS:0",
                                                     "path w o:i n:l 0:l 0:{@SP} 0:n ' t EOS:0"}));
    segment_builder b(r.platform());
    // The second unit starts at offset 20. " won't" therefore puts "wo" at 21 to 23, and "will"
    // takes those offsets.
    b.text("I don't know").text(" won't", 20).language("english");
    auto stage = segment(b);
    EXPECT_EQ(dump_terms(stage->first_term(), show_offsets),
              "I(0-1,2) do(2-4,2) n't(4-7,0) know(8-12,2) will(21-23,2) n't(23-26,0)");
    const velnor::text_unit& first_unit = *b.get().first_text_unit();
    const velnor::text_unit& second_unit = *++b.get().first_text_unit();
    std::vector<bool> views;
    for (const term* t = stage->first_term(); t; t = t->next())
        views.push_back(views_segment(*t, t->start_char_offset() < 20 ? first_unit : second_unit));
    // Only "will" is false: its text differs from the "wo" in the segment, so the stage holds its
    // own copy.
    EXPECT_EQ(views, (std::vector<bool>{true, true, true, true, false, true}));
}

// Each case is one FSM path over the chunk "a.b" and the dump it yields for "a.b e". Output
// inserted past the chunk's last input character gets an empty span at the chunk's end (3 to 3).
TEST_F(WordSegmentation, FsmOutputsAlignWithinTheirChunk) {
    const struct {
        const char* path;
        const char* terms;
    } cases[] = {
        // An output longer than its chunk: the rest lies at the chunk's end.
        {"path a . b 0:{@SP} 0:c 0:d EOS:0", "a.b(0-3,0) cd(3-3,2) e(4-5,2)"},
        {"path a . b 0:{@SP} 0:c 0:. EOS:0", "a.b(0-3,0) c(3-3,2) .(3-3,1) e(4-5,2)"},
        // Leading, doubled and trailing blanks make no empty terms.
        {"path 0:{@SP} a . 0:{@SP} 0:{@SP} b 0:{@SP} EOS:0", "a(0-1,2) .(1-2,1) b(2-3,2) e(4-5,2)"},
        {"path a . b:{@SP} EOS:0", "a(0-1,2) .(1-2,1) e(4-5,2)"},
        {"path a:{@SP} .:{@SP} b:{@SP} EOS:0", "e(4-5,2)"},
    };
    for (const auto& c : cases) {
        // The FSM is replaced before terms_of builds the next stage, so each case sees only its
        // own path.
        r.put_fsm("segmenter", segmenter_fsm("ab.cde", {c.path}));
        EXPECT_EQ(terms_of("a.b e"), c.terms) << c.path;
    }
}

// The chunk is "a." repeated 1500 times, 3000 characters with no blank. It still comes out as one
// 2999-character term and the final "." at 2999 to 3000, so two terms in all.
TEST_F(WordSegmentation, LongChunksGoThroughTheFsm) {
    r.put_fsm("segmenter", segmenter_fsm("a."));
    std::string chunk;
    for (int i = 0; i < 1500; ++i)
        chunk += "a.";
    segment_builder b(r.platform());
    b.text(chunk).language("english");
    auto stage = segment(b);
    ASSERT_EQ(stage->term_number_limit(), 2u);
    EXPECT_EQ(stage->first_term()->name().length(), 2999u);
    EXPECT_EQ(describe(*stage->first_term()->next()), ".(2999-3000,1)#1");
}

TEST_F(WordSegmentation, MultiWordPhrasesBecomeOneTerm) {
    // Besides "New York City", the list holds phrases with an apostrophe and with commas, used by
    // the blank rules checked at the end of the test.
    r.put_dictionary("multiword", phrase_list({"New York City", "rock 'n' roll", "x , y", "a ,5"}));
    segment_builder b(r.platform());
    b.text("in New York City today").language("english");
    auto phrases = segment(b, true);
    // The five words take numbers 0 to 4. The phrase gets the next number, 5, while "today" keeps
    // 4. So both limits come to 6.
    EXPECT_EQ(dump_terms(phrases->first_term(), show_all),
              "in(0-2,2)#0 New York City(3-16,0)#5 today(17-22,2)#4");
    EXPECT_EQ(phrases->term_number_limit(), 6u);
    EXPECT_EQ(phrases->token_number_limit(), 6u);
    // The phrase term has no corresponding term.
    EXPECT_EQ(phrases->first_term()->next()->corresponding_term(), nullptr);
    // The same segment serves a second stage with phrases off. There the three words stay apart
    // and the limit is only 5.
    auto plain = segment(b, false);
    EXPECT_EQ(dump_terms(plain->first_term(), show_name), "in New York City today");
    EXPECT_EQ(plain->term_number_limit(), 5u);

    // Blanks before an apostrophe or a comma (unless a number follows it)
    // and after an apostrophe go.
    EXPECT_EQ(terms_of("rock 'n' roll x , y a ,5 New York", show_name, true), "rock'n'roll x, y a ,5 New York");
    // A phrase at the very end becomes the last term.
    EXPECT_EQ(terms_of("to New York City", show_number, true), "to#0 New York City#4");
}

// The stage remembers the phrase flags of each word it looked up alone:
// repeats, words of equal hash ("Nfr" and "New"), segments with more
// distinct words than it keeps, more than the lexicon keeps from one
// segment to the next, and a phrase whose first word is too long to keep
// must still find exactly the lexicon's phrases.
TEST_F(WordSegmentation, RememberedWordFlagsGiveTheLexiconsPhrases) {
    // A first word of 300 characters, in the phrase "xxx… City", is the word too long to keep.
    const std::string longest(300, 'x');
    r.put_dictionary("multiword", phrase_list({"New York City", longest + " City"}));
    std::string many, many_terms, more, more_terms;
    // 9000 and 20000 distinct words give the two sizes of segment the comment above describes.
    // Their expected dumps are built in step, with "|" after each word.
    for (int i = 0; i < 9000; ++i) {
        many += "w" + std::to_string(i) + " ";
        many_terms += "w" + std::to_string(i) + "|";
    }
    for (int i = 0; i < 20000; ++i) {
        more += "v" + std::to_string(i) + " ";
        more_terms += "v" + std::to_string(i) + "|";
    }
    const struct {
        std::string text;
        std::string terms;
    } cases[] = {
        {"New York City and New York City", "New York City|and|New York City"},
        {"Nfr York City New York City", "Nfr|York|City|New York City"},
        {"New York City Nfr York City", "New York City|Nfr|York|City"},
        {"New New York City", "New|New York City"},
        {many + "New York City w1 New York City", many_terms + "New York City|w1|New York City"},
        {"New York City " + more + "New York City", "New York City|" + more_terms + "New York City"},
        {"w1 New York City", "w1|New York City"},
        {longest + " City " + longest + " York City", longest + " City|" + longest + "|York|City"},
        {longest + " City", longest + " City"},
    };
    // Expected dumps in these cases are joined with "|" because a phrase name contains blanks.
    // "New New York City" shows the lookup starting again at the second "New" after the first one
    // fails.
    for (const auto& c : cases) {
        segment_builder b(r.platform());
        b.text(c.text).language("english");
        auto stage = segment(b, true);
        std::string names;
        for (const term* t = stage->first_term(); t; t = t->next())
            names += (names.empty() ? "" : "|") + dump_terms(t, show_name, t->next());
        // Only the first 40 characters of the text are printed on failure, because some texts run
        // to many kilobytes.
        EXPECT_EQ(names, c.terms) << c.text.substr(0, 40);
    }
}

// Words' phrase flags are kept with their phrase lexicon from one stage to
// the next: stages over other phrase lexicons in turn (another
// configuration's, another language's, one whose file was replaced since)
// find each its own lexicon's phrases.
TEST_F(WordSegmentation, KeptPhraseFlagsServeOnlyTheLexiconThatGaveThem) {
    r.put_dictionary("multiword", phrase_list({"New York City"}));
    // The spec is saved before the redirect, so each step below can switch the configuration back
    // to it.
    const velnor::lexicon_spec as_put(r.configuration().spec_of("multiword"));
    // The second phrase file, with only "York City", is written under its own name, so the two
    // English lexicons exist side by side.
    r.configuration().redirect("multiword", velnor::lexicon_spec(velnor::file_spec("test", "other-phrases-cd")));
    r.put_dictionary("multiword", phrase_list({"York City"}));
    const velnor::lexicon_spec other(r.configuration().spec_of("multiword"));
    r.configuration().redirect("multiword", as_put);
    r.word_segmentation_defaults("french");
    // A French phrase lexicon with only "New York" gives a third lexicon.
    r.put_dictionary("multiword", phrase_list({"New York"}), "french");
    auto names = [&](const char* language) {
        segment_builder b(r.platform());
        b.text("in New York City").language(language);
        auto stage = segment(b, true);
        std::string out;
        for (const term* t = stage->first_term(); t; t = t->next())
            out += (out.empty() ? "" : "|") + dump_terms(t, show_name, t->next());
        return out;
    };
    const struct {
        const char* language;
        const velnor::lexicon_spec* spec;
        const char* expected;
    } steps[] = {{"english", &as_put, "in|New York City"}, {"english", &other, "in|New|York City"},
                 {"french", &as_put, "in|New York|City"},  {"english", &as_put, "in|New York City"},
                 {"french", &as_put, "in|New York|City"},  {"english", &other, "in|New|York City"}};
    // The same six steps run twice. The second pass meets the flags kept from the first, and must
    // still give each lexicon's own phrases.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.language) + (step.spec == &other ? " other" : "") + " pass " +
                         std::to_string(pass));
            // Each step redirects the configuration before names() builds a new stage.
            r.configuration().redirect("multiword", *step.spec);
            EXPECT_EQ(names(step.language), step.expected);
        }
    }
    r.configuration().redirect("multiword", as_put);
    // The original file is replaced with one holding only "in New". English stages now find that
    // phrase and not "New York City", while the French lexicon still gives "New York".
    r.put_dictionary("multiword", phrase_list({"in New"}));
    EXPECT_EQ(names("english"), "in New|York|City");
    EXPECT_EQ(names("french"), "in|New York|City");
    EXPECT_EQ(names("english"), "in New|York|City");
}

// The segmenter's character tests take shortcuts for ASCII; every code
// point (and the tag brackets beyond them) must get the answer of the
// character tables.
TEST(SegmenterCharacters, ShortcutsAgreeWithTheCharacterTables) {
    using uu = velnor::unicode_utilities;
    // Every Unicode code point is tested, plus the two largest 32-bit values.
    std::vector<std::uint32_t> codes;
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c)
        codes.push_back(c);
    codes.push_back(0xFFFFFFFEu);
    codes.push_back(0xFFFFFFFFu);
    // Mismatches are counted rather than checked one by one, so more than a million code points
    // end in two expectations.
    unsigned long atmospheric_wrong = 0, word_wrong = 0;
    for (std::uint32_t c : codes) {
        // A code below the table size counts as atmospheric if it falls in one of the listed
        // ranges. Any code that the character tables call white space counts as well.
        const bool atmospheric =
            (c < velnor::segmenter::atmospheric_table_size &&
             (c <= 0x20 || (c >= 0x80 && c <= 0xA0) || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2009 && c <= 0x200B))) ||
            uu::is_white_space(c);
        const bool word = uu::is_alphabetic(c) || uu::is_combining_diacritic(c);
        atmospheric_wrong += velnor::segmenter::atmospheric_char(velnor::character(c)) != atmospheric;
        word_wrong += velnor::segmenter::word_char(velnor::character(c)) != word;
    }
    EXPECT_EQ(atmospheric_wrong, 0u);
    EXPECT_EQ(word_wrong, 0u);
}

TEST_F(WordSegmentation, PhraseResultsShorterThanATagAreSkipped) {
    lexicon_test::dictionary_markup phrases = phrase_list({"New York City"});
    // An extra pair gives "New" the one-character analysis "x". The phrase must still be found
    // whole.
    phrases.list("explicit-pair-list").item("New", "analysis", "x");
    r.put_dictionary("multiword", phrases);
    EXPECT_EQ(terms_of("in New York City today", show_name, true), "in New York City today");
}

// A segment with a language but no text gives a stage with no terms and limits of zero. It still
// reports the segment's platform.
TEST_F(WordSegmentation, SegmentsWithoutText) {
    segment_builder b(r.platform());
    b.language("english");
    auto empty = segment(b);
    EXPECT_EQ(empty->first_term(), nullptr);
    EXPECT_EQ(empty->end_term(), nullptr);
    EXPECT_EQ(empty->term_number_limit(), 0u);
    EXPECT_EQ(empty->token_number_limit(), 0u);
    EXPECT_EQ(&empty->get_platform(), &r.platform());
}

// ---------------------------------------------------------------------------
// The factory and what the stage holds.

struct WordSegmentationFactory : WordSegmentation {
    // Stays at number 0 with an empty message when the factory does not throw.
    struct failure {
        int number = 0;
        std::string message;
    };
    // The stage is made and deleted at once. Any failure is caught through the base class, and its
    // error number and text are kept.
    failure failure_of(segment_builder& b, bool zelt = false, const char* directory = nullptr) {
        failure f;
        try {
            velnor::delete_word_segmentation(
                velnor::make_word_segmentation(r.configuration(), b.get(), directory, false, zelt));
        } catch (const velnor::failure& e) {
            f.number = e.error_number();
            f.message = e.what();
        }
        return f;
    }
};

TEST_F(WordSegmentationFactory, SegmentWithoutLanguage) {
    const std::string message =
        "the word_segmentation operation requires the segment to contain at least one language setting.  "
        "Use the automatic language identifier if it is available, or use the set_language method defined in "
        "generator_interface.";
    // The same refusal is checked with both values of the last factory flag.
    for (bool zelt : {false, true}) {
        segment_builder b(r.platform());
        b.text("words");
        const failure f = failure_of(b, zelt);
        EXPECT_EQ(f.number, velnor::ASSERTION_ERROR);
        EXPECT_EQ(f.message, message);
    }
    // Deleting a null stage must be accepted without failing.
    velnor::delete_word_segmentation(nullptr);
}

TEST_F(WordSegmentationFactory, MorphologicalLanguagesNeedTheCjkAnalyser) {
    // With no CJK maker installed, each of these languages is refused with its name in the
    // message.
    for (const char* language : {"thai", "japanese", "simplified-chinese", "traditional-chinese"}) {
        segment_builder b(r.platform());
        b.text("words").language(language);
        const failure f = failure_of(b);
        EXPECT_EQ(f.number, velnor::LANGUAGE_NOT_SUPPORTED_ERROR);
        EXPECT_EQ(f.message, std::string("The morphological analyser for the language ") + language +
                                 " is not installed (word segmentation)");
    }
}

TEST_F(WordSegmentationFactory, OnlyTheFirstLanguageDecides) {
    segment_builder b(r.platform());
    // English covers the first word and Japanese the second. The Japanese setting causes no
    // refusal, and both words are segmented.
    b.text("plain words").language("english", 0, 5).language("japanese", 6, 11);
    auto stage = segment(b);
    EXPECT_EQ(dump_terms(stage->first_term(), show_name), "plain words");
}

TEST_F(WordSegmentationFactory, CompositeSegmenterSpecIsRefused) {
    const velnor::file_spec other("test", "other");
    // A priority union of two specs is a composite segmenter spec, which the factory must refuse
    // with the message below.
    r.configuration().redirect(
        "segmenter", velnor::lexicon_spec(velnor::lexicon_spec::priority_union,
                                          r.configuration().spec_of("abbrev"), other));
    segment_builder b(r.platform());
    b.text("words").language("english");
    const failure f = failure_of(b);
    EXPECT_EQ(f.number, velnor::ASSERTION_ERROR);
    EXPECT_EQ(f.message,
              "the resource_spec_interface::segmenter() method must return a simple spec for an FSM, that is, it "
              "must return a lexicon spec containing only a simple resource spec.  No combinations, or use of "
              "client dictionaries is allowed for the segmenter FSM.  Check your "
              "resource_spec_interface::segmenter() method to make sure it is returning a simple spec.");
}

TEST_F(WordSegmentationFactory, PooledObjectsGoBackAfterFailureAndDestruction) {
    // Every file of the directory "elsewhere" but the multi-word lexicon.
    r.word_segmentation_defaults("english", "elsewhere");
    r.remove("multiword", "english", "elsewhere");
    velnor::platform_implementation& p = r.implementation();
    test_configuration& c = r.configuration();
    const velnor::resource_spec_interface& fsm_spec = c.spec_of("segmenter");

    // One free object of each kind in the pools: a stage takes these, and
    // the next get finds the same ones only if they were given back.
    struct pooled {
        velnor::fsm_lexicon* fsm;
        velnor::lexicon* abbreviations;
    };
    // Gets and releases one segmenter and one abbreviation lexicon for a directory. This leaves
    // one free object of each in that directory's pools and returns their addresses.
    auto take = [&](const char* directory) {
        pooled objects{&p.get_fsm_lexicon(fsm_spec, "english", directory),
                       &p.get_lexicon(c.abbrev(), "english", directory, false)};
        p.release_fsm_lexicon(*objects.fsm, fsm_spec, "english", directory);
        p.release_lexicon(*objects.abbreviations);
        return objects;
    };
    const pooled here = take(nullptr), elsewhere = take("elsewhere");
    velnor::lexicon* phrases = &p.get_lexicon(c.multiword(), "english", nullptr, false);
    p.release_lexicon(*phrases);

    segment_builder b(r.platform());
    b.text("words").language("english");
    // Builds a stage and destroys it at once, so the gets that follow show what it gave back.
    segment(b).reset();
    const pooled after_stage = take(nullptr);
    EXPECT_EQ(after_stage.fsm, here.fsm);
    EXPECT_EQ(after_stage.abbreviations, here.abbreviations);
    EXPECT_EQ(&p.get_lexicon(c.multiword(), "english", nullptr, false), phrases);
    p.release_lexicon(*phrases);

    // In "elsewhere" the phrase lexicon is missing, so the factory fails with file_not_found and
    // names that resource.
    const failure f = failure_of(b, false, "elsewhere");
    EXPECT_EQ(f.number, velnor::FILE_NOT_FOUND_ERROR);
    EXPECT_EQ(f.message, "no resource " + r.name_of("multiword", "english", "elsewhere"));
    // The segmenter and abbreviation lexicon taken from "elsewhere" before the failure are found
    // again in their pools.
    const pooled after_failure = take("elsewhere");
    EXPECT_EQ(after_failure.fsm, elsewhere.fsm);
    EXPECT_EQ(after_failure.abbreviations, elsewhere.abbreviations);
    EXPECT_EQ(r.accessor().gets(), r.accessor().handed_back());
}

// A stage that records how the factory called the CJK maker.
struct recorded_call {
    std::string language;
    const char* directory = nullptr;
    bool flags[3] = {true, true, true};
};
// Shared by the maker and the test, since the maker's signature has no way to pass results back.
recorded_call last_call;

// A do-nothing stage with no terms and limits of 1. Its type alone shows that the factory returned
// what the installed maker built.
class fake_cjk_segmentation : public velnor::term_segmentation_interface {
public:
    explicit fake_cjk_segmentation(velnor::platform_interface& p) : s_platform(p) {}
    const term* first_term() const override { return nullptr; }
    term* first_term() override { return nullptr; }
    const term* end_term() const override { return nullptr; }
    term* end_term() override { return nullptr; }
    unsigned int token_number_limit() const override { return 1; }
    unsigned int term_number_limit() const override { return 1; }
    velnor::platform_interface& get_platform() const override { return s_platform; }

private:
    velnor::platform_interface& s_platform;
};

// Records its language, directory and three flags in last_call, then returns a new fake stage on
// the segment's platform.
velnor::term_segmentation_interface* fake_maker(const velnor::resource_configuration_interface&,
                                                const velnor::segment_interface& segment, const char* language,
                                                const char* directory, bool tagging, bool stemming,
                                                bool basic_only) {
    last_call.language = language;
    last_call.directory = directory;
    last_call.flags[0] = tagging;
    last_call.flags[1] = stemming;
    last_call.flags[2] = basic_only;
    return new fake_cjk_segmentation(segment.get_platform());
}

TEST_F(WordSegmentationFactory, InstalledCjkMakerBuildsTheStage) {
    // The table is zeroed first, so only the word segmentation entry is set.
    velnor::cjk_stage_makers table = {};
    table.cha_wseg_implementation = fake_maker;
    velnor::install_cjk_stage_makers(&table);
    segment_builder b(r.platform());
    b.text("words").language("thai");
    const char* directory = "sub";
    velnor::term_segmentation_interface* stage =
        velnor::make_word_segmentation(r.configuration(), b.get(), directory, true, false);
    // The table is uninstalled right after the call, so later tests and the refusal check below
    // see no maker.
    velnor::install_cjk_stage_makers(nullptr);
    EXPECT_NE(dynamic_cast<fake_cjk_segmentation*>(stage), nullptr);
    EXPECT_EQ(last_call.language, "thai");
    // Both are const char*, so this compares pointers: the caller's directory string is passed
    // through as is.
    EXPECT_EQ(last_call.directory, directory);
    // All three flags reach the maker false, although the factory was given true as its fourth
    // argument.
    EXPECT_FALSE(last_call.flags[0] || last_call.flags[1] || last_call.flags[2]);
    velnor::delete_word_segmentation(stage);

    // An entry left empty fails like an empty table.
    table.cha_wseg_implementation = nullptr;
    velnor::install_cjk_stage_makers(&table);
    const failure f = failure_of(b);
    velnor::install_cjk_stage_makers(nullptr);
    EXPECT_EQ(f.message, "The morphological analyser for the language thai is not installed (word segmentation)");
}

}  // namespace

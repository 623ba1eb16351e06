// Acceptor lookup: tags in arc order, filler counts, flag diacritics, dense
// tables, the choice-point stack and tracing.
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lexicon_test::as_text;
using lexicon_test::fsm_image;
using lexicon_test::load_index;
using lexicon_test::lookup;
using lexicon_test::show;
using lexicon_test::word_chars;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

// fsm_lookup inserts each tag it finds before the given position and returns an iterator to the
// first one inserted. On a miss it inserts nothing and returns the position itself.
TEST(FsmLookup, ResultsGoBeforeThePositionInArcOrder) {
    auto index = load_index(write_fsm_image(R"(
        special *TAGSEP* EOS
        alphabet ab
        tag Noun Verb
        word ab -> Verb Noun
    )"));
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    auto before = word_chars("before"), after = word_chars("after");
    results.push_back(as_text(before));
    results.push_back(as_text(after));
    // With the position on "after", results land between the two markers, so a result inserted in
    // the wrong place shows up.
    auto position = results.begin();
    ++position;  // at "after"
    std::vector<velnor::stack_record> stack(100);
    unsigned char codes[64];

    auto miss = word_chars("ba");
    // The final true appends the tag separator that fsm_lookup asserts on (see
    // CodeStringWithoutTagsep). "ba" converts to codes, but no path accepts it.
    ASSERT_GT(index->string_to_codes(as_text(miss), codes, sizeof codes, true, true), 0u);
    auto r = index->fsm_lookup(codes, index->start_state(12), stack.data(), 100, arena, position);
    // A miss must leave only the two markers and hand back the same position.
    EXPECT_TRUE(r == position);
    EXPECT_EQ(results.size(), 2u);

    auto hit = word_chars("ab");
    index->string_to_codes(as_text(hit), codes, sizeof codes, true, true);
    r = index->fsm_lookup(codes, index->start_state(12), stack.data(), 100, arena, position);
    strings got;
    for (auto it = results.begin(); it != results.end(); ++it)
        got.push_back(show(*it));
    EXPECT_EQ(got, (strings{"before", "<Noun>", "<Verb>", "after"}));  // Noun's code is lower
    // r points at the first inserted result, not at "after".
    EXPECT_EQ(show(*r), "<Noun>");
}

TEST(FsmLookup, AlphabetsAndTagSetsBeyondTheCodeBytes) {
    // 62 characters and 60 tags: the numbering goes on with one and two
    // fillers once the code bytes 48..252 are used up.
    std::string tags;
    for (int i = 0; i < 60; ++i)
        tags += " T" + std::to_string(i);
    auto image = write_fsm_image(R"(
        special *TAGSEP* EOS
        alphabet abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
        tag)" + tags + R"(
        word a -> T0
        word Z9 -> T59 T1
        word 9aZ -> T30
    )");
    // "a" is early enough to need no filler, "9" late in the alphabet needs one, and the last tag
    // needs two, so lookups must read past fillers to tell symbols apart.
    EXPECT_EQ(image.symbol("a").fillers, 0);
    EXPECT_EQ(image.symbol("9").fillers, 1);
    EXPECT_EQ(image.symbol("T59").fillers, 2);
    auto index = load_index(image);
    EXPECT_EQ(lookup(*index, "a"), (strings{"<T0>"}));
    // The tags come out in arc order, T1 first although the word lists it second.
    EXPECT_EQ(lookup(*index, "Z9"), (strings{"<T1>", "<T59>"}));
    EXPECT_EQ(lookup(*index, "9aZ"), (strings{"<T30>"}));
    // A prefix of a listed word has no results of its own.
    EXPECT_EQ(lookup(*index, "9a"), strings{});
}

TEST(FsmLookup, FillerCountsOfTagChains) {
    // N1 = 0x84 with two fillers; N0 shares its code byte with none.
    auto index = load_index(write_fsm_image(R"(
        special *TAGSEP*
        alphabet ab
        tag N0=0x84 N2=0x84/2 V=0x88/1
        word a -> N2
        word b -> N0 N2 V
    )"));
    // N2 is told from N0, which has the same code byte, only by its two fillers.
    EXPECT_EQ(lookup(*index, "a"), (strings{"<N2>"}));
    // A chain of three tags with zero, two and one fillers must come back whole and in order.
    EXPECT_EQ(lookup(*index, "b"), (strings{"<N0>", "<N2>", "<V>"}));
}

TEST(FsmLookup, FlagDiacritics) {
    // Feature 3 is set to 2 on entry; a later 1 fails, a later 0 clears it.
    const std::string words = R"(
        special *TAGSEP*
        alphabet abcdefghkqxz
        tag A B
        word {U.3.2}ab{U.3.1}c -> A
        word {U.3.2}ab{U.3.0}d -> A
        word {U.3.2}ab{U.3.0}{U.3.1}e -> A
        word {U.3.2}ab{U.3.2}f -> B
        word z{U.2.1}q -> A
        word z{U.2.2}q -> B
        word {@36}k -> A
        word k -> B
    )";
    auto index = load_index(write_fsm_image(words));
    EXPECT_EQ(lookup(*index, "abc"), strings{});
    EXPECT_EQ(lookup(*index, "abd"), (strings{"<A>"}));
    // Clearing the feature with 0 lets the later 1 succeed, unlike "abc".
    EXPECT_EQ(lookup(*index, "abe"), (strings{"<A>"}));
    EXPECT_EQ(lookup(*index, "abf"), (strings{"<B>"}));
    EXPECT_EQ(lookup(*index, "zq"), (strings{"<A>", "<B>"}));  // both operand alternatives
    EXPECT_EQ(lookup(*index, "k"), (strings{"<A>", "<B>"}));   // the diacritic arc, then its sibling

    // The register starts from the start state's value: feature 1 = 3.
    auto preset = load_index(write_fsm_image(R"(
        special *TAGSEP*
        alphabet gh
        tag A
        set FLAGS 12
        word {U.1.3}g -> A
        word {U.1.2}h -> A
    )"));
    // "g" passes its test against the preset value and "h" fails it, so the register does not
    // start empty.
    EXPECT_EQ(lookup(*preset, "g"), (strings{"<A>"}));
    EXPECT_EQ(lookup(*preset, "h"), strings{});
}

// Every combination of keep option, dense-index form and layout must give the same answers,
// including codes below, between and beyond the table's entries.
TEST(FsmLookup, DenseTables) {
    const std::string words = R"(
        special *TAGSEP*
        alphabet abcdefg
        tag N V X
        dense 2 KEEP
        word b -> N
        word d -> V X
        word e -> N
        word f -> X
    )";
    const char* forms[] = {"", "dense-index range", "dense-index offsets", "dense-index range+offsets"};
    for (const char* keep : {"", "keep 1"}) {
        for (const char* form : forms) {
            for (const char* layout : {"layout narrow", "layout wide\njumps two"}) {
                std::string d = words;
                // The KEEP placeholder becomes the keep option or is removed.
                d.replace(d.find("KEEP"), 4, keep);
                SCOPED_TRACE(std::string(keep) + " / " + form + " / " + layout);
                auto index = load_index(write_fsm_image(d + form + "\n" + layout + "\n"));
                EXPECT_EQ(lookup(*index, "a"), strings{});  // below the first code
                EXPECT_EQ(lookup(*index, "b"), (strings{"<N>"}));
                EXPECT_EQ(lookup(*index, "c"), strings{});  // a hole
                EXPECT_EQ(lookup(*index, "d"), (strings{"<V>", "<X>"}));
                EXPECT_EQ(lookup(*index, "e"), (strings{"<N>"}));
                EXPECT_EQ(lookup(*index, "f"), (strings{"<X>"}));
                EXPECT_EQ(lookup(*index, "g"), strings{});  // beyond the table
            }
        }
    }
    // Beyond the range byte: the entry after the table is never reached.
    fsm_image img = write_fsm_image(words.substr(0, words.find("KEEP")) + "\nword b -> N\nword d -> N\n" +
                                    "dense-index range\n");
    auto index = load_index(img);
    // "f" lies past this smaller table's range, so the lookup must stop at the range byte rather
    // than read on into the next entry.
    EXPECT_EQ(lookup(*index, "f"), strings{});
}

// Word i has i diacritics before "b", and the last word has n before "a". Looking up "a" passes n
// diacritic arcs, and at each one the sibling arc of a shorter word is left to try, so the search
// holds one choice point per diacritic.
std::string chain_of_diacritics(int n) {
    std::string d = "special *TAGSEP*\nalphabet ab\ntag N\n";
    std::string prefix;
    for (int i = 0; i < n; ++i) {
        d += "word " + prefix + "b -> N\n";
        prefix += "{@36}";
    }
    return d + "word " + prefix + "a -> N\n";
}

// Ninety-nine choice points fit 100 records; one more overflows with error number 1. A stack of
// 101 records fits again, and a stack of 0 overflows even the shorter chain.
TEST(FsmLookup, NinetyNineChoicePointsFitAHundredRecords) {
    auto fits = load_index(write_fsm_image(chain_of_diacritics(99)));
    EXPECT_EQ(lookup(*fits, "a"), (strings{"<N>"}));
    auto too_many = load_index(write_fsm_image(chain_of_diacritics(100)));
    try {
        lookup(*too_many, "a");
        FAIL();
    } catch (const velnor::stack_overflow& e) {
        EXPECT_STREQ(e.what(), "stack overflow");
        EXPECT_EQ(e.error_number(), 1);
    }
    EXPECT_EQ(lookup(*too_many, "a", 101), (strings{"<N>"}));
    EXPECT_THROW(lookup(*fits, "a", 0), velnor::stack_overflow);
}

// With the last flag false, string_to_codes leaves off the tag separator. fsm_lookup asserts on
// this instead of reading on.
TEST(FsmLookup, CodeStringWithoutTagsep) {
    auto index = load_index(write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n"));
    auto w = word_chars("ab");
    unsigned char codes[64];
    index->string_to_codes(as_text(w), codes, sizeof codes, true, false);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    std::vector<velnor::stack_record> stack(100);
    try {
        index->fsm_lookup(codes, index->start_state(12), stack.data(), 100, arena, results.end());
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "input string not terminated with tagsep: assertion failed (bchar != 0) in fsmalg");
    }
}

TEST(FsmLookup, DamagedMachinesAreReportedNotFollowed) {
    // A jump that loops back to the diacritic arc before it.
    fsm_image img = write_fsm_image("special *TAGSEP*\nalphabet ab\ntag N\nword {@36}a -> N\n");
    // img.at gives the offset of the machine within the image bytes.
    std::size_t fsm = img.at("fsm");
    // FSM: sink, entry, {@36} a *TAGSEP* N 0 -> make "a" an absolute jump to 2.
    ASSERT_EQ(img.bytes[fsm + 2], 36);
    // These three bytes after the diacritic at fsm + 2 are overwritten so the arc for "a" jumps
    // back to that diacritic. Following it would cycle, so the lookup must throw resource_mangled
    // instead.
    img.bytes[fsm + 3] = 24;
    img.bytes[fsm + 4] = 0;
    img.bytes[fsm + 5] = 2;
    auto index = load_index(img);
    try {
        lookup(*index, "a");
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.resource_name(), "test.fsm");
        // The resource name must follow the message's fixed prefix directly.
        EXPECT_EQ(std::string(e.what()).find("test.fsm"), std::string("Damaged finite-state index \"").size());
    }
}

// Each tracing call writes to stderr, so all of their output is captured and compared as one
// string: dcs prints code strings, display_path prints a path, report_backtrack_pc names a
// backtrack target, and dfc prints a flag instruction.
TEST(FsmTracing, PrintsCodesPathsAndBacktracks) {
    fsm_image img = write_fsm_image("special *TAGSEP*\nalphabet ab\ntag N\nword ab -> N\n");
    auto index = load_index(img);
    const auto& start = index->start_state(12);
    unsigned char codes[] = {img.code("a"), img.code("b"), img.code("*TAGSEP*"), 0};

    testing::internal::CaptureStderr();
    index->dcs(codes, 4, start);
    // With a count of 1 only the first code is printed, followed by an ellipsis.
    index->dcs(codes, 1, start);
    index->display_path(2, start);
    velnor::fsmindex::report_backtrack_pc(velnor::operand_pc);
    // 9 is not a program counter the tracing knows, so it is reported as a bad PC on return.
    velnor::fsmindex::report_backtrack_pc(static_cast<velnor::program_counter_type>(9));
    // dfc returns true for the start state's own instruction and false for the composed flag byte.
    // Neither call ends its output with a newline.
    EXPECT_TRUE(index->dfc(start.instr(), false, start));
    EXPECT_FALSE(index->dfc(0x20 + 16 * 3 + 4 * 2 + 3, true, start));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "a b TAGSEP BUFTERM\n"
              "a ...\n"
              " (2) a b TAGSEP (60)$ FAILPTR\n"
              "\tto operand\n"
              "\tto backtrack: bad PC on return\n"
              "INSTR"
              "U.3.2*$");
}

}  // namespace

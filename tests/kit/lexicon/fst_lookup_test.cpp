// Transducer lookups, forward and inverse: order of results, epsilons on
// either side, output tables with exceptions and placeholders, flags, the
// output buffer and the choice-point stack.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/file_failure.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lexicon_test::fsm_image;
using lexicon_test::load_index;
using lexicon_test::message_of;
using lexicon_test::transduce;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

// Diacritic codes: INSTR 32, NID 36, EPS 40; symbols from 52 up.
const std::string header = R"(
    set NID 36
    set EPS 40
    set LIMIT 44
    set ESC 44
    set TABLE 48
    special EOS *TAGSEP*
    alphabet abcdqtxyz
    tag Noun Verb
)";

TEST(FstLookup, ForwardOrderIdentityThenSecondSideListOrder) {
    auto index = load_index(write_fsm_image(header + R"(
        path a b:d EOS:0
        path a b:c EOS:0
        path a b EOS:0
        path c a t 0:*TAGSEP* EOS:Noun
        path c a t 0:*TAGSEP* EOS:Verb
    )"));
    EXPECT_EQ(transduce(*index, "ab"), (strings{"ab", "ac", "ad"}));
    EXPECT_EQ(transduce(*index, "ab", false, true), (strings{"ab"}));
    EXPECT_EQ(transduce(*index, "cat"), (strings{"cat<Noun>", "cat<Verb>"}));
    EXPECT_EQ(transduce(*index, "cat", false, true), (strings{"cat<Noun>"}));
    EXPECT_EQ(transduce(*index, "ca"), strings{});
    EXPECT_EQ(transduce(*index, "abc"), strings{});
}

TEST(FstLookup, EpsilonsOnEitherSide) {
    auto index = load_index(write_fsm_image(header + R"(
        path a:0 b EOS:0
        path 0:x q EOS:0
        path q:y EOS:0
        path EOS:0
        path t:x EOS:0
        path t:0 EOS:0
    )"));
    EXPECT_EQ(transduce(*index, "ab"), (strings{"b"}));           // a:0 adds no byte
    EXPECT_EQ(transduce(*index, "t"), (strings{"", "x"}));        // second-side list order
    EXPECT_EQ(transduce(*index, "q"), (strings{"xq", "y"}));      // epsilon arc first
    EXPECT_EQ(transduce(*index, ""), (strings{""}));              // empty word accepted
    EXPECT_EQ(transduce(*index, "b"), strings{});
}

TEST(FstLookup, FlagDiacriticsOnTheFirstSide) {
    auto index = load_index(write_fsm_image(header + R"(
        path {U.1.2} a {U.1.1} b EOS:0
        path {U.1.2} a {U.1.0} c EOS:0
        path {U.1.2} a {U.1.2} d EOS:0
    )"));
    EXPECT_EQ(transduce(*index, "ab"), strings{});
    EXPECT_EQ(transduce(*index, "ac"), (strings{"ac"}));
    EXPECT_EQ(transduce(*index, "ad"), (strings{"ad"}));
    EXPECT_EQ(transduce(*index, "ac", true), (strings{"ac"}));
    EXPECT_EQ(transduce(*index, "ab", true), strings{});
}

// Dense tables in both directions: the second-side list x y z behind q's NID
// is an output table for forward lookups, and the root's first-side list a b
// c d q a table walked entry by entry by inverse lookups.
TEST(FstLookup, DenseTablesEveryWayTheyAreIndexed) {
    const std::string paths = R"(
        path q:x EOS:0
        path q:z EOS:0
        path q:y EOS:0
        path a:t EOS:0
        path b EOS:0
        path d:t EOS:0
    )";
    for (const char* mode : {"plain", "range", "offsets", "range+offsets"})
        for (const char* keep : {"", "keep 1", "keep 2"}) {
            SCOPED_TRACE(std::string(mode) + " " + keep);
            auto index = load_index(
                write_fsm_image(header + "dense 3 " + keep + "\ndense-index " + mode + "\n" + paths));
            EXPECT_EQ(transduce(*index, "q"), (strings{"x", "y", "z"}));
            EXPECT_EQ(transduce(*index, "b"), (strings{"b"}));
            EXPECT_EQ(transduce(*index, "d"), (strings{"t"}));
            EXPECT_EQ(transduce(*index, "t", true), (strings{"a", "d"}));
            EXPECT_EQ(transduce(*index, "z", true), (strings{"q"}));
            EXPECT_EQ(transduce(*index, "b", true), (strings{"b"}));
        }
}

TEST(FstLookup, PlaceholdersOfAnOutputTableAreSkipped) {
    // x and z only: the slot of y is a placeholder.
    auto index = load_index(write_fsm_image(header + R"(
        dense 2
        path q:x EOS:0
        path q:z EOS:0
    )"));
    EXPECT_EQ(transduce(*index, "q"), (strings{"x", "z"}));
}

TEST(FstLookup, ExceptionAlternativeReplacesTheTableEntry) {
    fsm_image image = write_fsm_image(header + R"(
        dense 3 keep 1
        path q:x EOS:0
        path q:y EOS:0
        path q:z EOS:0
    )");
    // The table entry for z is its label followed by an absolute jump; the
    // exception arc z that follows the table has its destination inline.
    // Sending the entry to the empty sink shows which of the two is used.
    std::uint8_t z = image.code("z");
    std::size_t fsm = image.at("fsm"), found = 0;
    int hits = 0;
    for (std::size_t i = fsm; i + 3 < image.bytes.size(); ++i)
        if ((image.bytes[i] & 0xFC) == z && image.bytes[i + 1] >= 24 && image.bytes[i + 1] < 32) {
            found = i + 1;
            ++hits;
        }
    ASSERT_EQ(hits, 1);
    image.put8(found, 24);
    image.put16(found + 1, 0);
    auto index = load_index(image);
    EXPECT_EQ(transduce(*index, "q"), (strings{"x", "y", "z"}));
}

TEST(FstLookup, InverseReadsTheSecondSide) {
    auto index = load_index(write_fsm_image(header + R"(
        path a b:c EOS:0
        path x:0 x EOS:0
        path x EOS:0
        path 0:z d EOS:0
        path c a t 0:*TAGSEP* EOS:Noun
    )"));
    EXPECT_EQ(transduce(*index, "ac", true), (strings{"ab"}));
    EXPECT_EQ(transduce(*index, "ab", true), strings{});
    EXPECT_EQ(transduce(*index, "x", true), (strings{"xx", "x"}));  // x:0 before x:x
    EXPECT_EQ(transduce(*index, "x", true, true), (strings{"xx"}));
    EXPECT_EQ(transduce(*index, "zd", true), (strings{"d"}));       // 0:z reads z
    EXPECT_EQ(transduce(*index, "cat<Noun>", true), (strings{"cat"}));
    EXPECT_EQ(transduce(*index, "cat"), (strings{"cat<Noun>"}));
}

TEST(FstLookup, ResultWithAnUnknownTagCode) {
    // The machine leads to a tag code the index does not name: the file's
    // failure, with the coding's text.
    auto index = load_index(write_fsm_image(header + R"(
        path a 0:*TAGSEP* EOS:{@200}
    )"));
    try {
        transduce(*index, "a");
        ADD_FAILURE() << "no failure";
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.what(), "Unknown index code (51200)");
        EXPECT_STREQ(e.resource_name(), "test.fsm");
    }
}

TEST(FstLookup, OutputBufferOfLengthLHoldsLMinusOneBytes) {
    // Forward lookups append each input symbol before they know whether it
    // is taken back (EOS:0), so "ab" needs three bytes at its peak.
    auto index = load_index(write_fsm_image(header + R"(
        path a b EOS:0
        path 0:x 0:y q EOS:0
    )"));
    EXPECT_EQ(transduce(*index, "ab", false, false, 4), (strings{"ab"}));
    EXPECT_EQ(message_of([&] { transduce(*index, "ab", false, false, 3); }), "buffer overflow");
    EXPECT_EQ(transduce(*index, "xyq", true, false, 3), (strings{"q"}));  // q, EOS
    EXPECT_EQ(message_of([&] { transduce(*index, "xyq", true, false, 2); }), "buffer overflow");
    EXPECT_EQ(message_of([&] { transduce(*index, "ab", true, false, 2); }), "buffer overflow");
    EXPECT_EQ(message_of([&] { transduce(*index, "ab", false, false, 0); }), "buffer overflow");
    EXPECT_THROW(transduce(*index, "ab", false, false, 3), velnor::buffer_overflow);
}

TEST(FstLookup, StackOfNRecordsHoldsNMinusOneChoicePoints) {
    // One choice point at a time: NID with an identity sibling, then the
    // second-side list c d.
    auto index = load_index(write_fsm_image(header + R"(
        path a b:d EOS:0
        path a b:c EOS:0
        path a b EOS:0
    )"));
    EXPECT_EQ(transduce(*index, "ab", false, false, 1024, 2), (strings{"ab", "ac", "ad"}));
    EXPECT_EQ(message_of([&] { transduce(*index, "ab", false, false, 1024, 1); }), "stack overflow");
    EXPECT_EQ(transduce(*index, "ab", true, false, 1024, 2), (strings{"ab"}));
    EXPECT_EQ(message_of([&] { transduce(*index, "ab", true, false, 1024, 1); }), "stack overflow");
}

TEST(FstLookup, SharedTailsAndJumpsOfEveryKind) {
    const std::string paths = R"(
        path a b:c EOS:0
        path b b:c EOS:0
        path c a t 0:*TAGSEP* EOS:Noun
        path b a t 0:*TAGSEP* EOS:Noun
    )";
    for (const char* jumps : {"one", "two", "absolute"}) {
        SCOPED_TRACE(jumps);
        auto index = load_index(write_fsm_image(header + "jumps " + jumps + "\nstart-via-jump\n" + paths));
        EXPECT_EQ(transduce(*index, "bb"), (strings{"bc"}));
        EXPECT_EQ(transduce(*index, "bat"), (strings{"bat<Noun>"}));
        EXPECT_EQ(transduce(*index, "ac", true), (strings{"ab"}));
        EXPECT_EQ(transduce(*index, "cat<Noun>", true), (strings{"cat"}));
    }
}

TEST(FstLookup, SymbolsWithFillersInEitherLayout) {
    // e-acute is code 0x58 with two fillers; its bytes pair with b and two
    // empty bytes.
    for (const char* order : {"code-first", "fillers-first"}) {
        SCOPED_TRACE(order);
        auto index = load_index(write_fsm_image(header + "order " + order + R"(
            char é=0x58/2
            path a é:b EOS:0
            path é EOS:0
        )"));
        EXPECT_EQ(transduce(*index, "aé"), (strings{"ab"}));
        EXPECT_EQ(transduce(*index, "é"), (strings{"é"}));
        EXPECT_EQ(transduce(*index, "ab", true), (strings{"aé"}));
        EXPECT_EQ(transduce(*index, "é", true), (strings{"é"}));
    }
}

TEST(FstLookup, DamagedBlocksAreReportedNotOverrun) {
    fsm_image image = write_fsm_image(header + R"(
        path a b:c EOS:0
    )");
    // Looks the word up both ways in a damaged image: each answer is the
    // intact one or nothing, or the file failure naming the file comes.
    unsigned long refused = 0;
    auto try_image = [&](const fsm_image& damaged) {
        std::unique_ptr<velnor::fsmindex> index;
        if (!lexicon_test::answers_or_file_failure([&] { index = load_index(damaged); })) {
            refused += 2;
            return;
        }
        for (bool inverse : {false, true}) {
            strings got;
            if (!lexicon_test::answers_or_file_failure([&] { got = transduce(*index, inverse ? "ac" : "ab", inverse); })) {
                ++refused;
            } else if (!got.empty()) {
                EXPECT_EQ(got, (strings{inverse ? "ab" : "ac"}));
            }
        }
    };
    // Every byte of the FSM block in turn set to a jump past the block's end.
    std::size_t fsm = image.at("fsm");
    for (std::size_t i = fsm + 1; i < image.bytes.size(); ++i) {
        SCOPED_TRACE("jump at " + std::to_string(i - fsm));
        fsm_image broken = image;
        broken.put8(i, 31);  // absolute jump, high byte 7
        try_image(broken);
    }
    // Every byte of the block but the sink lies on the path, read both ways.
    EXPECT_EQ(refused, 2 * (image.bytes.size() - fsm - 1));
    // Cut the block short after each byte.
    refused = 0;
    for (std::size_t n = fsm + 1; n < image.bytes.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n - fsm));
        fsm_image cut = image;
        cut.bytes.resize(n);
        cut.put32(68, static_cast<std::uint32_t>(n - fsm));
        try_image(cut);
    }
    EXPECT_EQ(refused, 2 * (image.bytes.size() - fsm - 1));
}

TEST(FstLookup, EpsilonLoopInADamagedBlockIsReported) {
    // The root's epsilon arc 0:x leads back to the root through a jump.
    fsm_image image = write_fsm_image(header + R"(
        path 0:x q EOS:0
    )");
    std::size_t fsm = image.at("fsm");
    // FSM: sink 0, entry label at 1, EPS label at 2, its second side x at 3,
    // then q at 4: send the destination of x back to the entry's list.
    ASSERT_EQ(image.bytes[fsm + 2] & 0xFC, 40);
    ASSERT_EQ(image.bytes[fsm + 3] & 0xFC, image.code("x"));
    fsm_image loop = image;
    loop.bytes.insert(loop.bytes.begin() + fsm + 4, {24, 0, 2});  // absolute jump to 2
    loop.put32(68, static_cast<std::uint32_t>(loop.bytes.size() - fsm));
    auto index = load_index(loop);
    EXPECT_THROW(transduce(*index, "q", false, false, 1 << 20), velnor::resource_mangled);
}

}  // namespace

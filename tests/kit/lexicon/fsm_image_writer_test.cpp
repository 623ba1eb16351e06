// Pins the test writer to bytes worked out by hand from the file format, so
// that the writer and the reader cannot share one misreading of it.
#include "tests/support/lexicon/fsm_image_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using lexicon_test::write_fsm_image;
using bytes = std::vector<std::uint8_t>;

void append(bytes& b, std::initializer_list<int> v) {
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
}

void zeros(bytes& b, int n) { b.insert(b.end(), n, 0); }

void utf16(bytes& b, const char* s) {
    std::size_t n = 0;
    while (s[n])
        ++n;
    append(b, {0, static_cast<int>(n)});
    for (std::size_t i = 0; i < n; ++i)
        append(b, {0, s[i]});
}

TEST(FsmImageWriter, SmallestAcceptorMatchesHandLayout) {
    // Codes: *TAGSEP* 0x30, a 0x34, N 0x38 (numbered from 48 up, 4 apart).
    bytes want;
    // Header (92 bytes); locations equal file offsets since B = 92.
    append(want, {0, 0, 0, 92, 1, 0, 0, 0});      // 0: B at byte 3, type 1, narrow
    zeros(want, 4);                              // 8
    append(want, {0x01, 0x78, 0x01, 0x78});      // 12, 14: empty pointer tables at 376
    append(want, {0, 0, 0x01, 0x78});            // 18: table block ends at 376
    append(want, {0x01, 0x66, 0, 40});           // 20: charsets at 358; 23: ESC 40
    append(want, {1, 16, 24, 32});               // 24: J1 J2 JA L0
    append(want, {0, 0, 0x00, 0xd4});            // 30: mode table at 212
    append(want, {0, 0, 0x02, 44});              // 34: code tables are words; TABLELABEL 44
    zeros(want, 6);                              // 36..41
    append(want, {0x00, 0x80, 0, 0, 56, 1});     // 42: start vector at 128; W 56; 1 block
    append(want, {0, 0, 0, 0x80});               // 51: code-first layout
    append(want, {1, 0, 0, 0});                  // 52: no EPS; 54: no fillers
    append(want, {0x00, 0xf6, 3, 0, 0, 0});      // 56: dictionary codes at 246; P 3; 0, 0 pointers
    append(want, {0x00, 0x82});                  // 62: function table at 130
    zeros(want, 4);                              // 64
    append(want, {0, 0, 0, 6});                  // 68: FSM block of 6 bytes
    zeros(want, 10);                             // 72..81
    append(want, {1, 0, 0, 0, 1, 0, 0, 0});      // 82: one charset block; 86: no NID
    append(want, {0x00, 0x90});                  // 90: string space at 144
    ASSERT_EQ(want.size(), 92u);

    // 92: start-state block: entry at FSM position 1, D 40, INSTR 32, flags 0.
    zeros(want, 8);
    append(want, {0, 0, 0, 1});
    zeros(want, 9);
    append(want, {40});
    zeros(want, 10);
    append(want, {32, 0, 0, 0});
    // 128: start vector; 130: function table, count 12, code 12 -> block 0.
    append(want, {0x00, 0x5c, 12});
    for (int i = 0; i < 11; ++i)
        want.push_back(0xff);
    append(want, {0, 0});  // code 12, then one pad byte to an even location
    // 144: string space of 66 bytes: ids 1, 14, 23 and 31.
    append(want, {0, 66});
    utf16(want, "*DIACRITICS*");
    utf16(want, "*TAGSEP*");
    utf16(want, "TAGMODE");
    utf16(want, "N");
    // 210: two mode blocks at 216 and 230.
    append(want, {0, 2, 0x00, 0xd8, 0x00, 0xe6});
    append(want, {0, 1, 0, 0, 0x00, 0xe2, 0, 1, 0x00, 0xe4, 0, 14, 0x30, 0});
    append(want, {0, 23, 0, 0, 0x00, 0xf0, 0, 1, 0x00, 0xf2, 0, 31, 0x38, 0});
    // 244: 56 dictionary codes, 'a' at (0x34 - 32) / 4 = 5.
    append(want, {0, 56});
    for (int i = 0; i < 56; ++i)
        append(want, {0, i == 5 ? 'a' : 0});
    // 358: charset block 0 covering a..a, one code at 374.
    append(want, {0, 'a', 0, 0, 0, 'a', 0, 1, 0x01, 0x76, 0, 0, 0, 0, 0, 0});
    append(want, {0x34, 0});
    ASSERT_EQ(want.size(), 376u);
    // FSM block: the sink, entry label, a, *TAGSEP*, N (final), empty.
    append(want, {0, 32, 0x34, 0x30, 0x39, 0});

    lexicon_test::fsm_image img = write_fsm_image(R"(
        special *TAGSEP*
        alphabet a
        tag N
        word a -> N
    )");
    EXPECT_EQ(img.bytes, want);
}

TEST(FsmImageWriter, SharedTailsBecomeJumpsOfTheChosenKind) {
    // Two words end in the same *TAGSEP* N tail; the second reaches the first
    // copy through a jump. Codes: *TAGSEP* 0x30, a 0x34, b 0x38, N 0x3c.
    const char* words = R"(
        special *TAGSEP*
        alphabet ab
        tag N
        word a -> N
        word b -> N
    )";
    struct row {
        const char* setting;
        bytes jump;  // what replaces the second tail
    } rows[] = {
        {"jumps inline", {0x30, 0x3d, 0}},
        {"jumps one", {1}},                    // J1 + 0, table 1 holds 3
        {"jumps two", {16, 0}},                // J2, entry 0 of table 2
        {"jumps absolute", {24, 0x00, 0x03}},  // JA, position 3
        {"jumps absolute\nlayout wide", {24, 0x00, 0x00, 0x03}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.setting);
        auto img = write_fsm_image(std::string(words) + r.setting + "\n");
        bytes fsm(img.bytes.begin() + img.at("fsm"), img.bytes.end());
        bytes want = {0, 32, 0x36, 0x30, 0x3d, 0, 0x38};
        want.insert(want.end(), r.jump.begin(), r.jump.end());
        EXPECT_EQ(fsm, want);
    }
    auto one = write_fsm_image(std::string(words) + "jumps one\n");
    EXPECT_EQ(one.bytes[59], 1);  // one entry in pointer table 1
    EXPECT_EQ(one.get16(one.at("pointer-table-1")), 0);
    EXPECT_EQ(one.bytes[one.at("pointer-table-1") + 2], 3);
}

TEST(FsmImageWriter, DenseTablesInEachIndexForm) {
    // Root arcs a (0x34), c (0x3c) in a dense table; b (0x38) is absent.
    // Both destinations lead to *TAGSEP* N: 0x30 0x41 0.
    const char* words = R"(
        special *TAGSEP*
        alphabet abc
        tag N
        dense 2
        word a -> N
        word c -> N
    )";
    {
        auto img = write_fsm_image(words);
        bytes fsm(img.bytes.begin() + img.at("fsm"), img.bytes.end());
        bytes want = {0,    32,                       // sink, entry
                      0x2c,                           // TABLELABEL, alone
                      0x36, 24, 0, 15,                // a -> 15
                      0x36, 24, 0, 0,                 // unused slot (labelled a) -> sink
                      0x3c, 24, 0, 18,                // c -> 18
                      0x30, 0x41, 0, 0x30, 0x41, 0};  // the two destinations
        EXPECT_EQ(fsm, want);
    }
    {
        auto img = write_fsm_image(std::string(words) + "dense-index range+offsets\n");
        bytes fsm(img.bytes.begin() + img.at("fsm"), img.bytes.end());
        bytes want = {0,    32, 0x2c, 24, 0, 9,  // TABLELABEL, jump to the first entry
                      4,    0,                    // offsets of i = 2 and i = 1 (absent)
                      8,                          // range byte
                      0x36, 24, 0, 17,            // a, first entry at 9
                      0x3c, 24, 0, 20,            // c at offset 4
                      0x30, 0x41, 0, 0x30, 0x41, 0};
        EXPECT_EQ(fsm, want);
        EXPECT_EQ(img.bytes[51], 0x80 | 0x40 | 0x20);
    }
    {
        // open: the TABLELABEL arc carries bit 1 and an empty list follows.
        std::string open = words;
        open.replace(open.find("dense 2"), 7, "dense 2 open");
        auto img = write_fsm_image(open);
        bytes fsm(img.bytes.begin() + img.at("fsm"), img.bytes.end());
        bytes want = {0,    32,                       // sink, entry
                      0x2e,                           // TABLELABEL, more to come
                      0x36, 24, 0, 16,                // a -> 16
                      0x36, 24, 0, 0,                 // unused slot (labelled a) -> sink
                      0x3c, 24, 0, 19,                // c -> 19
                      0,                              // the rest of the root's arcs: none
                      0x30, 0x41, 0, 0x30, 0x41, 0};  // the two destinations
        EXPECT_EQ(fsm, want);
    }
}

TEST(FsmImageWriter, TransducerPathsAndGrouperPatterns) {
    const std::string transducer = R"(
        set NID 36
        set EPS 40
        set LIMIT 44
        set ESC 44
        set TABLE 48
        alphabet ab
    )";
    // Codes: a 0x34, b 0x38; NID 0x24, EPS 0x28.
    struct row {
        const char* paths;
        bytes fsm;
    } rows[] = {
        // b:0 is b NID EPS; 0:a is EPS a; the epsilon arc sorts first.
        {"path a b:0\npath 0:a\n", {0, 32, 0x2a, 0x35, 0, 0x34, 0x38, 0x24, 0x29, 0}},
        // NID opens a's destination; its sibling b is the identity pair.
        {"path a b\npath a:b\n", {0, 32, 0x34, 0x26, 0x39, 0, 0x39, 0}},
        // A loop: the state after the first a is written once (at 3) and
        // its own a jumps back to it.
        {"path ( a )+\n", {0, 32, 0x35, 0x35, 24, 0, 3}},
        // Both alternatives lead to one state, written after the root's a;
        // every later arc into it jumps there.
        {"path ( a | b )+\n", {0, 32, 0x37, 0x37, 24, 0, 3, 0x39, 24, 0, 3, 0x39, 24, 0, 3}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.paths);
        auto img = write_fsm_image(transducer + r.paths);
        EXPECT_EQ(bytes(img.bytes.begin() + img.at("fsm"), img.bytes.end()), r.fsm);
        EXPECT_EQ(img.bytes[86], 0x24);
        EXPECT_EQ(img.bytes[52], 0x28);
    }
    // Grouper: N 0x48, T 0x4c; *TYPE* 0x28, *RIGHT* 0x30.
    auto img = write_fsm_image(R"(
        set LIMIT 64
        set ESC 64
        set TABLE 68
        special *TYPE*=40 *RIGHT*=48
        tag N T
        group N => T *RIGHT* N
    )");
    EXPECT_EQ(bytes(img.bytes.begin() + img.at("fsm"), img.bytes.end()),
              (bytes{0, 32, 0x48, 0x28, 0x4c, 0x30, 0x49, 0}));
}

TEST(FsmImageWriter, ReportsMistakesInTheDescription) {
    const std::string transducer = "alphabet ab\nset NID 36\nset EPS 40\nset LIMIT 44\n";
    struct row {
        std::string description;
        const char* message;
    } rows[] = {
        {"word x -> N\n", "line 1: character outside the alphabet in x"},
        {"special *TAGSEP*\nalphabet a\nword a -> N\n", "line 3: unknown tag N"},
        {"frobnicate\n", "line 1: unknown directive frobnicate"},
        {"path a:b\n", "line 1: unknown symbol a"},
        {"alphabet ab\npath a:b\n", "line 2: non-identity pairs need \"set NID\": a:b"},
        {"alphabet ab\nset NID 36\npath a:0\n", "line 3: empty sides need \"set EPS\": a:0"},
        {"alphabet ab\nset EPS 36\npath 0:0\n", "line 3: a pair of two empty sides: 0:0"},
        {"special *TYPE*=40\ntag N\ngroup N\n", "line 3: group line needs \"TAG... => TYPE\""},
        {"tag N T\ngroup N => T\n", "line 2: group lines need a *TYPE* special symbol"},
        // Groups.
        {transducer + "path a ( b\n", "line 5: \"(\" without its closing \")\""},
        {transducer + "path a b )*\n", "line 5: \")\" without its \"(\""},
        {transducer + "path a | b\n", "line 5: \"|\" outside a group"},
        {transducer + "path a ( b | )*\n", "line 5: an empty alternative in a group"},
        {transducer + "path a\npath ( a )*\n", "line 6: a line that accepts the empty path"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.description);
        try {
            write_fsm_image(r.description);
            ADD_FAILURE() << "accepted";
        } catch (const lexicon_test::image_error& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

}  // namespace

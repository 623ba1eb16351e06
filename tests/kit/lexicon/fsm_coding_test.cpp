// Word and tag coding: code strings written by the coders, their lengths and
// failures, and decoding back into text.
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
using lexicon_test::code_string;
using lexicon_test::fsm_image;
using lexicon_test::load_index;
using lexicon_test::show;
using lexicon_test::word_chars;
using lexicon_test::write_fsm_image;
using bytes = std::vector<std::uint8_t>;

const char* const coded = R"(
    special *TAGSEP* EOS *END*
    alphabet ab
    char é=0x50/1
    tag Noun=0x84/2 Verb
)";

struct FsmCoding : ::testing::Test {
    fsm_image img = write_fsm_image(coded);
    std::unique_ptr<velnor::fsmindex> index = load_index(img);

    // Codes of a word in a buffer of `length` bytes followed by guard bytes;
    // returns the written bytes (the result counts them) and checks the
    // guard.
    bytes codes(const std::string& word, unsigned long length, bool eos, bool tagsep, unsigned long* result) {
        std::vector<std::uint8_t> buffer(length + 8, 0xEE);
        auto w = word_chars(word);
        *result = index->string_to_codes(as_text(w), buffer.data(), length, eos, tagsep);
        for (unsigned long i = length; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written at " << i;
        return bytes(buffer.begin(), buffer.begin() + *result);
    }
};

TEST_F(FsmCoding, ClosingBytesOfTheEmptyWord) {
    unsigned long n = 0;
    EXPECT_EQ(codes("", 4, true, true, &n), code_string(img, {"EOS", "*END*", "*TAGSEP*"}));
    EXPECT_EQ(n, 4u);
    auto empty = word_chars("");
    unsigned char three[3 + 8];
    std::fill(std::begin(three), std::end(three), 0xEE);
    try {
        index->string_to_codes(as_text(empty), three, 3, true, true);
        FAIL();
    } catch (const velnor::buffer_overflow& e) {
        EXPECT_STREQ(e.what(), "string_to_codes: output buffer overflow");
        EXPECT_EQ(e.error_number(), 1);
    }
    EXPECT_EQ(three[3], 0xEE);

    auto bare = load_index(write_fsm_image("special *TAGSEP*\n"));
    unsigned char one[1];
    EXPECT_EQ(bare->string_to_codes(as_text(empty), one, 1, false, false), 1u);
    EXPECT_EQ(one[0], 0);
}

TEST_F(FsmCoding, WordsWithTags) {
    auto bare = load_index(write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag Noun=0x84/2 Verb\n"));
    fsm_image bare_img = write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag Noun=0x84/2 Verb\n");
    unsigned char buf[64];
    auto w = word_chars("ab<Noun>");
    unsigned long n = bare->string_to_codes(as_text(w), buf, sizeof buf, true, false);
    bytes want = {bare_img.code("a"), bare_img.code("b"), bare_img.code("*TAGSEP*"), 0x84, bare_img.esc,
                  bare_img.esc,       bare_img.code("EOS"), 0};
    EXPECT_EQ(bytes(buf, buf + n), want);

    unsigned long r = 0;
    // Adjacent tags share one *TAGSEP*; text after them gets another.
    EXPECT_EQ(codes("a<Noun><Verb>é", 64, false, false, &r),
              code_string(img, {"a", "*TAGSEP*", "Noun", "Verb", "*TAGSEP*", "é", "*END*"}));
    // Fillers-first layout.
    fsm_image ff = write_fsm_image(std::string(coded) + "order fillers-first\n");
    auto ffi = load_index(ff);
    auto e = word_chars("é<Noun>");
    n = ffi->string_to_codes(as_text(e), buf, sizeof buf, true, true);
    EXPECT_EQ(bytes(buf, buf + n), (bytes{ff.esc, 0x50, ff.code("*TAGSEP*"), ff.esc, ff.esc, 0x84, ff.code("EOS"),
                                          ff.code("*END*"), ff.code("*TAGSEP*"), 0}));
}

TEST_F(FsmCoding, WordsThatCannotBeCoded) {
    unsigned long r = 1;
    for (const char* w : {"x", "a<Adj>", "a>", "\xD0\xB6", "c"}) {
        SCOPED_TRACE(w);
        codes(w, 64, true, true, &r);
        EXPECT_EQ(r, 0u);
    }
    auto w = word_chars("ab<Noun");
    unsigned char buf[64];
    try {
        index->string_to_codes(as_text(w), buf, sizeof buf, true, true);
        FAIL();
    } catch (const velnor::wrong_tag_syntax& e) {
        EXPECT_STREQ(e.what(), "Wrong tag syntax in \"ab4294967294Noun\"");
        EXPECT_EQ(e.error_number(), 1);
        EXPECT_EQ(show(e.word()), "ab<Noun");
    }
    // Overflow in the middle of a word, and the reserve kept for a tag.
    EXPECT_THROW(codes("abab", 5, false, false, &r), velnor::buffer_overflow);
    EXPECT_THROW(codes("<Verb>", 4, false, false, &r), velnor::buffer_overflow);
}

TEST_F(FsmCoding, TagStrings) {
    unsigned char buf[64];
    auto tags = word_chars("<Verb><Noun><Other>");
    unsigned long n = index->tag_string_to_codes(as_text(tags), buf, sizeof buf, true, true);
    // Without *TYPE* OTHERSYMBOL is 0 and ends the code string early.
    EXPECT_EQ(bytes(buf, buf + n), (bytes{img.code("*TAGSEP*"), img.code("Verb"), 0x84, img.esc, img.esc, 0,
                                          img.code("*END*"), 0}));

    fsm_image typed = write_fsm_image(std::string(coded) + "special *TYPE*\ntag OTHERSYMBOL=0x90/1\n");
    auto ti = load_index(typed);
    n = ti->tag_string_to_codes(as_text(tags), buf, sizeof buf, false, false);
    EXPECT_EQ(bytes(buf, buf + n), (bytes{typed.code("*TAGSEP*"), typed.code("Verb"), 0x84, typed.esc, typed.esc,
                                          0x90, typed.esc, typed.code("*END*"), 0}));

    EXPECT_THROW(index->tag_string_to_codes(as_text(tags), buf, 4, true, true), velnor::buffer_overflow);
    auto untagged = word_chars("<Verb>a");
    try {
        index->tag_string_to_codes(as_text(untagged), buf, sizeof buf, true, true);
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (ch == tag_open) in fsmread");
    }
    auto open = word_chars("<Verb><No");
    EXPECT_THROW(index->tag_string_to_codes(as_text(open), buf, sizeof buf, true, true), velnor::wrong_tag_syntax);
}

TEST_F(FsmCoding, DecodingTags) {
    velnor::suballocator arena(1024, 2.0f);
    EXPECT_EQ(show(index->convert_tagcode(0x84, 2, arena)), "<Noun>");
    EXPECT_EQ(show(index->convert_tagcode(0x87, 1024 + 2, arena)), "<Noun>");  // low bits and count mod 1024
    try {
        index->convert_tagcode(0x84, 4, arena);
        FAIL();
    } catch (const velnor::unknown_code& e) {
        EXPECT_STREQ(e.what(), "Unknown index code (33796)");
    }
}

TEST_F(FsmCoding, DecodingCodeStrings) {
    velnor::suballocator arena(1024, 2.0f);
    bytes s = code_string(img, {"a", "é", "*TAGSEP*", "Noun", "*TAGSEP*", "b", "EOS", "a"});
    EXPECT_EQ(show(index->codes_to_string(s.data(), arena)), "aé<Noun>b");
    // A code whose filler row lies beyond the dictionary-code table.
    bytes far = {img.code("a"), img.esc, img.esc, img.esc, img.esc, img.esc, 0};
    try {
        index->codes_to_string(far.data(), arena);
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.resource_name(), "test.fsm");
    }
    unsigned char empty[] = {0};
    EXPECT_EQ(index->codes_to_string(empty, arena).length(), 0u);

    // Fillers first: EOS ends the text only without an ESC before it.
    fsm_image ff = write_fsm_image(std::string(coded) + "order fillers-first\nchar ö=0x34/1\n");
    auto ffi = load_index(ff);
    ASSERT_EQ(ff.code("EOS"), 0x34);
    bytes plain = {ff.code("a"), ff.code("EOS"), ff.code("b"), 0};
    EXPECT_EQ(show(ffi->codes_to_string(plain.data(), arena)), "a");
    bytes escaped = {ff.code("a"), ff.esc, ff.code("EOS"), ff.code("b"), 0};
    EXPECT_EQ(show(ffi->codes_to_string(escaped.data(), arena)), "aöb");
}

TEST_F(FsmCoding, ReversingTagCodeStrings) {
    unsigned char buf[64], out[64];
    fsm_image three = write_fsm_image(std::string(coded) + "tag Adj=0x88/1\n");
    auto ti = load_index(three);
    auto abc = word_chars("<Noun><Verb><Adj>");
    unsigned long n = ti->tag_string_to_codes(as_text(abc), buf, sizeof buf, true, true);
    ti->reverse_tagcode_string(buf, out, n);
    EXPECT_EQ(bytes(out, out + n), (bytes{three.code("*TAGSEP*"), 0x88, three.esc, three.code("Verb"), 0x84,
                                          three.esc, three.esc, three.code("*END*"), 0}));
}

TEST(FsmNames, StartStateCodes) {
    struct row {
        const char* name;
        int code;
    } rows[] = {{"main", 1},           {"analyzer", 12},       {"text-normalizer", 26}, {"text_normalizer", 26},
                {"stemmer", 27},       {"tokenizer", 28},      {"class-lexicon", 60},   {"class_lexicon", 60},
                {"class-guesser", 61}, {"class_guesser", 61},  {"grouper", 62},         {"max-grouper", 62},
                {"max_grouper", 62},   {"subgrouper", 63},     {"generator", 23},       {"sub_grouper", 255},
                {"Analyzer", 255},     {"", 255}};
    for (const row& r : rows)
        EXPECT_EQ(velnor::fsmindex::name_to_code(r.name), r.code) << r.name;
}

}  // namespace

// The coder reads each character's code from pages spread out when the
// index is loaded; every character must code as the image's charset blocks
// say: the edges of each block's range, blocks without characters, blocks
// beyond the last one, code points outside the 16-bit range.
TEST(FsmCodingPages, EveryCharacterCodesAsItsCharsetBlockSays) {
    const struct {
        const char* name;
        std::string description;
    } images[] = {
        {"code first", "special *TAGSEP* EOS\nalphabet bcy\nchar \xC3\xBF=0x50/1\nchar \xC4\x80=0x54/2\n"
                       "char \xC7\xBF=0x58\nchar \xE3\x84\x80=0x5C/3\nchar \xE3\x84\x81=0x60\n"},
        {"fillers first", "special *TAGSEP* EOS *END*\nalphabet a\nchar \xC4\x81=0x50/1\nchar \xC5\xBE=0x54\n"
                          "order fillers-first\n"},
        {"no characters", "special *TAGSEP* EOS\n"},
    };
    std::vector<std::uint32_t> points;
    for (std::uint32_t c = 0; c < 0x400; ++c)
        points.push_back(c);
    for (std::uint32_t c : {0x30FFu, 0x3100u, 0x3101u, 0x3102u, 0x31FFu, 0xFFFCu, 0xFFFDu, 0xFFFEu, 0xFFFFu,
                            0x10000u, 0x100FDu, 0x1F600u, 0x10FFFFu, 0x7FFFFFFFu, 0xFFFFFFFDu})
        points.push_back(c);
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        fsm_image img = write_fsm_image(image.description);
        auto index = load_index(img);
        for (std::uint32_t c : points) {
            SCOPED_TRACE(c);
            std::vector<velnor::character> w = {velnor::character(c), velnor::character('a' == c ? 'b' : c)};
            unsigned char buf[64];
            const unsigned long n = index->string_to_codes(as_text(w), buf, sizeof buf, false, false);
            auto known = img.chars.find(c);
            auto second = img.chars.find(w[1].code());
            if (known == img.chars.end() || second == img.chars.end()) {
                EXPECT_EQ(n, 0u);
                continue;
            }
            bytes want;
            for (const auto* s : {&known->second, &second->second}) {
                if (img.code_first)
                    want.push_back(s->code);
                want.insert(want.end(), s->fillers, img.esc);
                if (!img.code_first)
                    want.push_back(s->code);
            }
            if (img.symbols.count("*END*"))
                want.push_back(img.code("*END*"));
            want.push_back(0);
            EXPECT_EQ(bytes(buf, buf + n), want);
        }
    }
}

// A 0 byte inside a coded word can only come from a damaged index, whether
// a character, a tag or a closing symbol brings it.
TEST(FsmCodingPages, ZeroBytesInsideACodedWord) {
    const struct {
        const char* description;
        const char* word;
        bool eos;
        bool zero_b;  // b's code edited to code byte 0 with one filler
    } rows[] = {
        {"special *TAGSEP* EOS\nalphabet ab\n", "ab", false, true},
        {"special *TAGSEP* EOS\nalphabet ab\ntag Zero=0x00/1\n", "a<Zero>", false, false},
        {"special *TAGSEP* EOS=0x00\nalphabet ab\n", "ab", true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description);
        fsm_image img = write_fsm_image(r.description);
        if (r.zero_b)
            img.put16(img.at("charset-codes.0") + 2 * ('b' - 'a'), 0x0001);
        auto index = load_index(img);
        auto w = word_chars(r.word);
        unsigned char buf[64];
        EXPECT_EQ(lexicon_test::message_of([&] { index->string_to_codes(as_text(w), buf, sizeof buf, r.eos, false); }),
                  "Damaged finite-state index \"test.fsm\": a symbol is coded with a 0 byte");
        auto plain = word_chars("aa");
        EXPECT_GT(index->string_to_codes(as_text(plain), buf, sizeof buf, false, false), 0u);
    }
}

// The start-state function table is checked before the tables after it are
// put in host order, and one of them can change its count. Here the table
// is moved onto the second byte of the last character code, which the
// file holds as 54 00: the count reads 0 until the code is put in host
// order, and then 0x54, which runs past the table block's end.
TEST(FsmCodingPages, AFunctionTableChangedAfterItsCheckIsRefused) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        fsm_image img = write_fsm_image("special *TAGSEP* EOS\nalphabet ab\nchar \xC4\x80=0x54\n");
        const std::size_t second_byte = img.at("charset-codes.1") + 1;
        if (moved) {
            ASSERT_EQ(img.bytes[second_byte - 1], 0x54);
            ASSERT_EQ(img.bytes[second_byte], 0x00);
            img.put16(62, img.location_of(second_byte));
        }
        const std::string failure = lexicon_test::message_of([&] { load_index(img); });
        EXPECT_EQ(failure, moved ? "Damaged finite-state index \"test.fsm\": the start-state function table lies "
                                   "outside the table block"
                                 : "no failure");
    }
}

// The charset blocks are checked one by one while the table block is put in
// host order; turning a later block's code table around can still change
// an earlier block that was already checked (here the second block's table
// is the first block's low character, which becomes 0). The code pages read
// every block as it finally stands.
TEST(FsmCodingPages, ACharsetBlockChangedAfterItsCheckIsRefused) {
    for (bool overlap : {false, true}) {
        SCOPED_TRACE(overlap);
        fsm_image img = write_fsm_image("special *TAGSEP* EOS\nalphabet ab\nchar \xC4\x80=0x54\n");
        if (overlap)
            img.put16(img.at("charset.1") + 8, img.location_of(img.at("charset.0") + 4));
        const std::string failure = lexicon_test::message_of([&] { load_index(img); });
        EXPECT_EQ(failure, overlap ? "Damaged finite-state index \"test.fsm\": a charset block covers more "
                                     "characters than its code table holds"
                                   : "no failure");
    }
}

/*
 * Tests the UTF-8 decoder utf8_to_unicode and the encoder unicode_to_utf8. The decoder normalises
 * as it decodes: it decomposes letters and Hangul syllables, folds full-width forms and composes
 * half-width katakana with their marks. It replaces each ill-formed byte with U+FFFD and holds a
 * character cut at the end of a call until the next call. It reports one byte offset per
 * character, counted from the first byte since construction or reset(). The encoder composes again
 * before encoding, and can write a byte order mark into room that byte_string_size already
 * reserves.
 */
#include "kit/foundation/utf8_transcoders.h"

#include "kit/foundation/failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velnor::character;
using bytes_t = std::vector<unsigned char>;
using cps_t = std::vector<uint32_t>;

// chars and offsets run in parallel, one offset per delivered character.
struct decoded {
    cps_t chars;
    std::vector<unsigned> offsets;
};

// unicode_string_size, given the bytes of this call, announces the room the output may need; one
// more slot is allocated and n must stay within the room. Only the first n entries are copied out,
// so stale slots never reach the result. The decoder d is passed by reference so that cut
// characters and the byte order mark state carry over between calls.
decoded decode(velnor::utf8_to_unicode& d, const bytes_t& in) {
    unsigned long room = d.unicode_string_size(in.size());
    std::vector<character> out(room + 1);
    std::vector<unsigned> offsets(room + 1);
    unsigned long n = d.convert_byte_string(in.data(), in.size(), out.data(), offsets.data(), true);
    EXPECT_LE(n, room);
    decoded r;
    for (unsigned long i = 0; i < n; ++i) {
        r.chars.push_back(out[i].code());
        r.offsets.push_back(offsets[i]);
    }
    return r;
}

// A fresh decoder for each input, so nothing is pending or remembered from an earlier call.
cps_t decode_all(const bytes_t& in) {
    velnor::utf8_to_unicode d;
    return decode(d, in).chars;
}

// The code points are wrapped as character values in a text, the buffer is sized from
// byte_string_size, and it is then cut down to the n bytes actually written.
bytes_t encode(const cps_t& cps, bool bom = false) {
    std::vector<character> chars(cps.begin(), cps.end());
    velnor::text t(chars.data(), chars.size());
    velnor::unicode_to_utf8 e;
    bytes_t out(e.byte_string_size(t));
    unsigned long n = e.convert_unicode_string(t, out.data(), bom, false);
    EXPECT_LE(n, out.size());
    out.resize(n);
    return out;
}

// When a composed form exists, the half-width base and its mark become one character; when none
// exists, as for ka with the semi-voiced mark, the result is the full-width base followed by a
// separate mark. Hangul syllables come out as two or three jamo.
TEST(Utf8ToUnicode, DecodesAndNormalises) {
    struct row {
        const char* name;
        bytes_t in;
        cps_t out;
    };
    const row rows[] = {
        {"ascii", {0x41}, {0x41}},
        {"latin letter decomposed", {0xC3, 0xA9}, {0x65, 0x301}},
        {"full-width ascii folded", {0xEF, 0xBC, 0xA1}, {0x41}},
        {"full-width yen sign folded", {0xEF, 0xBF, 0xA5}, {0xA5}},
        {"hangul LV", {0xEA, 0xB0, 0x80}, {0x1100, 0x1161}},
        {"hangul LVT", {0xEA, 0xB0, 0x81}, {0x1100, 0x1161, 0x11A8}},
        {"euro sign", {0xE2, 0x82, 0xAC}, {0x20AC}},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}},
        {"half-width ka with voiced mark", {0xEF, 0xBD, 0xB6, 0xEF, 0xBE, 0x9E}, {0x30AC}},
        {"half-width ka with semi-voiced mark", {0xEF, 0xBD, 0xB6, 0xEF, 0xBE, 0x9F}, {0x30AB, 0x309A}},
        {"half-width ha with semi-voiced mark", {0xEF, 0xBE, 0x8A, 0xEF, 0xBE, 0x9F}, {0x30D1}},
        {"half-width small tsu", {0xEF, 0xBD, 0xAF}, {0x30C3}},
        {"empty", {}, {}},
    };
    for (const row& r : rows) EXPECT_EQ(decode_all(r.in), r.out) << r.name;
}

// Every ill-formed byte becomes U+FFFD and decoding resumes after the lead
// byte; nothing ill-formed turns into ASCII.
TEST(Utf8ToUnicode, MalformedInputGivesReplacementPerBadByte) {
    // The overlong, surrogate and out-of-range rows give one replacement per byte, because once
    // the lead is rejected each following continuation byte is ill-formed on its own. An ASCII
    // byte that breaks a sequence is read again as itself.
    const uint32_t R = 0xFFFD;
    struct row {
        const char* name;
        bytes_t in;
        cps_t out;
    };
    const row rows[] = {
        {"lone C0", {0xC0}, {R}},
        {"overlong two-byte '<'", {0xC0, 0xBC}, {R, R}},
        {"overlong three-byte '<'", {0xE0, 0x80, 0xBC}, {R, R, R}},
        {"overlong four-byte", {0xF0, 0x80, 0x80, 0xBC}, {R, R, R, R}},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, {R, R, R}},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {R, R, R, R}},
        {"F5 lead", {0xF5, 0x80, 0x80, 0x80}, {R, R, R, R}},
        {"lone continuation", {0x80, 0x41}, {R, 0x41}},
        {"bad continuation resumes at it", {0xE2, 0x41, 0x42}, {R, 0x41, 0x42}},
        {"cut then ASCII", {0xE2, 0x82, 0x3C}, {R, R, 0x3C}},
        {"FF byte", {0xFF, 0x3E}, {R, 0x3E}},
    };
    for (const row& r : rows) EXPECT_EQ(decode_all(r.in), r.out) << r.name;
}

// The three skipped mark bytes still count, so 'A' is at offset 3. In the second call the mark is
// kept as U+FEFF at offset 4; offsets run on from the first call's four bytes, so 'B' is at 7.
// reset() restores both the skipping of the mark and the offset count.
TEST(Utf8ToUnicode, ByteOrderMarkOnlyAtTheStartOfTheFirstCall) {
    velnor::utf8_to_unicode d;
    decoded first = decode(d, {0xEF, 0xBB, 0xBF, 0x41});
    EXPECT_EQ(first.chars, (cps_t{0x41}));
    EXPECT_EQ(first.offsets, (std::vector<unsigned>{3}));
    decoded second = decode(d, {0xEF, 0xBB, 0xBF, 0x42});
    EXPECT_EQ(second.chars, (cps_t{0xFEFF, 0x42}));
    EXPECT_EQ(second.offsets, (std::vector<unsigned>{4, 7}));

    d.reset();
    decoded again = decode(d, {0xEF, 0xBB, 0xBF, 0x43});
    EXPECT_EQ(again.chars, (cps_t{0x43}));
    EXPECT_EQ(again.offsets, (std::vector<unsigned>{3}));
}

// With two bytes pending, unicode_string_size(1) gives 3, the pending bytes plus the new one. The
// completed euro sign is reported at offset 1, where its first byte stood in the earlier call, and
// 'B' at 4.
TEST(Utf8ToUnicode, CutCharacterIsDeliveredOnceWithItsFirstByteOffset) {
    velnor::utf8_to_unicode d;
    decoded first = decode(d, {0x41, 0xE2, 0x82});
    EXPECT_EQ(first.chars, (cps_t{0x41}));
    EXPECT_EQ(d.pending(), 2u);
    EXPECT_EQ(d.unicode_string_size(1), 3u);
    decoded second = decode(d, {0xAC, 0x42});
    EXPECT_EQ(second.chars, (cps_t{0x20AC, 0x42}));
    EXPECT_EQ(second.offsets, (std::vector<unsigned>{1, 4}));

    // A four-byte character cut twice.
    velnor::utf8_to_unicode e;
    // Neither of the first two calls delivers anything; the character comes out whole on the third
    // call, at offset 0 where its lead byte stood.
    EXPECT_TRUE(decode(e, {0xF0}).chars.empty());
    EXPECT_TRUE(decode(e, {0x9F, 0x98}).chars.empty());
    decoded last = decode(e, {0x80});
    EXPECT_EQ(last.chars, (cps_t{0x1F600}));
    EXPECT_EQ(last.offsets, (std::vector<unsigned>{0}));

    // A cut start that the next call does not continue is ill-formed.
    velnor::utf8_to_unicode f;
    // The pending lead byte is replaced at its own offset 0 once 'A' shows it cannot continue, and
    // 'A' is then decoded at offset 1.
    decode(f, {0xE2});
    decoded broken = decode(f, {0x41});
    EXPECT_EQ(broken.chars, (cps_t{0xFFFD, 0x41}));
    EXPECT_EQ(broken.offsets, (std::vector<unsigned>{0, 1}));
}

TEST(Utf8ToUnicode, WholeBlockReadsAsByteByByte) {
    // A whole block takes a short way for the common three-byte characters;
    // fed byte by byte, every such character is cut and finished the general
    // way. Both must give the same characters and offsets.
    const bytes_t cases[] = {
        {0xE3, 0x81, 0x82, 0x41, 0xE4, 0xB8, 0x80},  // hiragana, ASCII, ideograph
        {0xE1, 0x80, 0x80},                          // U+1000, the lowest the short way takes
        {0xEA, 0xAF, 0xBF},                          // U+ABFF, just below the Hangul syllables
        {0xEA, 0xB0, 0x80, 0xEA, 0xB0, 0x81},        // Hangul syllables, decomposed
        {0xEB, 0x80, 0x80, 0xEC, 0xBF, 0xBF},        // more Hangul, other lead bytes
        {0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF},        // lead bytes with narrower ranges
        {0xEF, 0xBC, 0xA1, 0xEF, 0xBD, 0xB6},        // full-width A, half-width katakana
        {0xC3, 0xA9, 0xE3, 0x80, 0x81},              // two-byte letter, then punctuation
        {0xE3, 0x41, 0x82},                          // bad second byte
        {0xE3, 0x81, 0xC0},                          // bad third byte
        {0xE3, 0x81, 0x82, 0xE3, 0x81},              // the last character cut
        {},
    };
    // Each byte goes to the piecewise decoder in its own call, so every multi-byte character is
    // cut. Its characters and offsets are concatenated and must equal one whole-block decode; the
    // pending counts at the end must also match, which covers the last case, where the final
    // character is cut.
    for (const bytes_t& in : cases) {
        velnor::utf8_to_unicode whole;
        const decoded expected_whole = decode(whole, in);
        velnor::utf8_to_unicode piecewise;
        decoded pieces;
        for (unsigned char b : in) {
            const decoded one = decode(piecewise, {b});
            pieces.chars.insert(pieces.chars.end(), one.chars.begin(), one.chars.end());
            pieces.offsets.insert(pieces.offsets.end(), one.offsets.begin(), one.offsets.end());
        }
        EXPECT_EQ(expected_whole.chars, pieces.chars) << "case of " << in.size() << " bytes";
        EXPECT_EQ(expected_whole.offsets, pieces.offsets) << "case of " << in.size() << " bytes";
        EXPECT_EQ(whole.pending(), piecewise.pending());
    }
}

// The two characters expanded from e-acute share offset 1, the composed katakana takes the offset
// of its first half-width byte, 3, and 'B' sits at 9 after the six katakana bytes.
TEST(Utf8ToUnicode, OffsetsFollowCompositionAndExpansion) {
    velnor::utf8_to_unicode d;
    // A, e-acute (2 chars), half-width ka + voiced mark (1 char), B.
    decoded r = decode(d, {0x41, 0xC3, 0xA9, 0xEF, 0xBD, 0xB6, 0xEF, 0xBE, 0x9E, 0x42});
    EXPECT_EQ(r.chars, (cps_t{0x41, 0x65, 0x301, 0x30AC, 0x42}));
    EXPECT_EQ(r.offsets, (std::vector<unsigned>{0, 1, 1, 3, 9}));
}

// The overload without an offsets array still returns the number of characters written, here 2
// from the decomposition.
TEST(Utf8ToUnicode, WithoutOffsets) {
    velnor::utf8_to_unicode d;
    std::vector<character> out(8);
    const unsigned char in[] = {0xC3, 0xA9};
    EXPECT_EQ(d.convert_byte_string(in, 2, out.data(), true), 2u);
    EXPECT_EQ(out[1].code(), 0x301u);
}

// Only the first mark after a base is composed with it; later marks are encoded separately, as in
// "first mark only". A Hangul jamo sequence composes back into one syllable.
TEST(UnicodeToUtf8, ComposesAndEncodes) {
    struct row {
        const char* name;
        cps_t in;
        bytes_t out;
    };
    const row rows[] = {
        {"e acute composed", {0x65, 0x301}, {0xC3, 0xA9}},
        {"first mark only", {0x65, 0x302, 0x301}, {0xC3, 0xAA, 0xCC, 0x81}},
        {"hangul LVT", {0x1100, 0x1161, 0x11A8}, {0xEA, 0xB0, 0x81}},
        {"S caron", {0x53, 0x30C}, {0xC5, 0xA0}},
        {"Y diaeresis", {0x59, 0x308}, {0xC5, 0xB8}},
        {"no pair", {0x62, 0x301}, {0x62, 0xCC, 0x81}},
        {"two bytes", {0x7FF}, {0xDF, 0xBF}},
        {"four bytes", {0x10FFFF}, {0xF4, 0x8F, 0xBF, 0xBF}},
        // U+11A7 is not a trailing consonant: it must not vanish into the syllable.
        {"U+11A7 kept", {0xAC00, 0x11A7}, {0xEA, 0xB0, 0x80, 0xE1, 0x86, 0xA7}},
        {"U+11A8 joins", {0xAC00, 0x11A8}, {0xEA, 0xB0, 0x81}},
        {"empty", {}, {}},
    };
    for (const row& r : rows) EXPECT_EQ(encode(r.in), r.out) << r.name;
}

// byte_string_size is not told about the mark, yet it gives 4 * 5 + 3 = 23. With the mark
// requested the output is exactly 23 bytes: the mark takes indices 0 to 2 and the first four-byte
// character starts at index 3.
TEST(UnicodeToUtf8, ByteOrderMarkFitsTheAnnouncedRoom) {
    cps_t wide(5, 0x1F600);
    std::vector<character> chars(wide.begin(), wide.end());
    velnor::text t(chars.data(), chars.size());
    velnor::unicode_to_utf8 e;
    EXPECT_EQ(e.byte_string_size(t), 4u * 5 + 3);
    bytes_t out = encode(wide, true);
    ASSERT_EQ(out.size(), 23u);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[3], 0xF0);
}

// convert_character is static and takes one character; 0x110000 is 1114112, one above the last
// code point, and the failure carries that decimal value in its message together with error number
// 15.
TEST(UnicodeToUtf8, ValueAboveLastCodePointFails) {
    unsigned char out[4];
    try {
        velnor::unicode_to_utf8::convert_character(character(0x110000), out);
        FAIL() << "no failure";
    } catch (const velnor::encoding_conversion_failure& f) {
        EXPECT_STREQ(f.what(), "the Unicode scalar value 1114112 cannot be encoded in UTF-8");
        EXPECT_EQ(f.error_number(), 15);
    }
}

}  // namespace

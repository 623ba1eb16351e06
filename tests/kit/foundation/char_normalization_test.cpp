/*
 * Tests the character normalisations: per-character decomposition, Hangul syllable decomposition,
 * the generated code-page and halfwidth-katakana tables, the in-place folding of halfwidth
 * katakana with its offset array, and composition over a whole text. Each test feeds code points
 * in and compares the code points that come out, and the katakana test also checks which input
 * offsets survive. Assertion failures are matched by their exact message, which names the failed
 * condition and the function.
 */
#include "kit/foundation/char_normalization.h"

#include "kit/foundation/internal_assertion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velnor::character;
using cps_t = std::vector<uint32_t>;

// Normalises one code point into a three-slot buffer and returns only the first k code points, k
// being what normalize reports; three slots cover every row below, the longest output being three
// code points.
cps_t normalize_one(uint32_t c) {
    velnor::char_normalization n;
    character out[3];
    unsigned long k = n.normalize(character(c), out);
    cps_t r;
    for (unsigned long i = 0; i < k; ++i) r.push_back(out[i].code());
    return r;
}

TEST(CharNormalization, Table) {
    struct row {
        uint32_t in;
        cps_t out;
    };
    // Each row gives an input and the exact expected sequence: some inputs come back unchanged,
    // some become two or three code points, and some in the 0xFF00 block map to a single different
    // code point.
    const row rows[] = {
        {0x41, {0x41}},           {0xE9, {0x65, 0x301}},   {0xC5, {0x41, 0x30A}},
        {0xD0, {0xD0}},           {0xFF, {0x79, 0x308}},   {0xA9, {0xA9}},
        {0xFF21, {0x41}},         {0xFF5E, {0x7E}},        {0xFFE0, {0xA2}},
        {0xFFE6, {0x20A9}},       {0xAC00, {0x1100, 0x1161}},
        {0xD7A3, {0x1112, 0x1175, 0x11C2}},                {0x3042, {0x3042}},
        {0x160, {0x160}},
    };
    // On a mismatch the input is printed in hex to name the failing row.
    for (const row& r : rows) EXPECT_EQ(normalize_one(r.in), r.out) << std::hex << r.in;
}

TEST(CharNormalization, HangulDecompositionRefusesNonSyllables) {
    velnor::hangul_syllable_decomposition h;
    character out[3];
    try {
        // 0xABFF is one below 0xAC00, which the table above decomposes, so the boundary just
        // outside the syllables must be refused.
        h.decompose(character(0xABFF), out);
        FAIL() << "no assertion";
    } catch (const velnor::internal_assertion_failure& f) {
        EXPECT_STREQ(f.what(), "assertion failed (is_hangul_syllable(syllable)) in normalize");
    }
}

// The tables are generated; a few entries checked by hand.
TEST(CharNormalization, GeneratedTables) {
    // Each row is indexed by the byte minus 0x80 and holds up to two code points, with 0 in the
    // second slot when one suffices, as the 0x80 row shows.
    EXPECT_EQ(velnor::trans_cp1252_to_unicode::normalization_table[0xE9 - 0x80][0], 0x65u);
    EXPECT_EQ(velnor::trans_cp1252_to_unicode::normalization_table[0xE9 - 0x80][1], 0x301u);
    EXPECT_EQ(velnor::trans_cp1252_to_unicode::normalization_table[0x8A - 0x80][0], 0x53u);
    EXPECT_EQ(velnor::trans_cp1252_to_unicode::normalization_table[0x8A - 0x80][1], 0x30Cu);
    EXPECT_EQ(velnor::trans_cp1252_to_unicode::normalization_table[0x80 - 0x80][0], 0x20ACu);
    EXPECT_EQ(velnor::trans_cp1252_to_unicode::normalization_table[0x80 - 0x80][1], 0u);
    using velnor::jis_to_unicode;
    // The halfwidth tables are indexed by the code point minus 0xFF61.
    EXPECT_EQ(jis_to_unicode::halfwidth_to_fullwidth[0xFF76 - 0xFF61], 0x30ABu);
    EXPECT_EQ(jis_to_unicode::halfwidth_to_fullwidth[0xFF9E - 0xFF61], 0x3099u);
    EXPECT_EQ(jis_to_unicode::halfwidth_to_fullwidth[0xFF9F - 0xFF61], 0x309Au);
    EXPECT_EQ(jis_to_unicode::katakana_composition_table_one[0xFF76 - 0xFF61], 0x30ACu);
    EXPECT_EQ(jis_to_unicode::katakana_composition_table_one[0xFF73 - 0xFF61], 0x30F4u);
    EXPECT_EQ(jis_to_unicode::katakana_composition_table_one[0xFF66 - 0xFF61], 0x30FAu);
    EXPECT_EQ(jis_to_unicode::katakana_composition_table_one[0xFF9C - 0xFF61], 0x30F7u);
    const uint32_t semi[] = {0x30D1, 0x30D4, 0x30D7, 0x30DA, 0x30DD};
    int voiced = 0, semi_voiced = 0;
    // Counts nonzero entries over all 63 slots, 0xFF61 through 0xFF9F, of both composition tables,
    // so an entry gained or lost anywhere fails, not only at the indexes checked by hand.
    for (int i = 0; i < 63; ++i) {
        if (jis_to_unicode::katakana_composition_table_one[i]) ++voiced;
        if (jis_to_unicode::katakana_composition_table_two[i]) ++semi_voiced;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(jis_to_unicode::katakana_composition_table_two[0xFF8A - 0xFF61 + i], semi[i]);
    // U+FF66, U+FF73, U+FF76..U+FF84, U+FF8A..U+FF8E, U+FF9C.
    EXPECT_EQ(voiced, 1 + 1 + 15 + 5 + 1);
    EXPECT_EQ(semi_voiced, 5);
}

TEST(ProcessKatakana, FoldsAndComposesKeepingOffsetsAligned) {
    std::vector<character> t = {character(0x41),   character(0xFF76), character(0xFF9E),
                                character(0xFF8A), character(0xFF9F), character(0xFF71),
                                character(0xFF9E), character(0xFF76)};
    std::vector<unsigned> offsets = {0, 1, 4, 7, 10, 13, 16, 19};
    unsigned long n = velnor::process_katakana::normalize_halfwidth_katakana(t.data(), t.size(),
                                                                           offsets.data());
    // Eight characters become six: two pairs each fold into one character, while 0xFF71 followed
    // by 0xFF9E stays as two characters.
    ASSERT_EQ(n, 6u);
    cps_t got;
    for (unsigned long i = 0; i < n; ++i) got.push_back(t[i].code());
    // ka+voiced -> ga, ha+semi-voiced -> pa, a cannot take a mark, ka alone.
    EXPECT_EQ(got, (cps_t{0x41, 0x30AC, 0x30D1, 0x30A2, 0x3099, 0x30AB}));
    // A composed character keeps the offset of its first half, so the marks' offsets 4 and 10
    // disappear while 13 and 16 both stay.
    EXPECT_EQ(std::vector<unsigned>(offsets.begin(), offsets.begin() + 6),
              (std::vector<unsigned>{0, 1, 7, 13, 16, 19}));

    std::vector<character> u = {character(0xFF76), character(0xFF9E)};
    // A null offsets array is accepted; the pair still composes in place and the return value is
    // the new length.
    EXPECT_EQ(velnor::process_katakana::normalize_halfwidth_katakana(u.data(), 2, nullptr), 1u);
    EXPECT_EQ(u[0].code(), 0x30ACu);
}

TEST(UnicodeNormalization, ComposesTheWindows1252RepertoireOnly) {
    velnor::unicode_normalization n;
    // The composition map holds exactly 58 entries, so an added or lost pair fails here before the
    // output check.
    EXPECT_EQ(n.map_size(), 58u);
    std::vector<character> in = {character(0x41), character(0x300), character(0x7A),
                                 character(0x30C), character(0x1E), character(0x65),
                                 character(0x323), character(0x1100), character(0x1161),
                                 character(0x11A8)};
    std::vector<character> out(in.size());
    unsigned long k = n.normalize(velnor::text(in.data(), in.size()), out.data());
    cps_t got;
    for (unsigned long i = 0; i < k; ++i) got.push_back(out[i].code());
    // Ten inputs give six outputs: 0x41 with 0x300 and 0x7A with 0x30C compose, the three jamo
    // compose into one syllable, but 0x65 followed by 0x323 stays as two.
    EXPECT_EQ(got, (cps_t{0xC0, 0x17E, 0x1E, 0x65, 0x323, 0xAC01}));
    EXPECT_EQ(n.normalize(velnor::text(), out.data()), 0u);
}

}  // namespace

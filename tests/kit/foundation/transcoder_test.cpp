#include "kit/foundation/transcoder.h"

#include "kit/foundation/failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velnor::character;
using bytes_t = std::vector<unsigned char>;
using cps_t = std::vector<uint32_t>;
using offs_t = std::vector<unsigned>;

struct decoded {
    cps_t chars;
    offs_t offsets;
};

// Converts with exactly the room the transcoder announces, so that a write
// past it shows under the address sanitizer.
decoded convert(velnor::x_to_unicode_converter_interface& c, const bytes_t& in,
                bool with_offsets = true) {
    unsigned long room = c.unicode_string_size(in.size());
    std::vector<character> out(room ? room : 1);
    std::vector<unsigned> offsets(room ? room : 1);
    unsigned long n = with_offsets
                          ? c.convert_byte_string(in.data(), in.size(), out.data(), offsets.data(), true)
                          : c.convert_byte_string(in.data(), in.size(), out.data(), true);
    EXPECT_LE(n, room);
    decoded r;
    for (unsigned long i = 0; i < n; ++i) {
        r.chars.push_back(out[i].code());
        if (with_offsets) r.offsets.push_back(offsets[i]);
    }
    return r;
}

decoded convert_once(const char* encoding, const bytes_t& in, const char* mode = nullptr,
                     const char* language = nullptr) {
    velnor::legacy_to_unicode c(encoding);
    if (mode) c.set_normalization_mode(mode);
    if (language) c.set_language(language);
    return convert(c, in);
}

struct fixture_row {
    const char* encoding;
    bytes_t in;
    cps_t chars;
    offs_t offsets;
};

// Bytes written out by hand from the code pages.
TEST(LegacyToUnicode, EncodingsCharactersAndOffsets) {
    const fixture_row rows[] = {
        {"cp_1252", {0x41, 0xE9}, {0x41, 0x65, 0x301}, {0, 1, 1}},
        {"cp_1252", {0x80, 0x8A, 0x20}, {0x20AC, 0x53, 0x30C, 0x20}, {0, 1, 1, 2}},
        {"utf_8", {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {0x41, 0x65, 0x301, 0x20AC}, {0, 1, 1, 3}},
        {"utf_8", {0xEF, 0xBB, 0xBF, 0x41}, {0x41}, {3}},
        {"utf_8", {0xF0, 0x9F, 0x98, 0x80, 0x41}, {0x1F600, 0x41}, {0, 4}},
        {"utf_16", {0xFF, 0xFE, 0x41, 0x00}, {0x41}, {2}},
        {"utf_16", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0xE9}, {0x41, 0x65, 0x301}, {2, 4, 4}},
        {"utf_16", {0x00, 0x41, 0x00, 0xE9}, {0x41, 0x65, 0x301}, {0, 2, 2}},
        {"utf_16", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, {0x1F600}, {2}},
        {"ucs_2", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, {0x41, 0x42}, {2, 4}},
        {"ucs_2", {0xFE, 0xFF, 0x00, 0x41}, {0x41}, {2}},
        {"ucs_4", {0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, {0x41}, {4}},
        {"ucs_4", {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}, {0x41}, {4}},
        {"ucs_4", {0x00, 0x00, 0x00, 0x41, 0x00, 0x01, 0xF6, 0x00}, {0x41, 0x1F600}, {0, 4}},
        // Shift_JIS: A, two kanji, half-width ka + voiced mark (composed), full-width A (folded).
        {"shift_jis", {0x41, 0x93, 0xFA, 0x96, 0x7B, 0xB6, 0xDE, 0x82, 0x60},
         {0x41, 0x65E5, 0x672C, 0x30AC, 0x41}, {0, 1, 3, 5, 7}},
        {"euc_jp", {0xC6, 0xFC, 0xCB, 0xDC, 0x8E, 0xB6, 0x8E, 0xDE}, {0x65E5, 0x672C, 0x30AC}, {0, 2, 4}},
        {"big5", {0xA4, 0xA4, 0x41, 0xA4, 0xE5}, {0x4E2D, 0x41, 0x6587}, {0, 2, 3}},
        {"gb_18030", {0xD6, 0xD0, 0xCE, 0xC4, 0xA8, 0xA6, 0x94, 0x39, 0xFC, 0x36},
         {0x4E2D, 0x6587, 0xE9, 0x1F600}, {0, 2, 4, 6}},
        // Greek: alpha, alpha with tonos, iota with dialytika and tonos.
        {"iso_8859_7", {0xE1, 0xDC, 0xC0}, {0x3B1, 0x3B1, 0x301, 0x3B9, 0x308, 0x301}, {0, 1, 1, 2, 2, 2}},
        {"koi8_r", {0xF0, 0xCA}, {0x41F, 0x438, 0x306}, {0, 1, 1}},
        {"tis_620", {0xA1, 0x41}, {0xE01, 0x41}, {0, 1}},
        {"euc_kr", {0xC7, 0xD1}, {0x1112, 0x1161, 0x11AB}, {0, 0, 0}},
        {"cp_1251", {0xC1}, {0x411}, {0}},
        {"cp_1250", {0xC8}, {0x43, 0x30C}, {0, 0}},
        {"iso_8859_2", {0xC8}, {0x43, 0x30C}, {0, 0}},
    };
    for (const fixture_row& r : rows) {
        decoded d = convert_once(r.encoding, r.in);
        EXPECT_EQ(d.chars, r.chars) << r.encoding;
        EXPECT_EQ(d.offsets, r.offsets) << r.encoding;
    }
}

TEST(LegacyToUnicode, NormalisationForms) {
    struct row {
        const char* encoding;
        const char* mode;
        const char* language;
        bytes_t in;
        cps_t chars;
        offs_t offsets;
    };
    const row rows[] = {
        // Composed characters take the offset of their first byte.
        {"utf_8", "NFC", nullptr, {0x41, 0x65, 0xCC, 0x81, 0x42}, {0x41, 0xE9, 0x42}, {0, 1, 4}},
        {"utf_8", "NFKC", nullptr, {0xEF, 0xBC, 0xA1, 0x65, 0xCC, 0x81}, {0x41, 0xE9}, {0, 3}},
        {"utf_8", "NFKD", nullptr, {0xEF, 0xAC, 0x81}, {0x66, 0x69}, {0, 0}},
        {"utf_8", "NFD", nullptr, {0xEF, 0xAC, 0x81}, {0xFB01}, {0}},
        {"utf_8", "NFC", nullptr, {0x1E, 0x41}, {0x1E, 0x41}, {0, 1}},
        // CJK encodings are always NFKC, whatever the mode.
        {"shift_jis", "NFD", nullptr, {0xB6, 0xDE, 0x82, 0x60}, {0x30AC, 0x41}, {0, 2}},
        {"euc_jp", "NFD", nullptr, {0x8E, 0xB6, 0x8E, 0xDE}, {0x30AC}, {0}},
        // The languages choose the form.
        {"utf_8", nullptr, "japanese", {0xEF, 0xBC, 0xA1, 0xC3, 0xA9}, {0x41, 0xE9}, {0, 3}},
        {"utf_8", nullptr, "thai", {0xEF, 0xBC, 0xA1, 0x65, 0xCC, 0x81}, {0xFF21, 0xE9}, {0, 3}},
        {"utf_8", nullptr, "english", {0xC3, 0xA9}, {0x65, 0x301}, {0, 0}},
        // A European language reads the CJK encodings by the table too.
        {"shift_jis", nullptr, "english", {0xB6, 0xDE, 0x82, 0x60}, {0xFF76, 0xFF9E, 0xFF21}, {0, 1, 2}},
        // Table path: the modes do not change it.
        {"cp_1252", "NFC", nullptr, {0xE9}, {0x65, 0x301}, {0, 0}},
    };
    for (const row& r : rows) {
        decoded d = convert_once(r.encoding, r.in, r.mode, r.language);
        EXPECT_EQ(d.chars, r.chars) << r.encoding << " " << (r.mode ? r.mode : r.language);
        EXPECT_EQ(d.offsets, r.offsets) << r.encoding << " " << (r.mode ? r.mode : r.language);
    }
}

TEST(LegacyToUnicode, ModesAndLanguageChoice) {
    velnor::legacy_to_unicode sjis("shift_jis");
    EXPECT_EQ(sjis.normalization_mode(), 5);
    velnor::legacy_to_unicode c("utf_8");
    EXPECT_EQ(c.normalization_mode(), 2);
    const std::pair<const char*, int> modes[] = {{"NFKC", 5}, {"NFC", 4}, {"NFKD", 3},
                                                 {"NFD", 2},  {"nfc", 2}};
    for (const auto& m : modes) {
        c.set_normalization_mode(m.first);
        EXPECT_EQ(c.normalization_mode(), m.second) << m.first;
    }
    EXPECT_FALSE(velnor::legacy_to_unicode("cp_1252").uses_icu_normalization());
    // The first effective language wins.
    velnor::legacy_to_unicode l("utf_8");
    l.set_language("klingon");
    l.set_language("english");
    EXPECT_FALSE(l.uses_icu_normalization());
    l.set_language("japanese");
    EXPECT_EQ(l.normalization_mode(), 2);
    EXPECT_FALSE(l.uses_icu_normalization());
}

// The same text gives the same characters from every encoding: the
// European languages read by the table, Japanese and Chinese fold to NFKC.
TEST(LegacyToUnicode, LanguageChoosesTheFormWhateverTheEncoding) {
    // U+FF0C U+FF21 in each encoding.
    const std::pair<const char*, bytes_t> texts[] = {
        {"big5", {0xA1, 0x41, 0xA2, 0xCF}},
        {"euc_cn", {0xA3, 0xAC, 0xA3, 0xC1}},
        {"shift_jis", {0x81, 0x43, 0x82, 0x60}},
        {"utf_8", {0xEF, 0xBC, 0x8C, 0xEF, 0xBC, 0xA1}},
    };
    const std::pair<const char*, cps_t> languages[] = {
        {"english", {0xFF0C, 0xFF21}},
        {"german", {0xFF0C, 0xFF21}},
        {"japanese", {0x2C, 0x41}},
        {"simplified-chinese", {0x2C, 0x41}},
        {"traditional-chinese", {0x2C, 0x41}},
    };
    for (const auto& t : texts)
        for (const auto& l : languages)
            EXPECT_EQ(convert_once(t.first, t.second, nullptr, l.first).chars, l.second)
                << t.first << " " << l.first;
}

// The language is chosen per document: after reset, the next document's
// language takes effect as it would on a fresh transcoder.
TEST(LegacyToUnicode, ResetOpensTheLanguageChoiceAgain) {
    const bytes_t half_width_ga = {0xB6, 0xDE};
    velnor::legacy_to_unicode sjis("shift_jis");
    sjis.set_language("english");
    EXPECT_EQ(convert(sjis, half_width_ga).chars, (cps_t{0xFF76, 0xFF9E}));
    sjis.reset();
    sjis.set_language("japanese");
    EXPECT_EQ(convert(sjis, half_width_ga).chars, (cps_t{0x30AC}));
    sjis.reset();
    // No language: the encoding's own form.
    EXPECT_EQ(convert(sjis, half_width_ga).chars, (cps_t{0x30AC}));

    velnor::legacy_to_unicode utf8("utf_8");
    utf8.set_language("japanese");
    EXPECT_EQ(convert(utf8, {0xEF, 0xBC, 0xA1}).chars, (cps_t{0x41}));
    utf8.reset();
    EXPECT_EQ(utf8.normalization_mode(), 2);
    utf8.set_language("english");
    EXPECT_FALSE(utf8.uses_icu_normalization());
    EXPECT_EQ(convert(utf8, {0xEF, 0xBC, 0xA1}).chars, (cps_t{0xFF21}));
}

// ICU answers these two names with an ambiguous-alias warning.
TEST(LegacyToUnicode, NamesWithAliasWarningsOpen) {
    EXPECT_EQ(convert_once("shift_jis", {0x93, 0xFA}).chars, (cps_t{0x65E5}));
    EXPECT_EQ(convert_once("tis_620", {0xA1}).chars, (cps_t{0xE01}));
}

TEST(LegacyToUnicode, UnknownNameIsRefused) {
    try {
        velnor::legacy_to_unicode c("no-such-charset-here");
        FAIL() << "opened";
    } catch (const velnor::encoding_not_supported& f) {
        EXPECT_STREQ(f.what(), "Encoding: \"no-such-charset-here\" is not supported ");
        EXPECT_EQ(f.error_number(), 12);
    }
}

TEST(LegacyToUnicode, ByteOrderMarkOnlyAtTheStart) {
    velnor::legacy_to_unicode c("utf_8");
    EXPECT_EQ(convert(c, {0xEF, 0xBB, 0xBF, 0x41}).offsets, (offs_t{3}));
    decoded second = convert(c, {0xEF, 0xBB, 0xBF, 0x42});
    EXPECT_EQ(second.chars, (cps_t{0xFEFF, 0x42}));
    EXPECT_EQ(second.offsets, (offs_t{4, 7}));

    // Two bytes alone are not examined for a mark.
    velnor::legacy_to_unicode u("utf_16");
    EXPECT_EQ(convert(u, {0x00, 0x41}).chars, (cps_t{0x41}));
    decoded later = convert(u, {0xFF, 0xFE, 0x00, 0x42});
    EXPECT_EQ(later.chars, (cps_t{0xFFFE, 0x42}));
    EXPECT_EQ(later.offsets, (offs_t{2, 4}));

    // reset starts a new document, whose own mark counts again.
    velnor::legacy_to_unicode r("utf_16");
    EXPECT_EQ(convert(r, {0xFF, 0xFE, 0x41, 0x00}).chars, (cps_t{0x41}));
    r.reset();
    decoded big = convert(r, {0xFE, 0xFF, 0x00, 0x41});
    EXPECT_EQ(big.chars, (cps_t{0x41}));
    EXPECT_EQ(big.offsets, (offs_t{2}));

    velnor::legacy_to_unicode only_mark("utf_8");
    EXPECT_TRUE(convert(only_mark, {0xEF, 0xBB, 0xBF}).chars.empty());
    EXPECT_EQ(convert(only_mark, {0x41}).offsets, (offs_t{3}));
}

TEST(LegacyToUnicode, EmptyInput) {
    velnor::legacy_to_unicode c("utf_8");
    character out[1];
    unsigned offsets[1];
    EXPECT_EQ(c.convert_byte_string(nullptr, 0, out, offsets, true), 0u);
}

bytes_t ascii(size_t n) { return bytes_t(n, 0x61); }

bytes_t operator+(bytes_t a, const bytes_t& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes_t utf16_ascii(size_t n) {
    bytes_t r;
    for (size_t i = 0; i < n; ++i) r.insert(r.end(), {0x00, 0x61});
    return r;
}

// A character cut by a call boundary comes once, in the later call, with the
// offset of its first byte: on the bulk path, the character path (full
// blocks) and the whole-buffer path (no offsets).
TEST(LegacyToUnicode, CutCharacterCarriedOver) {
    struct row {
        const char* name;
        const char* encoding;
        bytes_t first;
        bytes_t second;
        uint32_t cut;
        unsigned cut_offset;
        unsigned last_offset;  // of the B that ends the second call
    };
    const row rows[] = {
        {"utf_8 bulk", "utf_8", {0x41, 0xE2, 0x82}, {0xAC, 0x42}, 0x20AC, 1, 4},
        {"utf_8 by character", "utf_8", ascii(4094) + bytes_t{0xE2, 0x82}, {0xAC, 0x42}, 0x20AC, 4094, 4097},
        {"utf_8 four bytes", "utf_8", {0x41, 0xF0, 0x9F}, {0x98, 0x80, 0x42}, 0x1F600, 1, 5},
        {"shift_jis bulk", "shift_jis", {0x41, 0x93}, {0xFA, 0x42}, 0x65E5, 1, 3},
        {"shift_jis by character", "shift_jis", ascii(4095) + bytes_t{0x93}, {0xFA, 0x42}, 0x65E5, 4095, 4097},
        {"euc_jp", "euc_jp", {0x41, 0xC6}, {0xFC, 0x42}, 0x65E5, 1, 3},
        {"big5", "big5", {0x41, 0xA4}, {0xA4, 0x42}, 0x4E2D, 1, 3},
        {"gb_18030 four bytes", "gb_18030", {0x41, 0x94, 0x39}, {0xFC, 0x36, 0x42}, 0x1F600, 1, 5},
        {"gb_18030 by character", "gb_18030", ascii(4093) + bytes_t{0x94, 0x39, 0xFC}, {0x36, 0x42}, 0x1F600, 4093, 4097},
        {"utf_16 odd cut", "utf_16", {0x00, 0x41, 0x00}, {0xE9, 0x00, 0x42}, 0x65, 2, 4},
        {"utf_16 surrogate pair cut", "utf_16", {0x00, 0x41, 0xD8, 0x3D}, {0xDE, 0x00, 0x00, 0x42}, 0x1F600, 2, 6},
        {"utf_16 pair cut by a full block", "utf_16", utf16_ascii(2047) + bytes_t{0xD8, 0x3D},
         {0xDE, 0x00, 0x00, 0x42}, 0x1F600, 4094, 4098},
        {"ucs_4", "ucs_4", {0x00, 0x00, 0x00, 0x41, 0x00, 0x01}, {0xF6, 0x00, 0x00, 0x00, 0x00, 0x42}, 0x1F600, 4, 8},
    };
    for (const row& r : rows) {
        velnor::legacy_to_unicode c(r.encoding);
        decoded a = convert(c, r.first);
        for (uint32_t ch : a.chars) EXPECT_NE(ch, r.cut) << r.name;
        for (uint32_t ch : a.chars) EXPECT_NE(ch, 0xFFFDu) << r.name;
        decoded b = convert(c, r.second);
        ASSERT_FALSE(b.chars.empty()) << r.name;
        EXPECT_EQ(b.chars.front(), r.cut) << r.name;
        EXPECT_EQ(b.offsets.front(), r.cut_offset) << r.name;
        EXPECT_EQ(b.chars.back(), 0x42u) << r.name;
        EXPECT_EQ(b.offsets.back(), r.last_offset) << r.name;
    }

    velnor::legacy_to_unicode whole("utf_8");
    EXPECT_EQ(convert(whole, {0x41, 0xE2, 0x82}, false).chars, (cps_t{0x41}));
    EXPECT_EQ(convert(whole, {0xAC, 0x42}, false).chars, (cps_t{0x20AC, 0x42}));
}

// Blocks larger than any single pass: every byte comes out.
TEST(LegacyToUnicode, NothingOfALargeBlockIsDropped) {
    for (const char* enc : {"koi8_r", "utf_8", "shift_jis"}) {
        velnor::legacy_to_unicode c(enc);
        bytes_t in;
        for (int i = 0; i < 20000; ++i) in.push_back(static_cast<unsigned char>('a' + i % 26));
        decoded d = convert(c, in);
        ASSERT_EQ(d.chars.size(), in.size()) << enc;
        EXPECT_EQ(d.offsets.back(), in.size() - 1) << enc;
        EXPECT_EQ(d.chars.back(), static_cast<uint32_t>('a' + 19999 % 26)) << enc;
    }
    velnor::legacy_to_unicode sjis("shift_jis");
    bytes_t kanji;
    for (int i = 0; i < 5000; ++i) kanji.insert(kanji.end(), {0x93, 0xFA});
    decoded d = convert(sjis, kanji);
    ASSERT_EQ(d.chars.size(), 5000u);
    EXPECT_EQ(d.offsets[4999], 9998u);
}

// A compatibility decomposition longer than ten units is taken whole.
TEST(LegacyToUnicode, LongCompatibilityDecomposition) {
    decoded d = convert_once("utf_8", bytes_t{0xEF, 0xB7, 0xBA} + ascii(3), "NFKC");
    ASSERT_EQ(d.chars.size(), 18u + 3);
    EXPECT_EQ(d.chars[0], 0x635u);
    EXPECT_EQ(d.offsets[17], 0u);
    EXPECT_EQ(d.offsets[18], 3u);
    // Output beyond the announced room is refused, never written.
    velnor::legacy_to_unicode c("utf_8");
    c.set_normalization_mode("NFKD");
    try {
        convert(c, {0xEF, 0xB7, 0xBA});
        FAIL() << "no failure";
    } catch (const velnor::encoding_conversion_failure& f) {
        EXPECT_STREQ(f.what(), "Incorrect input data.");
    }
}

TEST(LegacyToUnicode, SizeCountsPendingBytes) {
    velnor::legacy_to_unicode u16("utf_16");
    EXPECT_EQ(u16.unicode_string_size(10), 20u);
    velnor::legacy_to_unicode u8("utf_8");
    convert(u8, {0x41, 0xE2, 0x82});
    EXPECT_EQ(u8.pending(), 2u);
    EXPECT_EQ(u8.unicode_string_size(1), 12u);
    u8.reset();
    EXPECT_EQ(u8.pending(), 0u);
    EXPECT_EQ(u8.consumed(), 0u);
}

TEST(LegacyToUnicode, EuroDecomposition) {
    std::u16string out;
    EXPECT_EQ(velnor::legacy_to_unicode::euro_decomposition(0xE9, out), 2u);
    EXPECT_EQ(out, (std::u16string{u'e', u'\u0301'}));
    EXPECT_EQ(velnor::legacy_to_unicode::euro_decomposition(0x1D5, out), 3u);
    EXPECT_EQ(out, (std::u16string{u'U', u'\u0308', u'\u0304'}));
    EXPECT_EQ(velnor::legacy_to_unicode::euro_decomposition(0x340, out), 1u);
    EXPECT_EQ(out, std::u16string(1, u'\u0340'));
    EXPECT_EQ(velnor::euro_decomposed_characters[0x41 - 12][0], 0x41);
    EXPECT_EQ(velnor::euro_decomposed_characters[0x41 - 12][1], 0);
}

// The ICU tables behind the multi-byte encodings read what documents in them
// hold: known codes give their characters after the kit's normalisation
// (NFKC for the Chinese and Japanese encodings, NFD otherwise). EUC-KR keeps
// the euro and registered signs, the Japanese encodings their JIS wave dash,
// double vertical line and minus sign, GB 18030 its four-byte forms, Big5 its
// punctuation and the Hong Kong additions.
TEST(LegacyTables, KnownCodesOfEveryMultiByteEncoding) {
    const struct {
        const char* encoding;
        bytes_t bytes;
        cps_t expected;
    } cases[] = {
    // shift_jis (NFKC)
    {"shift_jis", {0x81, 0x60}, {0x301C}},  // wave dash
    {"shift_jis", {0x81, 0x7C}, {0x2212}},  // minus sign
    {"shift_jis", {0x81, 0x61}, {0x2016}},  // double vertical line
    {"shift_jis", {0x81, 0x5F}, {0x005C}},  // fullwidth reverse solidus
    {"shift_jis", {0x82, 0xA0}, {0x3042}},  // hiragana letter a
    {"shift_jis", {0x88, 0xEA}, {0x4E00}},  // cjk unified ideograph-4e00
    {"shift_jis", {0x87, 0x40}, {0x0031}},  // circled digit one
    {"shift_jis", {0xFA, 0x40}, {0x0069}},  // small roman numeral one
    {"shift_jis", {0xED, 0x40}, {0x7E8A}},  // cjk unified ideograph-7e8a
    {"shift_jis", {0x5C}, {0x005C}},  // reverse solidus
    {"shift_jis", {0x7E}, {0x007E}},  // tilde
    {"shift_jis", {0xB1}, {0x30A2}},  // halfwidth katakana letter a
    {"shift_jis", {0x81, 0x91}, {0x00A2}},  // fullwidth cent sign
    {"shift_jis", {0x81, 0xCA}, {0x00AC}},  // fullwidth not sign
    {"shift_jis", {0x81, 0x40}, {0x0020}},  // ideographic space
    {"shift_jis", {0xEA, 0xA4}, {0x7199}},  // cjk unified ideograph-7199
    {"shift_jis", {0x88, 0x9F}, {0x4E9C}},  // cjk unified ideograph-4e9c
    {"shift_jis", {0x9F, 0xFC}, {0x6ECC}},  // cjk unified ideograph-6ecc
    {"shift_jis", {0xE0, 0x40}, {0x6F3E}},  // cjk unified ideograph-6f3e
    {"shift_jis", {0x83, 0x95}, {0x30F5}},  // katakana letter small ka
    {"shift_jis", {0x83, 0x96}, {0x30F6}},  // katakana letter small ke
    // euc_jp (NFKC)
    {"euc_jp", {0xA1, 0xC1}, {0x301C}},  // wave dash
    {"euc_jp", {0xA1, 0xDD}, {0x2212}},  // minus sign
    {"euc_jp", {0xA1, 0xC2}, {0x2016}},  // double vertical line
    {"euc_jp", {0xA4, 0xA2}, {0x3042}},  // hiragana letter a
    {"euc_jp", {0xB0, 0xEC}, {0x4E00}},  // cjk unified ideograph-4e00
    {"euc_jp", {0x8E, 0xB1}, {0x30A2}},  // halfwidth katakana letter a
    {"euc_jp", {0xAD, 0xA1}, {0x0031}},  // circled digit one
    {"euc_jp", {0x8F, 0xA2, 0xB7}, {0x007E}},  // fullwidth tilde
    {"euc_jp", {0x8F, 0xB0, 0xA1}, {0x4E02}},  // cjk unified ideograph-4e02
    {"euc_jp", {0xA1, 0xC0}, {0x005C}},  // fullwidth reverse solidus
    {"euc_jp", {0xA1, 0xEF}, {0x00A5}},  // fullwidth yen sign
    {"euc_jp", {0xF4, 0xA6}, {0x7199}},  // cjk unified ideograph-7199
    {"euc_jp", {0x5C}, {0x005C}},  // reverse solidus
    {"euc_jp", {0x7E}, {0x007E}},  // tilde
    // euc_kr (NFD)
    {"euc_kr", {0xA2, 0xE6}, {0x20AC}},  // euro sign
    {"euc_kr", {0xA2, 0xE7}, {0x00AE}},  // registered sign
    {"euc_kr", {0xB0, 0xA1}, {0x1100, 0x1161}},  // hangul syllable ga
    {"euc_kr", {0xC7, 0xD1}, {0x1112, 0x1161, 0x11AB}},  // hangul syllable han
    {"euc_kr", {0xA1, 0xA4}, {0x00B7}},  // middle dot
    {"euc_kr", {0x81, 0x41}, {0x1100, 0x1161, 0x11A9}},  // hangul syllable gagg
    {"euc_kr", {0xA3, 0xC1}, {0xFF21}},  // fullwidth latin capital letter a
    {"euc_kr", {0xA1, 0xAA}, {0x2015}},  // horizontal bar
    {"euc_kr", {0xA1, 0xCB}, {0xFFE0}},  // fullwidth cent sign
    {"euc_kr", {0xA1, 0xCD}, {0xFFE5}},  // fullwidth yen sign
    {"euc_kr", {0xA2, 0xA6}, {0xFF5E}},  // fullwidth tilde
    {"euc_kr", {0xA8, 0xE7}, {0x2460}},  // circled digit one
    // euc_cn (NFKC)
    {"euc_cn", {0xB0, 0xA1}, {0x554A}},  // cjk unified ideograph-554a
    {"euc_cn", {0xA1, 0xA4}, {0x00B7}},  // middle dot
    {"euc_cn", {0xA1, 0xAA}, {0x2014}},  // em dash
    {"euc_cn", {0x80}, {0x20AC}},  // euro sign
    {"euc_cn", {0x81, 0x40}, {0x4E02}},  // cjk unified ideograph-4e02
    {"euc_cn", {0xA3, 0xC1}, {0x0041}},  // fullwidth latin capital letter a
    {"euc_cn", {0xA1, 0xE9}, {0x00A2}},  // fullwidth cent sign
    {"euc_cn", {0xD7, 0xF9}, {0x5EA7}},  // cjk unified ideograph-5ea7
    {"euc_cn", {0xFE, 0x4F}, {0xFA29}},  // cjk compatibility ideograph-fa29
    {"euc_cn", {0xA6, 0xA1}, {0x0391}},  // greek capital letter alpha
    {"euc_cn", {0xA1, 0xA1}, {0x0020}},  // ideographic space
    {"euc_cn", {0xA3, 0xA4}, {0x00A5}},  // fullwidth yen sign
    // gb_18030 (NFKC)
    {"gb_18030", {0x81, 0x30, 0x81, 0x30}, {0x0080}},
    {"gb_18030", {0x84, 0x31, 0xA4, 0x39}, {0xFFFF}},
    {"gb_18030", {0x90, 0x30, 0x81, 0x30}, {0x10000}},
    {"gb_18030", {0xE3, 0x32, 0x9A, 0x35}, {0x10FFFF}},
    {"gb_18030", {0xA2, 0xE3}, {0x20AC}},  // euro sign
    {"gb_18030", {0xB0, 0xA1}, {0x554A}},  // cjk unified ideograph-554a
    {"gb_18030", {0x81, 0x39, 0xEF, 0x30}, {0x3401}},  // cjk unified ideograph-3401
    {"gb_18030", {0xA8, 0xBF}, {0x01F9}},  // latin small letter n with grave
    {"gb_18030", {0x82, 0x35, 0x8F, 0x33}, {0x9FA6}},  // cjk unified ideograph-9fa6
    {"gb_18030", {0x81, 0x30, 0x81, 0x32}, {0x0082}},
    {"gb_18030", {0x82, 0x36, 0xB9, 0x35}, {0xA638}},
    // big5 (NFKC)
    {"big5", {0xA4, 0x40}, {0x4E00}},  // cjk unified ideograph-4e00
    {"big5", {0xA1, 0x45}, {0x2027}},  // hyphenation point
    {"big5", {0xA1, 0x4E}, {0x3001}},  // small ideographic comma
    {"big5", {0xA1, 0xC3}, {0x0020, 0x0304}},  // fullwidth macron
    {"big5", {0xA1, 0xC5}, {0x02CD}},  // modifier letter low macron
    {"big5", {0xA1, 0xE3}, {0x007E}},  // fullwidth tilde
    {"big5", {0xA2, 0xCC}, {0x5341}},  // cjk unified ideograph-5341
    {"big5", {0xA2, 0xCE}, {0x5345}},  // cjk unified ideograph-5345
    {"big5", {0xC6, 0xA1}, {0x0031}},  // circled digit one
    {"big5", {0xF9, 0xFE}, {0x25A0}},  // halfwidth black square
    {"big5", {0xA3, 0xE1}, {0x20AC}},  // euro sign
    {"big5", {0xF9, 0xF9}, {0x2550}},  // box drawings double horizontal
    {"big5", {0xA1, 0x40}, {0x0020}},  // ideographic space
    {"big5", {0xA1, 0x4B}, {0x002E, 0x002E, 0x002E}},  // horizontal ellipsis
    {"big5", {0xA1, 0xAB}, {0x2035}},  // reversed prime
    };
    for (const auto& c : cases) {
        velnor::legacy_to_unicode t(c.encoding);
        std::vector<character> out(t.unicode_string_size(c.bytes.size()) + 4);
        std::vector<unsigned> offsets(out.size());
        unsigned long n = t.convert_byte_string(c.bytes.data(), c.bytes.size(), out.data(), offsets.data(), true);
        cps_t got;
        for (unsigned long i = 0; i < n; ++i)
            got.push_back(out[i].code());
        std::string hex;
        for (unsigned char b : c.bytes)
            hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
        EXPECT_EQ(got, c.expected) << c.encoding << " " << hex;
    }
    // Full blocks are converted character by character: the same readings.
    velnor::legacy_to_unicode sjis("shift_jis");
    bytes_t block;
    for (int i = 0; i < 2048; ++i)
        block.insert(block.end(), {0x81, static_cast<unsigned char>(i % 2 ? 0x60 : 0x7C)});
    std::vector<character> out(sjis.unicode_string_size(block.size()));
    std::vector<unsigned> offsets(out.size());
    ASSERT_EQ(sjis.convert_byte_string(block.data(), block.size(), out.data(), offsets.data(), true), 2048u);
    EXPECT_EQ(out[0].code(), 0x2212u);
    EXPECT_EQ(out[2047].code(), 0x301Cu);
    EXPECT_EQ(offsets[2047], 4094u);
}

}  // namespace

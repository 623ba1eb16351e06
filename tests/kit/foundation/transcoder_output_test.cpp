// Characters to bytes: the transcoder writes UTF-8 and the bytes of
// converters that convert each code point alone by itself, and hands text
// already in the mode's form to ICU without normalising it. Whatever road a
// text takes, the bytes must be those of the general road: the text's units
// (values past U+10FFFF as U+FFFD) normalised in the mode by ICU, then
// converted by ICU.
#include "kit/foundation/failure.h"
#include "kit/foundation/transcoder.h"
#include "kit/foundation/transcoder_icu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using velnor::character;
namespace icu = velnor::icu_bridge;

struct mode_case {
    const char* name;
    int32_t mode;
};
const mode_case modes[] = {
    {"NFC", icu::mode_nfc}, {"NFD", icu::mode_nfd}, {"NFKC", icu::mode_nfkc}, {"NFKD", icu::mode_nfkd}};

struct text_case {
    const char* what;
    std::u32string chars;
};

std::u32string repeated(const std::u32string& s, size_t times) {
    std::u32string r;
    for (size_t i = 0; i < times; ++i) r += s;
    return r;
}

const std::vector<text_case>& texts() {
    static const std::vector<text_case> cases = {
        {"empty", U""},
        {"ASCII", U"Hello, world! 0123 {x} ~ \\ $"},
        // Shift-JIS and EBCDIC tables move these.
        {"ASCII controls", std::u32string(U"a\u0001\u001A\u001C\u007F", 5) + char32_t(0) + U"b"},
        {"Latin-1", U"Gr\u00FC\u00DFe, caf\u00E9 \u00F1 \u00A5 \u00B5 \u00AA \u00BD\u00A0x \u00FF"},
        {"composes under NFC", U"e\u0301 A\u030A o\u0308\u0304 \u1100\u1161\u11A8"},
        {"decomposes under NFD", U"\u00E9\u00C5\u1E69\uAC01\u212B"},
        {"marks out of order", U"a\u0302\u0323 \u05D0\u05B1\u05B0 q\u0307\u0323"},
        {"mark alone first", U"\u0301a"},
        {"compatibility", U"\uFB01 \u2460 \uFF21\uFF22 \uFF76\uFF9E \u3000 \u2126"},
        {"CJK", U"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8 \u00A5\u203E \u301C\u2016"},
        {"outside the BMP", U"x\U0001F600y\U00020000z\U0001D15E\U0001D157\U0001D165"},
        // Each has a boundary before it but is not in the form of NFC
        // (U+1D15E), NFD (U+2F800), NFKC and NFKD (U+1D400).
        {"outside the BMP, changed alone", U"a\U0001D15Eb\U0002F800c\U0001D400"},
        {"surrogate values", std::u32string{0xD83D, 0xDE00, U'a', 0xD800, U'b', 0xDC00}},
        {"past the last code point", std::u32string{U'a', 0x110000, U'b', 0xFFFFFFFF, 0x7FFFFFFF}},
        {"long ASCII", repeated(U"abcdefghij", 70)},
        {"long mixed", repeated(U"ab\u00E9e\u0301\u65E5\U0001F600", 120)},
        {"Greek", U"\u0391\u03B8\u03AE\u03BD\u03B1 \u1F00"},
        // Characters whose normal forms take more bytes than six a
        // character and a byte-order mark.
        {"long normal forms", U"\U0001D160"},
        {"long normal forms", U"\uFDFA"},
        {"long normal forms", U"\u0958"},
        {"long normal forms", U"\uFB2C"},
        {"long normal forms", U"\u1F82\u0344\uAC01\u1E69"},
    };
    return cases;
}

// The bytes of the general road, in ample room.
std::string general_road(const char* encoding, int32_t mode, const std::u32string& chars) {
    if (chars.empty()) return {};
    std::u16string units;
    for (char32_t c : chars) {
        uint32_t cp = c > 0x10FFFF ? 0xFFFD : static_cast<uint32_t>(c);
        if (cp > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    std::u16string normalized;
    EXPECT_FALSE(icu::is_failure(icu::normalize(mode, units.data(), static_cast<int32_t>(units.size()), normalized)));
    icu::converter c;
    EXPECT_FALSE(icu::is_failure(c.open(encoding)));
    std::string out(4 * normalized.size() + 64, '\0');
    int32_t status = 0;
    const int32_t n = c.from_unicode(&out[0], static_cast<int32_t>(out.size()), normalized.data(),
                                     static_cast<int32_t>(normalized.size()), status);
    EXPECT_FALSE(icu::is_failure(status)) << encoding;
    out.resize(static_cast<size_t>(n));
    return out;
}

// What the transcoder writes into exactly the room it asks for (a heap
// block, so that a write past it is caught), checked to end with a NUL
// where the room allows.
std::string transcoded(velnor::unicode_to_legacy& transcoder, const std::u32string& s) {
    const std::vector<character> chars(s.begin(), s.end());
    const velnor::text t(chars.data(), chars.size());
    std::vector<unsigned char> out(transcoder.byte_string_size(t), 0xEE);
    unsigned long n = 0;
    try {
        n = transcoder.convert_unicode_string(t, out.data(), false, true);
    } catch (const velnor::encoding_conversion_failure& f) {
        return std::string("refused: ") + f.what();
    }
    EXPECT_LE(n, out.size());
    if (n > 0 && n < out.size()) {
        EXPECT_EQ(out[n], 0);
    }
    return std::string(out.begin(), out.begin() + std::min<size_t>(n, out.size()));
}

// What convert_into writes into `out`, kept from text to text as a caller
// keeps it.
std::string transcoded_into(velnor::unicode_to_legacy& transcoder, const std::u32string& s,
                            std::vector<unsigned char>& out) {
    const std::vector<character> chars(s.begin(), s.end());
    const velnor::text t(chars.data(), chars.size());
    unsigned long n = 0;
    try {
        n = transcoder.convert_into(t, out);
    } catch (const velnor::encoding_conversion_failure& f) {
        return std::string("refused: ") + f.what();
    }
    if (n > 0) {
        EXPECT_LT(n, out.size());
    }
    return std::string(out.begin(), out.begin() + std::min<size_t>(n, out.size()));
}

// UTF-8, single-byte tables with and without ASCII as it is (EBCDIC), a
// multi-byte table that moves a few ASCII controls, stateful EBCDIC with
// mappings of code point sequences, and encodings with a byte-order mark.
const char* const encodings[] = {"utf_8",    "cp_1252",   "us_ascii", "iso_8859_7", "koi8_r",
                                 "ibm-037",  "shift_jis", "euc_jp",   "gb_18030",   "big5",
                                 "ibm-1390", "utf_16",    "ucs_4"};

TEST(UnicodeToLegacy, EveryRoadGivesTheBytesOfTheGeneralRoad) {
    for (const char* encoding : encodings) {
        for (const mode_case& m : modes) {
            // One transcoder for all texts, as a caller keeps it.
            velnor::unicode_to_legacy transcoder(encoding);
            transcoder.set_normalization_mode(m.name);
            std::vector<unsigned char> kept;
            for (const text_case& c : texts()) {
                const std::string general = general_road(encoding, m.mode, c.chars);
                EXPECT_EQ(transcoded(transcoder, c.chars), general) << encoding << " " << m.name << ": " << c.what;
                std::vector<unsigned char> fresh;
                EXPECT_EQ(transcoded_into(transcoder, c.chars, fresh), general)
                    << encoding << " " << m.name << ": " << c.what << " (into a new buffer)";
                EXPECT_EQ(transcoded_into(transcoder, c.chars, kept), general)
                    << encoding << " " << m.name << ": " << c.what << " (into a kept buffer)";
            }
        }
    }
}

// Code points marked as written as they are convert to their own values,
// alone and all together, by the general road; encodings of wide units and
// EBCDIC mark none of the letters, and a table that moves ASCII controls
// leaves those unmarked.
TEST(UnicodeToLegacy, CodePointsMarkedAsTheyAreConvertToTheirOwnBytes) {
    for (const char* encoding : encodings) {
        for (const mode_case& m : modes) {
            velnor::unicode_to_legacy transcoder(encoding);
            transcoder.set_normalization_mode(m.name);
            const bool* as_is = transcoder.ascii_as_is();
            std::u32string marked;
            for (char32_t cp = 0; cp < 0x80; ++cp) {
                if (!as_is || !as_is[cp]) continue;
                marked += cp;
                EXPECT_EQ(general_road(encoding, m.mode, std::u32string(1, cp)), std::string(1, static_cast<char>(cp)))
                    << encoding << " " << m.name << " U+" << std::hex << static_cast<unsigned>(cp);
            }
            EXPECT_EQ(general_road(encoding, m.mode, marked), std::string(marked.begin(), marked.end()))
                << encoding << " " << m.name;
            const std::string name = encoding;
            if (name == "utf_8" || name == "cp_1252" || name == "us_ascii") {
                EXPECT_EQ(marked.size(), 0x80u) << encoding;
            }
            if (name == "utf_16" || name == "ucs_4" || name == "ibm-037") {
                EXPECT_EQ(marked.find(U'a'), std::u32string::npos) << encoding;
            }
        }
    }
}

// A text longer than the units kept from call to call, then short ones.
TEST(UnicodeToLegacy, LongTextThenShortOnes) {
    for (const char* encoding : {"utf_8", "shift_jis"}) {
        velnor::unicode_to_legacy transcoder(encoding);
        for (const std::u32string& s : {repeated(U"ab\u00E9e\u0301\u65E5\U0001F600", 10000), std::u32string(U"e\u0301"),
                                        std::u32string(U"abc")})
            EXPECT_EQ(transcoded(transcoder, s), general_road(encoding, icu::mode_nfc, s)) << encoding << " " << s.size();
    }
}

// The same text in one mode, then another: nothing learned in one mode
// leaks into the next.
TEST(UnicodeToLegacy, ModeChangesBetweenCalls) {
    for (const char* encoding : {"utf_8", "cp_1252"}) {
        velnor::unicode_to_legacy transcoder(encoding);
        const std::u32string s = U"caf\u00E9 \u00BD e\u0301";
        for (int round = 0; round < 2; ++round) {
            for (const mode_case& m : modes) {
                transcoder.set_normalization_mode(m.name);
                EXPECT_EQ(transcoded(transcoder, s), general_road(encoding, m.mode, s))
                    << encoding << " " << m.name;
            }
        }
    }
}

}  // namespace

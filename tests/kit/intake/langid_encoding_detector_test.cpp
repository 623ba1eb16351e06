/*
 * Tests the encoding detector, its per-family verifiers and the charset finder. A detector built
 * from encoding names groups them into verifiers kept in a fixed family order, whatever order the
 * names came in. detect runs the verifiers over the bytes and reports the names of every verifier
 * whose rule holds, in that order. Names can be added or cleared later, and a name no family
 * claims goes to a default verifier. Every input is copied into a heap block of exactly its size
 * so that reads past the end show up under the address sanitizer.
 */
#include "kit/intake/langid_encoding_detector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velnor {
namespace {

// Wraps each literal in char_ptr to build the name list a detector takes.
resizable_array<char_ptr> names(std::initializer_list<const char*> list) {
    resizable_array<char_ptr> out;
    for (const char* n : list)
        out.push_back(char_ptr(n));
    return out;
}

// Returns the candidate names as strings, in the order detect filled them.
std::vector<std::string> detect(const encoding_detector& d, const std::vector<unsigned char>& bytes) {
    // The bytes go into a heap block of exactly their size, so that a
    // verifier reading past the input is caught by the address sanitizer.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() ? bytes.size() : 1]);
    for (size_t i = 0; i < bytes.size(); ++i)
        exact[i] = bytes[i];
    resizable_array<char_ptr> candidates;
    d.detect(exact.get(), bytes.size(), candidates);
    std::vector<std::string> out;
    for (unsigned long i = 0; i < candidates.size(); ++i)
        out.push_back(candidates[i].ptr());
    return out;
}

// The bytes of a C string without its terminator.
std::vector<unsigned char> bytes_of(const char* s) { return std::vector<unsigned char>(s, s + std::string(s).size()); }

// Encoding names the verifiers report, in the detector's order.
std::vector<std::string> verifier_names(const encoding_detector& d) {
    std::vector<std::string> out;
    for (auto v = d.verifiers().begin(); v != d.verifiers().end(); ++v)
        out.push_back((*v)->encoding_name());
    return out;
}

std::vector<std::string> encodings_of(const encoding_verifier& v) {
    std::vector<std::string> out;
    for (auto n = v.encodings().begin(); n != v.encodings().end(); ++n)
        out.push_back(n->ptr());
    return out;
}

// Steps n verifiers from the first; the caller keeps n below the count of verifiers.
const encoding_verifier& nth(const encoding_detector& d, int n) {
    auto v = d.verifiers().begin();
    while (n-- > 0)
        ++v;
    return **v;
}

typedef std::vector<std::string> strings;

TEST(LangidEncodingDetector, SevenBitInputStopsAtTheAsciiFamily) {
    encoding_detector d(names({"cp_1252", "shift_jis", "euc_jp", "utf_8"}));
    // Of the four names given, only cp_1252, held by the ASCII family, comes back for seven-bit
    // input.
    EXPECT_EQ(detect(d, bytes_of("hello")), strings({"cp_1252"}));
}

TEST(LangidEncodingDetector, EveryFamilyWhoseRuleHoldsIsACandidateInFixedOrder) {
    encoding_detector d(names({"cp_1252", "shift_jis", "euc_jp", "utf_8"}));
    // 0x82 0xA0 0x41 fails the ASCII and EUC-JP rules but passes one_byte (cp_1252), Shift-JIS and
    // the default verifier (utf_8); the result follows the verifier order.
    EXPECT_EQ(detect(d, {0x82, 0xA0, 0x41}), strings({"cp_1252", "shift_jis", "utf_8"}));
}

TEST(LangidEncodingDetector, VerifiersFollowTheFamilyOrderWhateverTheNameOrder) {
    encoding_detector d(names({"utf_8", "euc_kr", "ucs4", "big5", "ucs2", "euc_cn", "euc_jp", "shift_jis",
                               "koi8_r", "cp_1250"}));
    // Ten names give ten verifiers: koi8_r and cp_1250 bring in ascii and one_byte, euc_kr gets an
    // EUC-CN verifier of its own, and utf_8 lands in default.
    EXPECT_EQ(verifier_names(d), strings({"ascii", "one_byte", "shift_jis", "euc_jp", "euc_cn", "big5", "ucs2",
                                          "ucs4", "euc_cn", "default"}));
    // The second EUC-CN verifier is the one of EUC-KR.
    EXPECT_EQ(encodings_of(nth(d, 8)), strings({"euc_kr"}));
}

TEST(LangidEncodingDetector, NamesOfAFamilyAreSortedWithoutDuplicates) {
    // cp_1252 is given twice and ascii is given as a name: the ASCII verifier takes cp_1250 and
    // cp_1252 but not koi8_r or ascii, while one_byte takes all four, sorted.
    encoding_detector d(names({"koi8_r", "cp_1252", "ascii", "cp_1252", "cp_1250"}));
    ASSERT_EQ(verifier_names(d), strings({"ascii", "one_byte"}));
    EXPECT_EQ(encodings_of(nth(d, 0)), strings({"cp_1250", "cp_1252"}));
    EXPECT_EQ(encodings_of(nth(d, 1)), strings({"ascii", "cp_1250", "cp_1252", "koi8_r"}));
}

TEST(LangidEncodingDetector, AZeroByteLeavesOnlyTheAcceptingFamilies) {
    encoding_detector d(names({"cp_1252", "ucs2", "ucs4", "utf_16"}));
    EXPECT_EQ(detect(d, {'a', 0, 'b', 0}), strings({"ucs2", "ucs4", "utf_16"}));
    // ucs2 and ucs4 are candidates whatever the input.
    EXPECT_EQ(detect(d, {0xFF, 0xFE}), strings({"cp_1252", "ucs2", "ucs4", "utf_16"}));
}

TEST(LangidEncodingDetector, AddingAnEncodingLater) {
    encoding_detector d(names({"cp_1252", "euc_kr", "utf_8"}));
    // The constructor already put euc_kr in the EUC-CN verifier, so afterwards it appears at index
    // 2 and also at index 3 beside utf_8.
    d.add_encoding("euc_kr");  // no verifier reports the name euc_kr: the default one takes it
    // cp_1250 joins both the ascii and one_byte verifiers, sorted before cp_1252.
    d.add_encoding("cp_1250");
    EXPECT_EQ(encodings_of(nth(d, 0)), strings({"cp_1250", "cp_1252"}));
    EXPECT_EQ(encodings_of(nth(d, 1)), strings({"cp_1250", "cp_1252"}));
    EXPECT_EQ(encodings_of(nth(d, 2)), strings({"euc_kr"}));
    EXPECT_EQ(encodings_of(nth(d, 3)), strings({"euc_kr", "utf_8"}));
}

TEST(LangidEncodingDetector, ClearedVerifiersStayAndTakeNamesAgain) {
    encoding_detector d(names({"cp_1252", "shift_jis", "utf_8"}));
    // Clearing drops the names but keeps all four verifiers, so detect returns nothing until a
    // name is added again.
    d.clear_all_encodings();
    EXPECT_EQ(verifier_names(d).size(), 4u);
    EXPECT_TRUE(detect(d, {0x82, 0xA0, 0x41}).empty());
    d.add_encoding("shift_jis");
    EXPECT_EQ(detect(d, {0x82, 0xA0, 0x41}), strings({"shift_jis"}));
}

TEST(LangidEncodingDetector, ANameWithoutAVerifierGetsOne) {
    // With no names there is no verifier; the two names added bring in three, kept in family
    // order.
    encoding_detector empty(resizable_array<char_ptr>{});
    EXPECT_TRUE(empty.verifiers().empty());
    empty.add_encoding("shift_jis");
    empty.add_encoding("cp_1252");
    EXPECT_EQ(verifier_names(empty), strings({"ascii", "one_byte", "shift_jis"}));
    // cp_1252 passes through one_byte and shift_jis through its own verifier; for the seven-bit
    // "hi" only the ASCII family answers.
    EXPECT_EQ(detect(empty, {0x82, 0xA0, 0x41}), strings({"cp_1252", "shift_jis"}));
    EXPECT_EQ(detect(empty, bytes_of("hi")), strings({"cp_1252"}));
}

// One byte sequence and the verdict each multibyte verifier must give on it.
struct verifier_case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool shift_jis, euc_jp, euc_cn, big5;
};

TEST(LangidEncodingVerifiers, MultiByteRules) {
    // Empty, lone lead byte and seven-bit input fail every rule, so each needs at least one
    // complete multibyte character; a trailing 0xFF is not judged; 0x7F and 0x80 leads fail all
    // four.
    const verifier_case cases[] = {
        {"empty", {}, false, false, false, false},
        {"one lead byte alone", {0xA4}, false, false, false, false},
        {"seven-bit only", {'a', 'b', 'c'}, false, false, false, false},
        {"one double-byte character", {0xA4, 0xA2}, true, true, true, true},
        {"letter then double-byte character", {'A', 0xC6, 0xFC}, true, true, true, true},
        {"two double-byte characters", {0xC6, 0xFC, 0xCB, 0xDC}, true, true, true, true},
        {"0xFD lead", {0xFD, 0xA1}, false, true, true, true},
        {"Shift-JIS lead and trail", {0x82, 0xA0, 0x41}, true, false, false, false},
        {"Shift-JIS trail below 0xA1", {0x93, 0x40, 'x'}, true, false, false, false},
        {"half-width katakana", {0xB1, 'a'}, true, false, false, true},
        {"half-width katakana 0xDF", {0xDF, 'a'}, true, false, false, true},
        {"EUC-JP katakana", {0x8E, 0xB1, 'a'}, true, true, false, false},
        {"EUC-JP katakana 0xDF", {0x8E, 0xDF, 'a'}, true, true, false, false},
        {"EUC-JP three bytes", {0x8F, 0xB0, 0xA1, 'a'}, true, true, false, false},
        {"EUC-JP three bytes cut by the end", {'a', 0x8F, 0xB0}, true, false, false, false},
        {"EUC-JP bad third byte", {0x8F, 0xB0, 0x41, 'a'}, true, false, false, false},
        {"Big5 trail in 0x40..0x7E", {0xA4, 0x40, 'a'}, true, false, false, true},
        {"white-space trail", {0xA4, 0x20, 'a'}, true, false, true, true},
        {"0x80 lead", {0x80, 0xA1, 'a'}, false, false, false, false},
        {"0x7F lead", {0x7F, 0xA1, 'a'}, false, false, false, false},
        {"last byte is not judged", {0xA4, 0xA2, 0xFF}, true, true, true, true},
    };
    shift_jis_encoding_verifier sjis;
    euc_jp_encoding_verifier eucjp;
    euc_cn_encoding_verifier euccn;
    big5_encoding_verifier big5;
    for (const auto& c : cases) {
        // Each case gets an exact-size heap copy, as in detect above.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[c.bytes.size() ? c.bytes.size() : 1]);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            exact[i] = c.bytes[i];
        const unsigned char* b = exact.get();
        unsigned long n = c.bytes.size();
        EXPECT_EQ(sjis.is_valid(b, n), c.shift_jis) << c.what;
        EXPECT_EQ(eucjp.is_valid(b, n), c.euc_jp) << c.what;
        EXPECT_EQ(euccn.is_valid(b, n), c.euc_cn) << c.what;
        EXPECT_EQ(big5.is_valid(b, n), c.big5) << c.what;
    }
}

TEST(LangidEncodingVerifiers, SingleByteRules) {
    ascii_encoding_verifier ascii;
    one_byte_encoding_verifier one;
    const unsigned char plain[] = {'a', 0x7E};
    const unsigned char high[] = {'a', 0x7F};
    const unsigned char zero[] = {'a', 0};
    // A length of zero is valid ASCII.
    EXPECT_TRUE(ascii.is_valid(plain, 0));
    EXPECT_TRUE(ascii.is_valid(plain, 2));
    // 0x7F fails the ASCII rule but passes one_byte; a zero byte fails both.
    EXPECT_FALSE(ascii.is_valid(high, 2));
    EXPECT_FALSE(ascii.is_valid(zero, 2));
    EXPECT_TRUE(one.is_valid(high, 2));
    EXPECT_FALSE(one.is_valid(zero, 2));
    // Only the ASCII verifier reports itself as the best candidate.
    EXPECT_TRUE(ascii.is_best_candidate());
    EXPECT_FALSE(one.is_best_candidate());
}

struct charset_case {
    const char* input;
    const char* expected;
};

TEST(LangidCharsetFinder, FindsTheDeclaredCharset) {
    // The value is lowercased and read after a charset inside a content attribute or as a meta
    // charset attribute, quoted or not; a quote inside the content value, a charset inside another
    // attribute, or a bare charset outside any element give an empty name.
    const charset_case cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", "iso-8859-1"},
        {"<META CONTENT='text/html;CHARSET = Shift_JIS'>", "shift_jis"},
        {"<meta content=text/html;charset=utf-8>", "utf-8"},
        {"<meta content=\"text/html\">", ""},
        {"<meta content=\"text/html; charset=\"utf-8\">", ""},
        {"<meta charset=\"utf-8\" content=\"x\">", "utf-8"},
        {"<meta charset=UTF-8>", "utf-8"},
        {"<meta charset='koi8-r'>", "koi8-r"},
        {"<meta name=\"charset=x\">", ""},
        {"<meta content=\"x charset; charset=koi8-r\">", "koi8-r"},
        {"content charset=", ""},
        {"charset=utf-8", ""},
        {"", ""},
    };
    charset_finder finder;
    for (const auto& c : cases) {
        std::string in(c.input);
        // One spare byte keeps the block non-empty for the empty case; the length passed leaves it
        // out.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[in.size() + 1]);
        for (size_t i = 0; i < in.size(); ++i)
            exact[i] = static_cast<unsigned char>(in[i]);
        // When no charset is found the result is an empty string, not a null pointer.
        EXPECT_STREQ(finder.find_charset(exact.get(), in.size()).ptr(), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace velnor

/*
 * Tests the converters between encoded bytes and Unicode characters: which names each direction
 * accepts, the exact refusal messages, output bytes for every supported encoding, input with
 * normalisation, and the reader-side holder that keeps or rebuilds a converter as the encoding
 * changes. Input goes through x_to_unicode_converter, whose output buffer is sized by
 * unicode_string_size; output goes through unicode_to_x_converter wrapped in
 * conversion_to_byte_string, which holds the resulting bytes. A converter whose encoding change
 * was refused keeps the rejected name and throws encoding_not_supported on every later use until a
 * supported name is set again.
 */
#include "kit/foundation/converter.h"

#include "kit/foundation/failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velnor::character;
using bytes_t = std::vector<unsigned char>;
using cps_t = std::vector<uint32_t>;

// Builds one character from each code point in turn.
std::vector<character> chars_of(const cps_t& cps) { return std::vector<character>(cps.begin(), cps.end()); }

// Converts code points to bytes in the named encoding and checks that a zero byte sits just past
// the reported size, so ptr() can be used as a C string.
bytes_t to_bytes(const char* encoding, const cps_t& cps) {
    velnor::unicode_to_x_converter c(encoding);
    std::vector<character> chars = chars_of(cps);
    velnor::conversion_to_byte_string r(c, velnor::text(chars.data(), chars.size()), false, true);
    EXPECT_EQ(r.ptr()[r.size()], 0) << encoding;
    return bytes_t(r.ptr(), r.ptr() + r.size());
}

// Sizes the output as unicode_string_size plus one slot, gives an offset array of the same length,
// and keeps only the n characters convert_byte_string reports.
cps_t from_bytes(velnor::x_to_unicode_converter& c, const bytes_t& in) {
    std::vector<character> out(c.unicode_string_size(in.size()) + 1);
    std::vector<unsigned> offsets(out.size());
    unsigned long n = c.convert_byte_string(in.data(), in.size(), out.data(), offsets.data(), true);
    cps_t r;
    for (unsigned long i = 0; i < n; ++i) r.push_back(out[i].code());
    return r;
}

// Constructs a converter for the chosen direction and returns "accepted" if nothing is thrown,
// otherwise the refusal text after checking its error number.
std::string refusal_of(const char* name, bool input) {
    try {
        if (input)
            velnor::x_to_unicode_converter c(name);
        else
            velnor::unicode_to_x_converter c(name);
    } catch (const velnor::encoding_not_supported& f) {
        EXPECT_EQ(f.error_number(), velnor::ENCODING_NOT_SUPPORTED_ERROR);
        return f.what();
    }
    return "accepted";
}

TEST(ConverterFronts, AcceptExactlyTheListedNames) {
    const char* both[] = {"shift_jis",  "euc_jp",     "euc_kr",     "euc_cn",     "big5",
                          "cp_1252",    "utf_8",      "utf_16",     "ucs_2",      "ucs_4",
                          "iso_8859_2", "iso_8859_5", "iso_8859_6", "iso_8859_7", "iso_8859_9",
                          "cp_1250",    "cp_1251",    "cp_1253",    "cp_1256",    "koi8_r",
                          "gb_18030",   "tis_620"};
    for (const char* name : both) {
        EXPECT_EQ(refusal_of(name, true), "accepted") << name;
        EXPECT_EQ(refusal_of(name, false), "accepted") << name;
    }
    // The ASCII names are accepted for output only; the input side refuses them like any unknown
    // name.
    for (const char* name : {"us_ascii", "us-ascii"}) {
        EXPECT_EQ(refusal_of(name, false), "accepted") << name;
        EXPECT_EQ(refusal_of(name, true), std::string("\"") + name + "\" is not supported by Platform.");
    }
}

TEST(ConverterFronts, ExactErrorTexts) {
    struct row {
        const char* name;
        const char* text;
    };
    // Names match exactly: case or hyphen variants of accepted names are refused, and a null name
    // is reported the same way as an empty one.
    const row rows[] = {
        {"UTF-8", "\"UTF-8\" is not supported by Platform."},
        {"utf-8", "\"utf-8\" is not supported by Platform."},
        {"Shift_JIS", "\"Shift_JIS\" is not supported by Platform."},
        {"latin1", "\"latin1\" is not supported by Platform."},
        {"", "\"\" is not supported by Platform."},
        {nullptr, "\"\" is not supported by Platform."},
    };
    for (const row& r : rows) {
        EXPECT_EQ(refusal_of(r.name, true), r.text);
        EXPECT_EQ(refusal_of(r.name, false), r.text);
    }
    try {
        velnor::x_to_unicode_converter c("UTF-8");
    } catch (const velnor::encoding_not_supported& f) {
        // The rejected name is kept verbatim in the exception.
        EXPECT_STREQ(f.encoding(), "UTF-8");
    }
}

TEST(ConverterFronts, SetEncodingStartsAFreshTranscoder) {
    velnor::x_to_unicode_converter c("utf_8");
    c.set_normalization_mode("NFC");
    // With NFC set, the decomposed input comes out as one composed character.
    EXPECT_EQ(from_bytes(c, {0x65, 0xCC, 0x81}), (cps_t{0xE9}));
    std::string same = "utf_8";
    // A different string with the same text still builds a fresh transcoder, so the NFC mode set
    // above is gone and the input stays decomposed.
    c.set_encoding(same.c_str());
    EXPECT_EQ(from_bytes(c, {0x65, 0xCC, 0x81}), (cps_t{0x65, 0x301}));
    // The stored copy itself keeps the transcoder.
    c.set_normalization_mode("NFC");
    c.set_encoding(c.encoding());
    EXPECT_EQ(from_bytes(c, {0x65, 0xCC, 0x81}), (cps_t{0xE9}));
    // Switching to another encoding decodes the same kind of single byte with the new table.
    c.set_encoding("koi8_r");
    EXPECT_EQ(from_bytes(c, {0xF0}), (cps_t{0x41F}));
}

// After a refused change there is no transcoder: every use says so.
TEST(ConverterFronts, UseAfterRefusedChangeIsAnError) {
    velnor::x_to_unicode_converter in("utf_8");
    // The rejected name replaces the stored one even though the change failed.
    EXPECT_THROW(in.set_encoding("UTF-8"), velnor::encoding_not_supported);
    EXPECT_STREQ(in.encoding(), "UTF-8");
    unsigned char b[1] = {0x41};
    character out[4];
    unsigned offsets[4];
    try {
        in.convert_byte_string(b, 1, out, offsets, true);
        FAIL() << "converted";
    } catch (const velnor::encoding_not_supported& f) {
        EXPECT_STREQ(f.what(), "\"UTF-8\" is not supported by Platform.");
    }
    EXPECT_THROW(in.unicode_string_size(1), velnor::encoding_not_supported);
    EXPECT_THROW(in.reset(), velnor::encoding_not_supported);
    // Setting a supported name again restores normal conversion.
    in.set_encoding("utf_8");
    EXPECT_EQ(from_bytes(in, {0x41}), (cps_t{0x41}));

    velnor::unicode_to_x_converter o("utf_8");
    // "ascii" is not in the output list, so the output side fails in the same way.
    EXPECT_THROW(o.set_encoding("ascii"), velnor::encoding_not_supported);
    character a[1] = {character(0x41)};
    velnor::text t(a, 1);
    EXPECT_THROW(o.byte_string_size(t), velnor::encoding_not_supported);
    unsigned char buf[16];
    EXPECT_THROW(o.convert_unicode_string(t, buf, false, false), velnor::encoding_not_supported);
}

// Every output encoding, bytes from the code pages by hand.
TEST(ConverterFronts, OutputToEveryEncoding) {
    struct row {
        const char* encoding;
        cps_t in;
        bytes_t out;
    };
    // Several rows feed a decomposed sequence that must come out as a single precomposed byte or
    // byte pair, as the second euc_kr row and the koi8_r row also show, so output composes such
    // sequences before encoding.
    const row rows[] = {
        {"euc_jp", {0x65E5, 0x41}, {0xC6, 0xFC, 0x41}},
        {"shift_jis", {0x65E5, 0x41}, {0x93, 0xFA, 0x41}},
        {"euc_kr", {0xD55C}, {0xC7, 0xD1}},
        {"euc_kr", {0x1112, 0x1161, 0x11AB}, {0xC7, 0xD1}},
        {"euc_cn", {0x4E2D}, {0xD6, 0xD0}},
        {"big5", {0x4E2D, 0x6587}, {0xA4, 0xA4, 0xA4, 0xE5}},
        {"cp_1252", {0x41, 0x301}, {0xC1}},
        {"cp_1252", {0x20AC}, {0x80}},
        {"utf_8", {0x65, 0x301, 0x1F600}, {0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}},
        // The Unicode forms go out after a mark in the machine's byte order
        // (little-endian on the machines this kit is built for).
        {"utf_16", {0x41}, {0xFF, 0xFE, 0x41, 0x00}},
        {"ucs_2", {0x41}, {0xFF, 0xFE, 0x41, 0x00}},
        {"us_ascii", {0x41, 0x42}, {0x41, 0x42}},
        {"us-ascii", {0x41}, {0x41}},
        // One character and its mark: more than six bytes.
        {"ucs_4", {0x41}, {0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}},
        {"iso_8859_2", {0x43, 0x30C}, {0xC8}},
        {"iso_8859_5", {0x411}, {0xB1}},
        {"iso_8859_6", {0x639}, {0xD9}},
        {"iso_8859_7", {0x3B1, 0x301}, {0xDC}},
        {"iso_8859_9", {0x11F}, {0xF0}},
        {"cp_1250", {0x10C}, {0xC8}},
        {"cp_1251", {0x411}, {0xC1}},
        {"cp_1253", {0x3B1}, {0xE1}},
        {"cp_1256", {0x639}, {0xDA}},
        {"koi8_r", {0x41F, 0x438, 0x306}, {0xF0, 0xCA}},
        {"gb_18030", {0x4E2D, 0x1F600}, {0xD6, 0xD0, 0x94, 0x39, 0xFC, 0x36}},
        {"tis_620", {0xE01}, {0xA1}},
    };
    // On a mismatch the encoding name identifies the failing row.
    for (const row& r : rows) EXPECT_EQ(to_bytes(r.encoding, r.in), r.out) << r.encoding;
}

// No encoding holds a value past U+10FFFF: it goes out as U+FFFD.
TEST(ConverterFronts, OutputOfValuesPastTheLastCodePoint) {
    // Both 0x110000 and 0xFFFFFFFE come out as the three bytes of U+FFFD, after the single byte
    // for 0x41.
    EXPECT_EQ(to_bytes("utf_8", {0x41, 0x110000, 0xFFFFFFFE}),
              (bytes_t{0x41, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
    // In utf_16 the replacement follows the two-byte mark.
    EXPECT_EQ(to_bytes("utf_16", {0xFFFFFFFF}), (bytes_t{0xFF, 0xFE, 0xFD, 0xFF}));
}

TEST(ConverterFronts, OutputIgnoresNormalisationModeAndEmptyText) {
    velnor::unicode_to_x_converter c("utf_8");
    // NFD has no effect on output: the single input character stays one two-byte sequence.
    c.set_normalization_mode("NFD");
    std::vector<character> e = chars_of({0xE9});
    velnor::conversion_to_byte_string r(c, velnor::text(e.data(), 1), false, true);
    EXPECT_EQ(bytes_t(r.ptr(), r.ptr() + r.size()), (bytes_t{0xC3, 0xA9}));

    // An empty text still gives a buffer with a zero byte at ptr()[0].
    velnor::conversion_to_byte_string empty(c, velnor::text(), false, true);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.ptr()[0], 0);
}

// The reader's converter: kept while the encoding stays, made anew (with its
// state) when it changes or was dropped; a cut character waits in it until
// more bytes come or the input ends.
TEST(UnicodeConverter, FollowsTheEncodingAndFlushesACutCharacter) {
    velnor::unicode_converter c;
    // A fresh holder has no converter and tests false.
    EXPECT_FALSE(c);
    // use returns true only when it builds a new converter; the same name again returns false and
    // keeps the same object, as the pointer check shows.
    EXPECT_TRUE(c.use("utf_8"));
    velnor::x_to_unicode_converter* first = c.get();
    EXPECT_FALSE(c.use("utf_8"));
    EXPECT_EQ(c.get(), first);

    const unsigned char bytes[] = {'a', 0xC3};
    character out[8];
    unsigned int offsets[8];
    // The trailing 0xC3 starts a character the two bytes do not finish, so only 'a' is returned
    // and one byte is held as pending.
    EXPECT_EQ(c->convert_byte_string(bytes, 2, out, offsets, true), 1u);
    EXPECT_EQ(c->pending(), 1u);
    // flush turns the held byte into one 0xFFFD at the offset of the byte that began it and
    // empties pending, so a second flush returns 0.
    EXPECT_EQ(c->flush(out, offsets), 1u);
    EXPECT_EQ(out[0].code(), 0xFFFDu);
    EXPECT_EQ(offsets[0], 1u);
    EXPECT_EQ(c->pending(), 0u);
    EXPECT_EQ(c->flush(out, offsets), 0u);

    EXPECT_TRUE(c.use("cp_1252"));
    EXPECT_STREQ(c.encoding(), "cp_1252");
    // drop discards the converter, so using the same name again builds a new one and returns true.
    c.drop();
    EXPECT_FALSE(c);
    EXPECT_TRUE(c.use("cp_1252"));
    // An unknown name throws rather than returning false.
    EXPECT_THROW(c.use("klingon"), velnor::encoding_not_supported);
}

}  // namespace

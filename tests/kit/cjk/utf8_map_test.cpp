// The UTF-8 map of a segment: dropped white space, sentences, unit ends and
// the way back from bytes to document offsets.

#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/utf8_map.h"
#include "kit/foundation/failure.h"
#include "kit/intake/segment.h"
#include "tests/support/intake/test_platform.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velnor::character;
using velnor::text;
using velnor::utf8_text_to_doc_map;

struct unit {
    std::string utf8;
    unsigned long start;
    std::vector<velnor::text_unit::text_gap> gaps;
};

// A segment over text units; the characters live as long as it does.
struct test_segment {
    velnor_test::test_platform platform;
    velnor::segment s{platform.get()};
    velnor::suballocator arena{1024, 2.0f};
    std::vector<std::vector<character>> chars;

    explicit test_segment(const std::vector<unit>& units) {
        chars.reserve(units.size());
        for (const unit& u : units) {
            chars.push_back(lexicon_test::word_chars(u.utf8));
            const text t = lexicon_test::as_text(chars.back());
            velnor::text_unit tu(arena, t, u.start, u.start + t.length(), false);
            for (const auto& g : u.gaps)
                tu.end_text_gap().insert_before(g);
            s.insert_text_unit_before(s.end_text_unit(), tu);
        }
    }
};

std::string converted(const std::vector<unit>& units, bool merge = false, bool break_hiragana = false) {
    test_segment seg(units);
    utf8_text_to_doc_map map(seg.s, merge, break_hiragana);
    return reinterpret_cast<const char*>(map.convert(seg.s));
}

TEST(Utf8Map, WhiteSpaceBetweenNonLatinCharactersIsDropped) {
    struct {
        std::string text;
        bool merge, break_hiragana;
        std::string expected;
    } cases[] = {
        {"日 本", false, false, "日本"},
        {"日 a", false, false, "日 a"},
        {"a 日", false, false, "a 日"},
        {"  日本", false, false, "日本"},  // a unit starts with the class "other"
        {"カ ひ", false, false, "カ ひ"},
        {"カ ひ", true, false, "カひ"},
        {"ひ\nひ", false, false, "ひひ"},
        {"ひ\nひ", false, true, "ひ\nひ"},
        {"日、 本", false, false, "日、本"},
        {"日! 本", false, false, "日!本"},  // '!' leaves the class as it was
    };
    for (const auto& c : cases)
        EXPECT_EQ(converted({{c.text, 0, {}}}, c.merge, c.break_hiragana), c.expected) << c.text;
}

TEST(Utf8Map, EveryByteKnowsItsCharacter) {
    test_segment seg({{"日 本", 0, {}}, {"a", 10, {}}});
    utf8_text_to_doc_map map(seg.s, false, false);
    map.convert(seg.s);
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(map.char_of_byte(), (std::vector<unsigned long>{0, 0, 0, 2, 2, 2, 3}));
    EXPECT_EQ(map.unit_ends(), (std::vector<unsigned long>{6, 7}));
    velnor::unicode_to_utf8_map single(false, false);
    unsigned long length = 0;
    const std::vector<character> word = lexicon_test::word_chars("日 a");
    EXPECT_STREQ(reinterpret_cast<const char*>(single.convert(lexicon_test::as_text(word), &length)), "日 a");
    EXPECT_EQ(length, 5u);
}

// Kana, ideographs, ASCII letters and digits take short paths; their bytes,
// the bytes' characters and the class they leave for the dropping rules
// (white space after them, a line break after hiragana) must be the general
// path's.
TEST(Utf8Map, ShortPathsMapBytesAndClassesLikeTheGeneralOne) {
    struct case_ {
        std::string text;
        std::string bytes;
        std::vector<unsigned long> chars;
    };
    const case_ cases[] = {
        {"aZ09", "aZ09", {0, 1, 2, 3}},
        {"a\xE6\x97\xA5", "a\xE6\x97\xA5", {0, 1, 1, 1}},
        {"\xE6\x97\xA5 \xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", {0, 0, 0, 2, 2, 2}},  // other, other
        {"\xE3\x81\x82 \xE3\x81\x84", "\xE3\x81\x82 \xE3\x81\x84", {0, 0, 0, 1, 2, 2, 2}},  // hiragana
        {"\xE3\x81\x82\n\xE3\x81\x84", "\xE3\x81\x82\xE3\x81\x84", {0, 0, 0, 2, 2, 2}},    // break dropped
        {"a \xE6\x97\xA5", "a \xE6\x97\xA5", {0, 1, 2, 2, 2}},                                  // ascii before
        {"\xE6\x97\xA5 a", "\xE6\x97\xA5 a", {0, 0, 0, 1, 2}},                                  // ascii after
        {"z\xE3\x80\x82`{", "z\xE3\x80\x82`{", {0, 1, 1, 1, 2, 3}},
        {"\xE3\x80\x81\xEF\xBC\xA1@[", "\xE3\x80\x81\xEF\xBC\xA1@[", {0, 0, 0, 1, 1, 1, 2, 3}},
        {"\xDF\xBF\xE0\xA0\x80\xF0\x9F\x98\x80\xEF\xBF\xBF",
         "\xDF\xBF\xE0\xA0\x80\xF0\x9F\x98\x80\xEF\xBF\xBF",
         {0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}},
    };
    for (const case_& c : cases) {
        test_segment seg({{c.text, 0, {}}});
        utf8_text_to_doc_map map(seg.s, false, false);
        const unsigned char* bytes = map.convert(seg.s);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), map.size()), c.bytes) << c.text;
        EXPECT_EQ(map.char_of_byte(), c.chars) << c.text;
    }
}

std::vector<std::pair<unsigned long, unsigned long>> sentences_of(const std::string& s) {
    test_segment seg({{s, 0, {}}});
    utf8_text_to_doc_map map(seg.s, false, false);
    map.convert(seg.s);
    std::vector<std::pair<unsigned long, unsigned long>> out;
    for (const auto& x : map.sentences())
        out.emplace_back(x.start, x.end);
    return out;
}

TEST(Utf8Map, SentencesEndAtIdeographicFullStopsAndBlankLines) {
    using spans = std::vector<std::pair<unsigned long, unsigned long>>;
    EXPECT_EQ(sentences_of("日本。テスト"), (spans{{0, 9}, {9, 18}}));
    EXPECT_EQ(sentences_of("日本。"), (spans{{0, 9}, {9, 9}}));
    // Line breaks after hiragana are dropped but still end sentences.
    EXPECT_EQ(sentences_of("あ\r\nい"), (spans{{0, 6}}));
    // A line feed before white space and another line feed: a blank line.
    EXPECT_EQ(sentences_of("あ\n \nい"), (spans{{0, 4}, {4, 7}}));
    EXPECT_EQ(sentences_of("a\r\n\r\nb"), (spans{{0, 4}, {4, 5}, {5, 6}}));
    EXPECT_EQ(sentences_of("a\nb"), (spans{{0, 3}}));
}

TEST(SentenceDetector, ScansBackForALineBreak) {
    struct {
        std::string text;
        unsigned long index;
        bool ends;
    } cases[] = {
        {"a\n\n", 2, true},   {"a\n \t\n", 4, true}, {"a\r\n", 2, false}, {"\r\n\r\n", 3, true},
        {"\n", 0, false},     {"a \n", 2, false},    {"。", 0, true},     {"a\n\xE2\x80\xA8", 2, true},
        {"\na\n", 2, false},
    };
    for (const auto& c : cases) {
        const std::vector<character> chars = lexicon_test::word_chars(c.text);
        EXPECT_EQ(velnor::sentence_detector::end_sentence(chars.data(), c.index), c.ends) << c.text;
    }
}

TEST(Utf8Map, BytesLeadBackToDocumentOffsets) {
    // Unit 1 at offset 0: "abc" with a tag gap of 5 after "a" (the gap's
    // flag clear) and a non-tag gap of 2 at the end; unit 2 at offset 20.
    test_segment seg({{"abc", 0, {velnor::text_unit::text_gap(1, 5, false), velnor::text_unit::text_gap(3, 2, true)}},
                      {"日本", 20, {}}});
    utf8_text_to_doc_map map(seg.s, false, false);
    map.convert(seg.s);
    EXPECT_EQ(map.unicode_to_doc_offset(0), 0u);
    EXPECT_EQ(map.unicode_to_doc_offset(1), 6u);  // a gap at a start always counts
    EXPECT_EQ(map.unicode_to_doc_offset(3), 20u);
    EXPECT_EQ(map.unicode_to_doc_offset(4), 21u);
    EXPECT_EQ(map.end_doc_offset(1), 1u);   // the tag gap right after "a" does not count
    EXPECT_EQ(map.end_doc_offset(2), 7u);
    EXPECT_EQ(map.end_doc_offset(3), 10u);  // the non-tag gap at the end does
    EXPECT_EQ(map.end_doc_offset(6), 21u);
    EXPECT_EQ(map.end_doc_offset(9), 22u);
    for (unsigned long bad : {5ul}) {
        try {
            map.unicode_to_doc_offset(bad);
            FAIL();
        } catch (const velnor::assertion_failure& e) {
            EXPECT_EQ(std::string(e.what()), "Offset " + std::to_string(bad) + " is out of range");
        }
    }
    EXPECT_THROW(map.end_doc_offset(0), velnor::assertion_failure);
    EXPECT_THROW(map.end_doc_offset(10), velnor::assertion_failure);

    test_segment nine({{"123456789", 0, {}}});
    utf8_text_to_doc_map nine_map(nine.s, false, false);
    nine_map.convert(nine.s);
    try {
        nine_map.unicode_to_doc_offset(9);
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "Offset 9 is out of range");
    }
}

TEST(Utf8Codec, EncodesAndDecodesCharacters) {
    unsigned char out[4];
    EXPECT_EQ(velnor::cha_unicode_to_utf8::convert_character(character(0x41), out), 1u);
    EXPECT_EQ(velnor::cha_unicode_to_utf8::convert_character(character(0x65E5), out), 3u);
    EXPECT_EQ(velnor::cha_unicode_to_utf8::convert_character(character(0x1F600), out), 4u);
    EXPECT_EQ(velnor::cha_unicode_to_utf8::convert_character(character(0x110000), out), 3u);
    EXPECT_EQ(out[0], 0xEF);  // U+FFFD

    const std::string bytes = "\xEF\xBB\xBF" "a\xE6\x97\xA5\x80z\xE6\x97";
    velnor::cha_utf8_to_unicode decoder;
    std::vector<character> chars(bytes.size() + 1);
    unsigned long n = decoder.convert_byte_string(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  bytes.size(), chars.data());
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(chars[0].code(), 'a');
    EXPECT_EQ(chars[1].code(), 0x65E5u);
    EXPECT_EQ(chars[2].code(), 0xFFFDu);
    EXPECT_EQ(chars[3].code(), 'z');
    // The cut sequence is finished by the next call; a mark there is text.
    n = decoder.convert_byte_string(reinterpret_cast<const unsigned char*>("\xA5"), 1, chars.data());
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(chars[0].code(), 0x65E5u);
    // A sequence that breaks off stands for U+FFFD and the byte is read afresh.
    const std::vector<character> broken = velnor::cha_decode_utf8(reinterpret_cast<const unsigned char*>("\xE6" "a"), 2);
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].code(), 0xFFFDu);
    EXPECT_EQ(broken[1].code(), 'a');
}

// Whole sequences are decoded at once; fed a byte a call, the decoder reads
// every sequence through its held-back bytes. Both give the same characters.
// Also: convert_whole, with its own reading of ASCII and three-byte
// sequences, gives what a fresh decoder gives.
TEST(Utf8Codec, WholeSequencesDecodeAsByteByByte) {
    const char* const cases[] = {
        "",
        "abc",
        "\xC3\xA9t\xC3\xA9",                         // two bytes
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",     // three bytes
        "\xF0\x9F\x98\x80x",                         // four bytes
        "a\xE6\x97",                                 // cut at the end
        "\xC3",                                      // cut at the end, two bytes
        "\xE6" "a\xE6\x97" "b\xC3" "c",              // sequences that break off
        "\x80\xBF\xF8\xFF\xC0\x80",                  // stray and odd bytes
        "\xE6\x97\xA5\x80\xE6\x97\xA5",              // a stray continuation between
        "\xC3\xE6\x97\xA5",                          // a lead byte before a whole sequence
        "a\xEF\xBB\xBF",                             // a byte-order mark not at the start
        "\xE6\x97\xA5" "a\xC3\xA9",                    // three bytes, then two
    };
    for (const char* c : cases) {
        const std::string bytes = c;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        velnor::cha_utf8_to_unicode whole;
        std::vector<character> at_once(bytes.size() + 1);
        at_once.resize(whole.convert_byte_string(b, bytes.size(), at_once.data()));
        velnor::cha_utf8_to_unicode single;
        std::vector<character> by_byte;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            character out[2];
            const unsigned long n = single.convert_byte_string(b + i, 1, out);
            by_byte.insert(by_byte.end(), out, out + n);
        }
        std::vector<character> whole_word(bytes.size() + 1);
        whole_word.resize(velnor::cha_utf8_to_unicode::convert_whole(b, bytes.size(), whole_word.data()));
        std::vector<std::uint32_t> a, e, w;
        for (character x : at_once)
            a.push_back(x.code());
        for (character x : by_byte)
            e.push_back(x.code());
        for (character x : whole_word)
            w.push_back(x.code());
        EXPECT_EQ(a, e) << bytes;
        EXPECT_EQ(w, a) << bytes;
    }
    // A byte-order mark at the start is skipped (a byte at a time it is not
    // seen as one).
    const std::string marked = "\xEF\xBB\xBF" "a";
    character out[5];
    ASSERT_EQ(velnor::cha_utf8_to_unicode::convert_whole(reinterpret_cast<const unsigned char*>(marked.data()),
                                                         marked.size(), out),
              1u);
    EXPECT_EQ(out[0].code(), 0x61u);
}

// Kept decodings give what the kit's decoder gives, the first time and
// again: short and long texts (up to and past a slot's room), the empty
// text, halfwidth katakana (which the decoder widens), a cut sequence, and
// more texts than there are slots, so that slots are taken over.
TEST(DecodedTexts, GiveWhatTheDecoderGives) {
    std::vector<std::string> cases = {
        "",
        "a",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "\xEF\xBD\xB6\xEF\xBE\x85",
        "\xE6\x97",
        std::string(velnor::decoded_texts::longest_kept, 'x'),
        std::string(velnor::decoded_texts::longest_kept + 1, 'y'),
        std::string(velnor::decoded_texts::longest_kept - 2, 'z') + "\xC3\xA9",
    };
    for (unsigned i = 0; i < 3 * velnor::decoded_texts::slot_count; ++i)
        cases.push_back("\xE8\xAA\x9E" + std::to_string(i));
    velnor::decoded_texts kept;
    velnor::suballocator arena(4096, 2.0f);
    for (int round = 0; round < 2; ++round) {
        for (const std::string& c : cases) {
            const text expected = velnor::decode_utf8(c, arena);
            const text got = kept.decode(c, arena);
            ASSERT_EQ(got, expected) << c << " round " << round;
        }
    }
}

}  // namespace

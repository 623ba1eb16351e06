// The language-identifying generator over small identification files:
// decisions on plain-text and HTML documents in several encodings and
// languages, facts set by the caller, the characters served to the owned
// generators and the document properties.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/segment.h"
#include "tests/support/intake/document_bytes.h"
#include "tests/support/intake/langid_resources.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velnor {
namespace {

using velnor_test::langid_settings;
using velnor_test::read_segment;

// english_text is pure ASCII, so its bytes read the same in cp_1252 and utf_8. french_text holds
// two-byte UTF-8 letters that all start with 0xC3.
const char english_text[] = "this is the hand and this is the end and the thin dish is his";
const char french_text[] = "le th\xc3\xa9 et la cr\xc3\xa8me est une \xc3\xa9t\xc3\xa9 le sel est l\xc3\xa0 et la lune est une";

// The French text in cp_1252 bytes.
std::string latin1(const std::string& utf8) {
    // Each 0xC3 lead byte and the byte after it become one byte: the follower plus 0x40. For
    // example, C3 A9 becomes A9 + 40 = E9. This holds for code points U+00C0 to U+00FF, the only
    // non-ASCII ones in french_text. Every other byte is copied, including a 0xC3 at the very end.
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b == 0xC3 && i + 1 < utf8.size()) {
            out += static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// Both languages are listed under all three encodings, and html, body, p and b count as markup.
// Every other setting keeps the default of langid_settings.
langid_settings three_encodings() {
    langid_settings s;
    s.markup_elements = {"p", "b", "html", "body"};
    s.encodings_languages = {{"cp_1252", {"english", "french"}},
                             {"utf_8", {"english", "french"}},
                             {"utf_16", {"english", "french"}}};
    return s;
}

// An identifier over a document held in memory.
struct identifier_fixture {
    // Member order matters. document is built before stream, which points into it. identifier is
    // declared last, so it is destroyed first, while the stream and platform it reads are still
    // alive.
    velnor_test::test_platform platform;
    std::string document;
    std::unique_ptr<byte_array_byte_stream> stream;
    // Borrowed from the unique_ptr that the identifier takes over. It stays valid only as long as
    // identifier does.
    velnor_test::test_langid_resources* resources = nullptr;
    std::unique_ptr<language_id_generator_implementation> identifier;

    identifier_fixture(const langid_settings& settings, const std::string& doc,
                       const std::map<std::string, velnor_test::frequency_description>& languages =
                           velnor_test::english_and_french())
        : document(doc), stream(new byte_array_byte_stream(document.data(), document.size())) {
        std::unique_ptr<velnor_test::test_langid_resources> r(
            new velnor_test::test_langid_resources(platform, settings, languages));
        resources = r.get();
        identifier.reset(new language_id_generator_implementation(platform.get(), std::move(r), *stream));
    }

    // Pulls segments until more() is false, keeping a snapshot of each.
    std::vector<read_segment> segments() {
        std::vector<read_segment> out;
        while (identifier->more()) {
            segment s(*identifier);
            out.push_back(velnor_test::snapshot(s));
        }
        return out;
    }

    // Everything the owned generators would be served, pulled n characters
    // at a time.
    struct served {
        std::u32string chars;
        std::vector<unsigned int> offsets;
        unsigned long last_next_offset = 0;
    };
    // Reads n characters at a time and stops at the first short read. A document whose length is a
    // multiple of n therefore needs one more read that returns zero. last_next_offset keeps the
    // next offset reported by the final read.
    served serve_all(unsigned long n) {
        served out;
        std::vector<character> buffer(n);
        std::vector<unsigned int> offsets(n);
        for (;;) {
            unsigned long next = 0;
            unsigned long got = identifier->character_stream().read(buffer.data(), n, offsets.data(), next, false);
            for (unsigned long i = 0; i < got; ++i) {
                out.chars += static_cast<char32_t>(buffer[i].code());
                out.offsets.push_back(offsets[i]);
            }
            out.last_next_offset = next;
            if (got < n)
                return out;
        }
    }
};

// Each unit's text is followed by '|', so a unit boundary shows up as a '|' in the compared
// strings.
std::string all_text(const std::vector<read_segment>& segments) {
    std::string out;
    for (const read_segment& s : segments)
        for (const auto& u : s.units)
            out += u.text + "|";
    return out;
}

// Checks that each segment starts, in characters and in bytes, where the one
// before it ended, from the start of the document; answers the characters
// and bytes they cover.
std::pair<unsigned long, unsigned long> tiled_extent(const std::vector<read_segment>& segments) {
    unsigned long characters = 0, bytes = 0;
    for (const read_segment& s : segments) {
        EXPECT_EQ(s.start_offset, characters);
        if (s.offsets.empty()) {
            ADD_FAILURE() << "a segment without offsets";
            continue;
        }
        EXPECT_EQ(s.offsets.front(), bytes);
        characters += s.offsets.size() - 1;
        bytes = s.offsets.back();
    }
    return {characters, bytes};
}

// With no encodings or languages configured, the answer falls back to utf_8, plaintext and
// english, and its single score is 0.0. The range spans all 5 bytes of "hello".
TEST(LanguageIdentifier, EmptyConfigurationFallsBackToUtf8PlainTextEnglish) {
    identifier_fixture f(langid_settings(), "hello");
    document_properties properties(*f.identifier);
    EXPECT_STREQ(properties.get_character_encoding(), "utf_8");
    EXPECT_STREQ(properties.get_document_format(), "plaintext");
    ASSERT_EQ(properties.get_language_list().size(), 1u);
    const language_properties& l = properties.get_language_list()[0];
    EXPECT_STREQ(l.language(), "english");
    EXPECT_EQ(l.start_byte_offset(), 0u);
    EXPECT_EQ(l.end_byte_offset(), 5u);
    ASSERT_EQ(properties.get_properties_array().size(), 1u);
    const properties_array& a = properties.get_properties_array()[0];
    EXPECT_EQ(a.start_byte_offset(), 0u);
    EXPECT_EQ(a.end_byte_offset(), 5u);
    ASSERT_EQ(a.score_array().size(), 1u);
    EXPECT_STREQ(a.score_array()[0].encoding(), "utf_8");
    EXPECT_STREQ(a.score_array()[0].format(), "plaintext");
    EXPECT_STREQ(a.score_array()[0].language(), "english");
    EXPECT_EQ(a.score_array()[0].score(), 0.0);

    // The same document through the generator loop.
    identifier_fixture g(langid_settings(), "hello");
    std::vector<read_segment> segments = g.segments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(all_text(segments), "hello|");
    EXPECT_EQ(segments[0].encoding, "utf_8");
    EXPECT_EQ(segments[0].format, "plaintext");
}

// Even an empty document yields one language range and one properties array, both from byte 0 to
// byte 0, while more() is false from the start.
TEST(LanguageIdentifier, EmptyDocument) {
    identifier_fixture f(three_encodings(), "");
    EXPECT_FALSE(f.identifier->more());
    identifier_fixture g(three_encodings(), "");
    document_properties properties(*g.identifier);
    ASSERT_EQ(properties.get_language_list().size(), 1u);
    EXPECT_EQ(properties.get_language_list()[0].start_byte_offset(), 0u);
    EXPECT_EQ(properties.get_language_list()[0].end_byte_offset(), 0u);
    EXPECT_EQ(properties.get_properties_array().size(), 1u);
}

// Format, encoding and language decided from the document alone.
TEST(LanguageIdentifier, DecidesFormatEncodingAndLanguage) {
    const std::string english(english_text);
    const std::string french(french_text);
    struct {
        const char* name;
        std::string document;
        bool automatic_detection;
        const char* encoding;
        const char* format;
        const char* language;
    } cases[] = {
        {"english ascii", english, false, "cp_1252", "plaintext", "english"},
        {"french utf-8", french, false, "utf_8", "plaintext", "french"},
        {"french utf-8 detected", french, true, "utf_8", "plaintext", "french"},
        {"french cp_1252", latin1(french), false, "cp_1252", "plaintext", "french"},
        {"french cp_1252 detected", latin1(french), true, "cp_1252", "plaintext", "french"},
        {"english html", "<html><body><p>" + english + "</p><p>" + english + "</p></body></html>", false,
         "cp_1252", "html", "english"},
        {"french html utf-8", "<p>" + french + "</p><p><b>" + french + "</b></p>", false, "utf_8", "html",
         "french"},
        {"english utf-16", velnor_test::encode_document(english, velnor_test::byte_layout::utf16_little_endian, true),
         false, "utf_16", "plaintext", "english"},
        {"english html utf-16",
         velnor_test::encode_document("<p>" + english + "</p><p>" + english + "</p>",
                                      velnor_test::byte_layout::utf16_big_endian, true),
         false, "utf_16", "html", "english"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        langid_settings settings = three_encodings();
        settings.automatic_encoding_detection = c.automatic_detection;
        // Only the first block decides format, encoding and language, so one range covers what
        // these checks read.
        settings.first_time_only = {"html", "encoding", "language"};
        identifier_fixture f(settings, c.document);
        document_properties properties(*f.identifier);
        EXPECT_STREQ(properties.get_character_encoding(), c.encoding);
        EXPECT_STREQ(properties.get_document_format(), c.format);
        ASSERT_EQ(properties.get_language_list().size(), 1u);
        EXPECT_STREQ(properties.get_language_list()[0].language(), c.language);
        const std::vector<properties_score>& scores = properties.get_properties_array()[0].score_array();
        ASSERT_FALSE(scores.empty());
        EXPECT_STREQ(scores[0].encoding(), c.encoding);
        EXPECT_STREQ(scores[0].language(), c.language);
        // Scores are listed best first; the first one names the chosen encoding and language.
        for (size_t i = 1; i < scores.size(); ++i)
            EXPECT_GE(scores[i - 1].score(), scores[i].score());

        identifier_fixture g(settings, c.document);
        std::vector<read_segment> segments = g.segments();
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments[0].format, c.format);
        EXPECT_EQ(segments[0].encoding, c.encoding);
        ASSERT_FALSE(segments[0].languages.empty());
        EXPECT_EQ(segments[0].languages[0].language, c.language);
        const std::string text = all_text(segments);
        // "thin dish" and "la lune" lie near the end of each text, so finding them shows the
        // generators read that far. The absence of "<p>" shows the HTML cases had their markup
        // removed.
        EXPECT_NE(text.find(std::string(c.language) == "english" ? "thin dish" : "la lune"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("<p>"), std::string::npos);
    }
}

TEST(LanguageIdentifier, FactsSetByTheCallerAreKept) {
    langid_settings settings = three_encodings();
    {
        identifier_fixture f(settings, english_text);
        f.identifier->set_language("french");
        // The hyphenated name is accepted and reported in its underscored form.
        f.identifier->set_encoding("utf-8");
        f.identifier->set_format("html");
        document_properties properties(*f.identifier);
        EXPECT_STREQ(properties.get_character_encoding(), "utf_8");
        EXPECT_STREQ(properties.get_document_format(), "html");
        EXPECT_STREQ(properties.get_language_list()[0].language(), "french");
        // Nothing is left to identify: one block is read.
        EXPECT_EQ(properties.get_language_list()[0].end_byte_offset(), std::string(english_text).size());
        for (const properties_score& s : properties.get_properties_array()[0].score_array())
            EXPECT_STREQ(s.language(), "french");
    }
    {
        // Only the language is given: encodings are still scored, for it alone.
        identifier_fixture f(settings, french_text);
        f.identifier->set_language("english");
        document_properties properties(*f.identifier);
        EXPECT_STREQ(properties.get_language_list()[0].language(), "english");
        EXPECT_STREQ(properties.get_character_encoding(), "utf_8");
        for (const properties_score& s : properties.get_properties_array()[0].score_array())
            EXPECT_STREQ(s.language(), "english");
    }
    {
        identifier_fixture f(settings, "<p>le th\xc3\xa9</p>");
        // With plaintext forced, "<p>" reaches the units as text.
        f.identifier->set_format("plaintext");
        f.identifier->set_language("french");
        f.identifier->set_encoding("utf_8");
        std::vector<read_segment> segments = f.segments();
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments[0].format, "plaintext");
        EXPECT_EQ(segments[0].languages[0].language, "french");
        EXPECT_NE(all_text(segments).find("<p>"), std::string::npos);
    }
}

// With language and encoding given and threshold 0, one markup element makes
// a block HTML.
TEST(LanguageIdentifier, MarkupThresholdDecidesTheFormat) {
    struct {
        const char* document;
        const char* format;
    } cases[] = {{"a <b>bold</b> word", "html"}, {"a <i>bold</i> word", "plaintext"}, {"no markup", "plaintext"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        langid_settings settings = three_encodings();
        settings.markup_elements = {"b"};
        identifier_fixture f(settings, c.document);
        f.identifier->set_language("english");
        f.identifier->set_encoding("cp_1252");
        document_properties properties(*f.identifier);
        EXPECT_STREQ(properties.get_document_format(), c.format);
    }
}

// Refused settings throw the exceptions checked below. shift_jis is a known encoding that no
// language covers, xml is an unknown format, and an unknown name or a null encoding is not
// supported. A null language fails an assertion.
TEST(LanguageIdentifier, RefusedSettings) {
    identifier_fixture f(three_encodings(), english_text);
    try {
        f.identifier->set_encoding("shift_jis");
        FAIL() << "no failure";
    } catch (const resource_mismatch& e) {
        EXPECT_STREQ(e.what(),
                     "language_id_generator: Encoding \"shift_jis\" is not in the confusion set. Please add "
                     "this encoding into langid-config file.");
        EXPECT_STREQ(e.resource_name(), "shift_jis");
        EXPECT_EQ(e.error_number(), 9);
    }
    try {
        f.identifier->set_format("xml");
        FAIL() << "no failure";
    } catch (const unknown_format& e) {
        EXPECT_STREQ(e.what(), "Document format \"xml\" is not supported.");
        EXPECT_STREQ(e.name(), "xml");
    }
    EXPECT_THROW(f.identifier->set_encoding("no-such-encoding"), encoding_not_supported);
    EXPECT_THROW(f.identifier->add_encoding_language(nullptr, "english"), encoding_not_supported);
    EXPECT_THROW(f.identifier->set_language(nullptr), assertion_failure);
    // The refused settings left every fact to identification.
    document_properties properties(*f.identifier);
    EXPECT_STREQ(properties.get_document_format(), "plaintext");
    EXPECT_STREQ(properties.get_language_list()[0].language(), "english");

    // A character stream built with no identifier fails its assertion on the first read.
    language_id_generator_implementation::langid_unicode_character_stream orphan(nullptr);
    unsigned long next = 0;
    try {
        orphan.read(nullptr, 0, nullptr, next, false);
        FAIL() << "no failure";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (lid_impl != 0) in langid");
    }

    langid_settings zero = three_encodings();
    // An n-gram order of zero is refused while the identifier is built, so the fixture never
    // finishes constructing.
    zero.highest_ngram_order = "0";
    try {
        identifier_fixture g(zero, english_text);
        FAIL() << "no failure";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (ngram_order > 0) in langid");
    }
}

// Property ranges tile the document from byte 0, one per block read while a
// fact is still to be identified.
TEST(LanguageIdentifier, PropertyRangesTileTheDocument) {
    // English text, then French, read in 64-byte blocks. The document is longer than two blocks,
    // so it ends inside a third.
    const std::string document = std::string(english_text) + " " + french_text;  // 136 bytes
    struct {
        std::vector<std::string> first_time_only;
        size_t stretches;
    } cases[] = {{{}, 3}, {{"html", "encoding"}, 3}, {{"html", "encoding", "language"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stretches);
        langid_settings settings = three_encodings();
        settings.langid_buffer_size = "64";
        settings.first_time_only = c.first_time_only;
        identifier_fixture f(settings, document);
        document_properties properties(*f.identifier);
        const vector<language_properties>& languages = properties.get_language_list();
        const std::vector<properties_array>& arrays = properties.get_properties_array();
        ASSERT_EQ(languages.size(), c.stretches);
        ASSERT_EQ(arrays.size(), c.stretches);
        size_t start = 0;
        for (size_t i = 0; i < languages.size(); ++i) {
            EXPECT_EQ(languages[i].start_byte_offset(), start);
            EXPECT_EQ(arrays[i].start_byte_offset(), start);
            EXPECT_EQ(arrays[i].end_byte_offset(), languages[i].end_byte_offset());
            start = languages[i].end_byte_offset();
        }
        EXPECT_EQ(start, c.stretches == 1 ? 64u : document.size());
        if (c.stretches == 3) {
            EXPECT_STREQ(languages[0].language(), "english");
            EXPECT_STREQ(languages[2].language(), "french");
        }
    }
}

// Every character reaches the generators once, in order, with its byte
// offset in the document, across blocks and whatever the pull size; blocks
// that yield no character (a byte-order mark alone, the start of a cut
// character) are passed over.
TEST(LanguageIdentifier, EveryCharacterIsServedOnceWithItsDocumentOffset) {
    // Byte layout: a at 0, b at 1, the two-byte é at 2, z at 4, a space at 5, the three-byte euro
    // sign at 6. french_text starts at 9, which is why the eighth character served carries offset
    // 9.
    const std::string doc = std::string("ab\xc3\xa9z \xe2\x82\xac") + french_text;
    // Block sizes of 1, 2 and 3 cut the multibyte characters; pull sizes of 1 and 5 cut across
    // blocks.
    for (const char* block : {"1", "2", "3", "7", "64", "4096"}) {
        for (unsigned long pull : {1ul, 5ul, 4096ul}) {
            SCOPED_TRACE(std::string("block ") + block + " pull " + std::to_string(pull));
            langid_settings settings = three_encodings();
            settings.langid_buffer_size = block;
            identifier_fixture f(settings, doc);
            f.identifier->set_encoding("utf_8");
            f.identifier->set_language("french");
            f.identifier->set_format("plaintext");
            identifier_fixture::served s = f.serve_all(pull);
            // NFD: e-acute is two characters sharing the offset of its first byte.
            ASSERT_GE(s.chars.size(), 7u);
            EXPECT_EQ(s.chars.substr(0, 7), std::u32string(U"abe\u0301z \u20ac"));
            const std::vector<unsigned int> expected = {0, 1, 2, 2, 4, 5, 6};
            EXPECT_EQ(std::vector<unsigned int>(s.offsets.begin(), s.offsets.begin() + 7), expected);
            for (size_t i = 1; i < s.offsets.size(); ++i)
                EXPECT_LE(s.offsets[i - 1], s.offsets[i]);
            EXPECT_EQ(s.offsets[7], 9u);
            // The final next offset is the document's length, and the last character served is the
            // final e of "une", at the last byte.
            EXPECT_EQ(s.last_next_offset, doc.size());
            EXPECT_EQ(s.chars.back(), U'e');
            EXPECT_EQ(s.offsets.back(), doc.size() - 1);
        }
    }
    {
        // A reader that switches encoding with nothing left in its array asks
        // for no characters: serving goes on where it was.
        langid_settings settings = three_encodings();
        identifier_fixture f(settings, "abcdef");
        f.identifier->set_encoding("utf_8");
        character out[3];
        unsigned int offsets[3];
        unsigned long next = 0;
        EXPECT_EQ(f.identifier->character_stream().read(out, 3, offsets, next, false), 3u);
        EXPECT_EQ(next, 3u);
        // The true flag with zero length is the encoding switch. It returns nothing, and the next
        // reads go on from the fourth character.
        EXPECT_EQ(f.identifier->character_stream().read(nullptr, 0, nullptr, next, true), 0u);
        identifier_fixture::served rest = f.serve_all(10);
        EXPECT_EQ(rest.chars, std::u32string(U"def"));
        EXPECT_EQ(rest.offsets, (std::vector<unsigned int>{3, 4, 5}));
    }
    // A first block holding only a byte-order mark.
    langid_settings settings = three_encodings();
    // A 3-byte block holds exactly the three-byte mark, so the first block yields no character.
    // The letters come after it with offsets 3 to 5, and the next offset is 6.
    settings.langid_buffer_size = "3";
    identifier_fixture f(settings, "\xef\xbb\xbf" "abc");
    f.identifier->set_encoding("utf_8");
    f.identifier->set_language("english");
    identifier_fixture::served s = f.serve_all(2);
    EXPECT_EQ(s.chars, std::u32string(U"abc"));
    EXPECT_EQ(s.offsets, (std::vector<unsigned int>{3, 4, 5}));
    EXPECT_EQ(s.last_next_offset, 6u);
}

// While facts stay to be identified, each later block is identified as it
// is reached; nothing the generators have not taken is dropped.
TEST(LanguageIdentifier, SegmentsKeepEveryWordWhileIdentifyingEachBlock) {
    std::string document;
    // Longer than what the generator takes from its stream at once, so that
    // segments are made while the language changes.
    document = std::string(french_text) + "\n\n";
    for (int i = 0; i < 150; ++i)
        document += std::string(english_text) + "\n\n";
    for (int i = 0; i < 150; ++i)
        document += std::string(french_text) + "\n\n";
    langid_settings settings = three_encodings();
    settings.langid_buffer_size = "50";
    settings.first_time_only = {"encoding", "html"};
    identifier_fixture f(settings, document);
    std::vector<read_segment> segments = f.segments();
    std::string words;
    std::set<std::string> languages;
    for (const read_segment& s : segments)
        for (const auto& l : s.languages)
            languages.insert(l.language);
    // Each block is identified again: the language follows the text.
    EXPECT_EQ(languages, (std::set<std::string>{"english", "french"}));
    // Offsets must never go backward across segment boundaries, and the last one must reach the
    // document's end.
    unsigned long previous = 0;
    bool first = true;
    for (const read_segment& s : segments) {
        EXPECT_EQ(s.encoding, "utf_8");
        for (size_t i = 0; i < s.offsets.size(); ++i) {
            if (!first) {
                EXPECT_GE(s.offsets[i], previous);
            }
            previous = s.offsets[i];
            first = false;
        }
        for (const auto& u : s.units)
            words += u.text + " ";
    }
    // Every word of the document, in order.
    std::string expected;
    std::string flat = document;
    for (char& c : flat)
        if (c == '\n')
            c = ' ';
    size_t at = 0;
    for (size_t pos = 0; pos < flat.size();) {
        size_t end = flat.find(' ', pos);
        if (end == std::string::npos)
            end = flat.size();
        if (end > pos) {
            const std::string word = flat.substr(pos, end - pos);
            // Words with accented letters are skipped because they are served decomposed, so their
            // bytes differ from the source. Every other word must be found at or after the end of
            // the previous match, which checks both presence and order.
            if (word.find('\xc3') == std::string::npos) {
                size_t found = words.find(word, at);
                ASSERT_NE(found, std::string::npos) << word;
                at = found + word.size();
            }
        }
        pos = end + 1;
    }
    EXPECT_EQ(previous, document.size());
}

// With the facts given, the plain-text generator makes from the
// identifier's characters the very segments it makes from the bytes.
TEST(LanguageIdentifier, ServedCharactersMakeTheSegmentsOfTheBytes) {
    std::string document;
    // Every third paragraph, where i is divisible by 3, gains " café", so the plain text holds
    // non-ASCII characters.
    for (int i = 0; i < 40; ++i)
        document += std::string(english_text) + (i % 3 ? "\n\n" : " caf\xc3\xa9\n\n");
    velnor_test::test_platform platform;
    byte_array_byte_stream bytes(document.data(), document.size());
    plaintext_resources resources;
    resources.language_map = velnor_test::built_in_names(platform);
    // Reference segments come from the plain-text generator reading the bytes directly, with the
    // same language and encoding forced.
    plain_text_generator direct(platform.get(), bytes, std::move(resources));
    direct.set_language("english");
    direct.set_encoding("utf_8");
    std::vector<read_segment> expected;
    while (direct.more()) {
        segment s(direct);
        expected.push_back(velnor_test::snapshot(s));
    }
    ASSERT_GT(expected.size(), 3u);

    // Block sizes from one byte to more than the whole document must yield the same segment count,
    // text and offsets as the reference.
    for (const char* block : {"1", "50", "4096"}) {
        SCOPED_TRACE(block);
        langid_settings settings = three_encodings();
        settings.langid_buffer_size = block;
        identifier_fixture f(settings, document);
        f.identifier->set_language("english");
        f.identifier->set_encoding("utf_8");
        f.identifier->set_format("plaintext");
        std::vector<read_segment> got = f.segments();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(all_text({got[i]}), all_text({expected[i]}));
            EXPECT_EQ(got[i].offsets, expected[i].offsets);
        }
    }
}

// Each block goes to the generator of the format identified for it: a later
// block of markup is read as HTML, a plain one after it as plain text again.
// Every character is served once, to one generator, and the segments keep
// counting characters and bytes from the start of the document.
TEST(LanguageIdentifier, EachBlockGoesToTheGeneratorOfItsFormat) {
    // The 61-byte English text plus three newlines fills exactly one 64-byte block. The HTML block
    // is "<p>", 57 characters of text and "</p>", also 64. The three blocks are ASCII, so
    // characters and bytes both total 192.
    const std::string plain = std::string(english_text) + "\n\n\n";
    const std::string html = "<p>" + std::string(english_text).substr(0, 57) + "</p>";
    ASSERT_EQ(plain.size(), 64u);
    ASSERT_EQ(html.size(), 64u);
    const std::string document = plain + html + plain;
    langid_settings settings = three_encodings();
    settings.langid_buffer_size = "64";
    settings.markup_elements = {"p"};
    identifier_fixture f(settings, document);
    f.identifier->set_encoding("utf_8");
    std::vector<read_segment> segments = f.segments();

    std::vector<std::string> formats;
    std::string markup;
    for (const read_segment& s : segments) {
        if (formats.empty() || formats.back() != s.format)
            formats.push_back(s.format);
        for (const velnor_test::read_markup& m : s.markup)
            markup += m.name + " ";
    }
    EXPECT_EQ(formats, (std::vector<std::string>{"plaintext", "html", "plaintext"}));
    const auto extent = tiled_extent(segments);
    EXPECT_EQ(extent.second, document.size());
    EXPECT_EQ(extent.first, document.size());
    EXPECT_NE(markup.find("p "), std::string::npos) << markup;
    EXPECT_EQ(all_text(segments).find("<p>"), std::string::npos) << all_text(segments);
    // After the whole document, the identifier reports the format of the last block.
    EXPECT_STREQ(f.identifier->format(), "plaintext");
}

// Where the format identified for a block differs from the one before it,
// the word that runs across the boundary stays whole: "harbour" from a
// plain block into an HTML one, "installed" from an HTML block into a plain
// one, in UTF-8 and in UTF-16.
TEST(LanguageIdentifier, AFormatChangeAtABlockBoundaryCutsNoWord) {
    // Blocks of 64 characters: blank-separated "is" up to the given text.
    auto block = [](const std::string& head, const std::string& tail) {
        // Adds "is " while another one still leaves room for the tail, then pads with spaces to
        // 64. For example, with head "" and tail "the harbo" (9 characters), middle stops at 54,
        // and 64 − 54 − 9 leaves one space.
        std::string middle;
        while (head.size() + middle.size() + 3 + tail.size() <= 64)
            middle += "is ";
        return head + middle + std::string(64 - head.size() - middle.size() - tail.size(), ' ') + tail;
    };
    const std::string plain = block("", "the harbo");
    const std::string html = block("ur <p>", "</p> the instal");
    const std::string plain_again = block("led ", "");
    ASSERT_EQ(plain.size() + html.size() + plain_again.size(), 192u);
    const std::string text = plain + html + plain_again;
    const struct {
        const char* encoding;
        std::string bytes;
        const char* block_size;
    } cases[] = {
        {"utf_8", text, "64"},
        {"utf_16", velnor_test::encode_document(text, velnor_test::byte_layout::utf16_big_endian, false), "128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        langid_settings settings = three_encodings();
        settings.langid_buffer_size = c.block_size;
        settings.markup_elements = {"p"};
        identifier_fixture f(settings, c.bytes);
        f.identifier->set_language("english");
        f.identifier->set_encoding(c.encoding);
        std::vector<read_segment> segments = f.segments();
        std::set<std::string> formats, words;
        for (const read_segment& s : segments) {
            formats.insert(s.format);
            for (const auto& u : s.units) {
                std::string word;
                for (char ch : u.text + " ") {
                    if (ch == ' ' || ch == '\n') {
                        if (!word.empty())
                            words.insert(word);
                        word.clear();
                    } else {
                        word += ch;
                    }
                }
            }
        }
        // The segments still tile the document.
        EXPECT_EQ(tiled_extent(segments), std::make_pair(static_cast<unsigned long>(text.size()),
                                                          static_cast<unsigned long>(c.bytes.size())));
        EXPECT_EQ(formats, (std::set<std::string>{"html", "plaintext"}));
        EXPECT_TRUE(words.count("harbour")) << all_text(segments);
        EXPECT_TRUE(words.count("installed")) << all_text(segments);
        // None of the halves left at a block boundary may stand as a word of its own.
        for (const char* piece : {"harbo", "ur", "instal", "led"})
            EXPECT_FALSE(words.count(piece)) << piece << " in " << all_text(segments);
    }
}

// Blocks cut characters anywhere: the segments' offsets still tile the
// document, and a character cut by its end is served as U+FFFD.
TEST(LanguageIdentifier, SegmentOffsetsTileTheDocument) {
    // The document ends with a euro sign followed by a lone 0xC3 lead byte that has no
    // continuation.
    const std::string document = std::string(french_text) + "\n\n<p>" + french_text + "</p>\n" + french_text +
                                 " \xe2\x82\xac\xC3";
    // Blocks of 5 and 7 bytes cut multibyte characters at many points.
    for (const char* block : {"5", "7", "64"}) {
        for (bool first_time_only : {false, true}) {
            SCOPED_TRACE(std::string("block ") + block + (first_time_only ? ", first block decides" : ""));
            langid_settings settings = three_encodings();
            settings.langid_buffer_size = block;
            if (first_time_only)
                settings.first_time_only = {"html", "encoding", "language"};
            identifier_fixture f(settings, document);
            f.identifier->set_encoding("utf_8");
            unsigned long bytes = 0;
            std::string text;
            for (const read_segment& s : f.segments()) {
                ASSERT_FALSE(s.offsets.empty());
                EXPECT_EQ(s.offsets.front(), bytes);
                for (size_t i = 1; i < s.offsets.size(); ++i)
                    EXPECT_LE(s.offsets[i - 1], s.offsets[i]);
                bytes = s.offsets.back();
                text += all_text({s});
            }
            EXPECT_EQ(bytes, document.size());
            // The cut character at the end comes out as U+FFFD, in the same unit as the euro sign
            // and at the end of it.
            EXPECT_NE(text.find("\xe2\x82\xac\xef\xbf\xbd|"), std::string::npos) << text;
        }
    }
}

TEST(LanguageIdentifier, EncodingLanguagePairs) {
    // Indexing the map adds 17 empty descriptions, for 19 languages in all.
    std::map<std::string, velnor_test::frequency_description> languages = velnor_test::english_and_french();
    for (const char* l : {"german", "italian", "spanish", "portuguese", "dutch", "swedish", "finnish", "danish",
                          "bokmal", "nynorsk", "czech", "greek", "hungarian", "polish", "russian", "turkish",
                          "romanian"})
        languages[l];
    identifier_fixture f(three_encodings(), english_text, languages);
    // "european" adds all 19 languages to the new encoding, with romanian first.
    f.identifier->add_encoding_language("iso_8859_5", "european");
    ASSERT_NE(f.identifier->languages("iso_8859_5"), nullptr);
    EXPECT_EQ(f.identifier->languages("iso_8859_5")->size(), 19u);
    EXPECT_STREQ(f.identifier->languages("iso_8859_5")->front().name(), "romanian");
    // Adding a language the encoding already lists leaves the count at 19.
    f.identifier->add_encoding_language("iso_8859_5", "english");
    EXPECT_EQ(f.identifier->languages("iso_8859_5")->size(), 19u);
    f.identifier->remove_encoding_language("iso_8859_5", "english");
    EXPECT_EQ(f.identifier->languages("iso_8859_5")->size(), 18u);
    // Removing an unknown language, or from a null encoding, changes nothing.
    f.identifier->remove_encoding_language("iso_8859_5", "no-such-language");
    f.identifier->remove_encoding_language(nullptr, "english");
    EXPECT_EQ(f.identifier->languages("iso_8859_5")->size(), 18u);
    // Now covered: the encoding may be set.
    f.identifier->set_encoding("iso_8859_5");

    // After the clear, no encoding lists any language, so utf_8 is refused until a pair is added
    // again.
    f.identifier->clear_encoding_language();
    EXPECT_EQ(f.identifier->languages("utf_8"), nullptr);
    EXPECT_THROW(f.identifier->set_encoding("utf_8"), resource_mismatch);
    f.identifier->add_encoding_language("utf_8", "french");
    // After the reset, utf_8 with french is the only remaining pair, so it is the one reported.
    f.identifier->reset();
    document_properties properties(*f.identifier);
    EXPECT_STREQ(properties.get_character_encoding(), "utf_8");
    EXPECT_STREQ(properties.get_language_list()[0].language(), "french");
}

// The language a request names reaches the converter before the block is
// converted: a European language reads "，Ａ" as it stands in every
// encoding, Japanese folds it; each document of the reused identifier
// chooses again.
TEST(LanguageIdentifier, TheNamedLanguageChoosesTheFormOfEveryEncoding) {
    // Each entry is an encoding name and the same two characters encoded in it, between "x " and "
    // y".
    const std::pair<const char*, std::string> documents[] = {
        {"big5", "x \xA1\x41\xA2\xCF y"},
        {"euc_cn", "x \xA3\xAC\xA3\xC1 y"},
        {"shift_jis", "x \x81\x43\x82\x60 y"},
        {"utf_8", "x \xEF\xBC\x8C\xEF\xBC\xA1 y"},
    };
    // English keeps the two characters, served as their UTF-8 form. Japanese turns them into ",A".
    // The English entry is repeated after the Japanese one to show a reused identifier does not
    // keep the Japanese choice.
    const std::pair<const char*, std::string> languages[] = {
        {"english", "x \xEF\xBC\x8C\xEF\xBC\xA1 y"},
        {"japanese", "x ,A y"},
        {"english", "x \xEF\xBC\x8C\xEF\xBC\xA1 y"},
    };
    for (const auto& d : documents) {
        langid_settings settings;
        settings.encodings_languages = {{d.first, {"english"}}};
        identifier_fixture f(settings, d.second);
        for (const auto& l : languages) {
            SCOPED_TRACE(std::string(d.first) + " " + l.first);
            // The stream is rewound and the identifier reset before each request, so every round
            // reads the document from its start.
            f.stream->reset(f.document.data(), f.document.size());
            f.identifier->reset();
            f.identifier->set_language(l.first);
            f.identifier->set_encoding(d.first);
            EXPECT_EQ(all_text(f.segments()), l.second + "|");
        }
    }
}

TEST(LanguageIdentifier, ResetStartsTheNextDocument) {
    langid_settings settings = three_encodings();
    settings.first_time_only = {"html", "encoding", "language"};
    identifier_fixture f(settings, french_text);
    std::vector<read_segment> first = f.segments();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].languages[0].language, "french");

    const std::string next = english_text;
    // The stream must point at the next document before reset. The second document is pure ASCII
    // and is reported as cp_1252, with offsets starting at 0 again.
    f.stream->reset(next.data(), next.size());
    f.identifier->reset();
    std::vector<read_segment> second = f.segments();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0].languages[0].language, "english");
    EXPECT_EQ(second[0].encoding, "cp_1252");
    EXPECT_EQ(second[0].offsets.front(), 0u);
}

}  // namespace
}  // namespace velnor

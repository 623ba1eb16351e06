/*
 * Checks how the HTML generator turns character references into characters. map_reference rewrites
 * a reference held in a character buffer and returns how many characters it removed.
 * read_reference takes the rest of a reference from the input, and find_reference_end_in_tag finds
 * where a reference inside a tag stops. The helpers convert between UTF-32 literals and arrays of
 * character so that each case can be compared whole. A strict generator reports bad syntax by
 * throwing html_wrong_syntax, while a lenient one leaves the text as written.
 */
#include "kit/intake/html_generator.h"

#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velnor;

namespace {

// Makes one character per code point, so a buffer holds exactly the literal it was given.
std::vector<character> chars_of(const std::u32string& s) {
    std::vector<character> out;
    for (char32_t c : s)
        out.push_back(character(static_cast<std::uint32_t>(c)));
    return out;
}

// Widens each byte to one code point; the tests pass only ASCII here, where byte and code point
// agree.
std::u32string ascii(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// Reads back all length() entries as code points, so results can be compared with expected
// literals.
std::u32string contents(const extensible_array<character>& a) {
    std::u32string out;
    for (unsigned long i = 0; i < a.length(); ++i)
        out.push_back(static_cast<char32_t>(a[i].code()));
    return out;
}

// A strict generator over a tiny document, for its reference mapping.
struct reference_fixture {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream{"<a>", 3};
    html_generator_implementation generator{platform.get(), stream, 4096, "refs"};
    suballocator arena{1024, 2.0f};

    // Maps the reference that ends `before + reference` as text reading does,
    // returning the characters lost and leaving the result in `result`.
    unsigned long in_text(const std::string& before, const std::string& reference,
                          std::u32string& result) {
        // The buffer holds the text before the reference too, so each case also shows that
        // characters left of the start index are left alone.
        extensible_array<character> buffer(arena, 16);
        for (character c : chars_of(ascii(before + reference)))
            buffer.append(c);
        // The reference runs from the end of `before` to the end of the buffer and is written back
        // at its own start; e.g. "x&amp;" maps positions 1..6 to "&" at index 1, removing 4.
        unsigned long lost =
            generator.map_reference(buffer, before.size(), buffer.length(), before.size());
        result = contents(buffer);
        return lost;
    }
};

}  // namespace

// In each case, lost is the reference's length minus the length of its replacement: "&eacute;" is
// 8 characters and becomes e plus U+0301, 2 characters, so 6 are lost. Unknown names, numbers out
// of range, a surrogate and a missing ';' all stay as written with 0 lost.
TEST(HtmlReferences, ReferencesInText) {
    reference_fixture f;
    struct {
        const char* reference;
        std::u32string replaced;  // the text after "x"
        unsigned long lost;
    } cases[] = {
        {"&amp;", U"&", 4},
        {"&AMP;", U"&", 4},
        {"&Amp;", U"&Amp;", 0},
        {"&#65;", U"A", 4},
        {"&#x41;", U"A", 5},
        {"&#X41;", U"A", 5},
        {"&#x4G1;", U"A", 6},
        {"&#6A;", U"&#6A;", 0},
        {"&#5;", U"\u0005", 3},
        {"&#x;", U"&#x;", 0},
        {"&#;", U"&#;", 0},
        {"&;", U"&;", 0},
        {"&#150;", U"\u2013", 5},
        {"&#129;", U"\u0081", 5},
        {"&euro;", U"\u20AC", 5},
        // A referenced letter is decomposed like the same letter in the text.
        {"&eacute;", U"e\u0301", 6},
        {"&#xFF21;", U"A", 7},
        {"&#x1F600;", U"\U0001F600", 8},
        // Not characters: they stay as written.
        {"&#1114112;", U"&#1114112;", 0},
        {"&#4294967361;", U"&#4294967361;", 0},
        {"&#xD800;", U"&#xD800;", 0},
        {"&#x110041;", U"&#x110041;", 0},
        {"&bogus;", U"&bogus;", 0},
        {"&amp", U"&amp", 0},
    };
    for (const auto& k : cases) {
        std::u32string result;
        unsigned long lost = f.in_text("x", k.reference, result);
        EXPECT_EQ(result, U"x" + k.replaced) << k.reference;
        EXPECT_EQ(lost, k.lost) << k.reference;
    }
}

// With favor_cp1252 cleared, each number tested here comes out as the code point it names: &#150;
// gives U+0096, where the default fixture gives U+2013.
TEST(HtmlReferences, FavorFlagOffReadsTheCodePointItself) {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream("", 0);
    html_generator_implementation::configured_settings settings;
    settings.language_map = velnor_test::built_in_names(platform);
    settings.favor_cp1252 = false;
    html_generator_implementation generator(platform.get(), stream, 4096, settings);
    suballocator arena(1024, 2.0f);
    struct {
        const char* reference;
        char32_t expected;
    } cases[] = {{"&#150;", 0x96}, {"&#129;", 0x81}, {"&#x80;", 0x80}, {"&#160;", 0xA0}};
    for (const auto& k : cases) {
        extensible_array<character> buffer(arena, 16);
        // The reference fills the whole buffer, so the start and write indexes are both 0 and the
        // result must be the single mapped character.
        for (char c : std::string(k.reference))
            buffer.append(character(static_cast<unsigned char>(c)));
        generator.map_reference(buffer, 0, buffer.length(), 0);
        EXPECT_EQ(contents(buffer), std::u32string(1, k.expected)) << k.reference;
    }
}

TEST(HtmlReferences, AttributeValuesAreCompactedInPlace) {
    reference_fixture f;
    // title='a&lt;b&bogus;c' with the value being rewritten from index 0.
    extensible_array<character> buffer(f.arena, 16);
    for (character c : chars_of(U"a&lt;b&bogus;c>"))
        buffer.append(c);
    // Mirrors an attribute value being rewritten in place: the write index trails the read
    // position, and each map_reference call writes at the write index. Traced: "&lt;" at 1..5
    // becomes '<' at 1 with 3 lost, so write moves by 4-3 to 2; 'b' goes to 2; "&bogus;" at 6..13
    // is copied unchanged to 3..9 with 0 lost, so write is 10; 'c' lands at 10, giving 11
    // characters.
    unsigned long write = 1;
    unsigned long lost = f.generator.map_reference(buffer, 1, 5, write);
    write += 4 - lost;
    buffer[write++] = buffer[5];  // 'b'
    lost = f.generator.map_reference(buffer, 6, 13, write);
    EXPECT_EQ(lost, 0u);
    write += 7 - lost;
    buffer[write++] = buffer[13];  // 'c'
    std::u32string value = contents(buffer).substr(0, write);
    EXPECT_EQ(value, U"a<b&bogus;c");
}

namespace {

// A generator whose input holds what follows a '&' in the text.
struct reading_fixture {
    velnor_test::test_platform platform;
    // Declared before stream so that it is built first and the stream's pointer refers to live
    // bytes.
    std::string bytes;
    byte_array_byte_stream stream;
    std::unique_ptr<html_generator_implementation> generator;
    suballocator arena{1024, 2.0f};

    reading_fixture(const std::string& input, bool strict)
        : bytes(input), stream(bytes.data(), bytes.size()) {
        html_generator_implementation::configured_settings settings;
        settings.language_map = velnor_test::built_in_names(platform);
        settings.strict = strict;
        generator.reset(new html_generator_implementation(platform.get(), stream, 4096, settings));
        // A lenient generator takes its encoding only from the setters, so one is given before any
        // reading.
        if (!strict)
            generator->set_encoding("cp_1252");
    }

    // Drains what the generator has not yet read, showing where a reference read stopped.
    std::u32string rest() {
        std::u32string out;
        while (generator->more())
            out.push_back(static_cast<char32_t>(generator->read_character().code()));
        return out;
    }
};

// Checks the reported line and returns the message of the html_wrong_syntax thrown by f, or
// "(none)" when nothing is thrown; other exception types pass through.
std::string syntax_failure(const std::function<void()>& f, unsigned long line = 1) {
    try {
        f();
    } catch (const html_wrong_syntax& e) {
        EXPECT_EQ(e.position(), line);
        return e.what();
    }
    return "(none)";
}

}  // namespace

// In both modes, read_reference appends the text after '&' up to and including ';' and consumes
// it, leaving only "x". map_reference then collapses "&amp;" at index 1 to '&'.
TEST(HtmlReferenceReading, ReadAndReplacedWithItsGap) {
    for (bool strict : {false, true}) {
        reading_fixture f("amp;x", strict);
        extensible_array<character> text(f.arena, 16);
        text.append(character('a'));
        text.append(character('&'));
        EXPECT_FALSE(f.generator->read_reference(text));
        EXPECT_EQ(contents(text), U"a&amp;");
        EXPECT_EQ(f.generator->map_reference(text, 1, text.length(), 1), 4u);
        EXPECT_EQ(contents(text), U"a&");
        EXPECT_EQ(f.rest(), U"x");
    }
}

TEST(HtmlReferenceReading, UnterminatedReference) {
    reading_fixture lenient("amp x", false);
    suballocator arena(1024, 2.0f);
    extensible_array<character> text(arena, 16);
    text.append(character('&'));
    // Lenient reading stops at the space without consuming it and nothing is mapped, whereas the
    // strict generator below throws.
    EXPECT_FALSE(lenient.generator->read_reference(text));
    EXPECT_EQ(contents(text), U"&amp");
    EXPECT_EQ(lenient.generator->map_reference(text, 0, text.length(), 0), 0u);
    EXPECT_EQ(contents(text), U"&amp");
    EXPECT_EQ(lenient.rest(), U" x");

    reading_fixture strict("amp x", true);
    extensible_array<character> strict_text(arena, 16);
    strict_text.append(character('&'));
    EXPECT_EQ(syntax_failure([&] { strict.generator->read_reference(strict_text); }),
              "Processing in strict mode -- EOF detected, reference missing ';' as delimiter at line 1.");
}

TEST(HtmlReferenceReading, ReferenceEndsInsideATag) {
    reading_fixture lenient("", false);
    reading_fixture strict("", true);
    suballocator arena(1024, 2.0f);
    auto tag_of = [&](const std::u32string& s) {
        auto* t = new extensible_array<character>(arena, 16);
        for (char32_t c : s)
            t->append(character(static_cast<std::uint32_t>(c)));
        return std::unique_ptr<extensible_array<character>>(t);
    };
    // end is one past the ';' when there is one; otherwise it is the index of the character that
    // stops the reference, or the given end. In "<a title='&lt'>" the reference starts at 10 and
    // the quote at 13 ends it.
    struct {
        std::u32string tag;
        unsigned long ref_start;
        unsigned long end;
    } cases[] = {
        {U"<a title='a&lt;b'>", 11, 15},
        {U"<a title='&#x41;'>", 10, 16},
        {U"<a title='&lt'>", 10, 13},    // ended by the quote
        {U"<a title='&#3#4;'>", 10, 13},  // '#' only first
        {U"<a title=&lt", 9, 12},         // the tag's end
        {U"<a title=x&", 10, 11},         // a final '&'
    };
    for (const auto& k : cases) {
        auto tag = tag_of(k.tag);
        EXPECT_EQ(lenient.generator->find_reference_end_in_tag(*tag, k.ref_start, tag->length()), k.end);
    }
    auto bad = tag_of(U"<a title='&lt'>");
    // Strict mode refuses the missing ';' that lenient mode accepted above, and it accepts the
    // terminated form, ending one past the ';' at 14.
    EXPECT_EQ(syntax_failure([&] { strict.generator->find_reference_end_in_tag(*bad, 10, bad->length()); }),
              "Processing in strict mode -- Reference missing ';' as delimiter at line 1.");
    auto good = tag_of(U"<a title='&lt;'>");
    EXPECT_EQ(strict.generator->find_reference_end_in_tag(*good, 10, good->length()), 14u);
}

TEST(HtmlReferenceReading, LinesCountCarriageReturnsAndLoneLineFeeds) {
    // CR LF, LF and CR each end one line.
    reading_fixture f("a\r\nb\nc\ramp x", true);
    for (int i = 0; i < 7; ++i)
        f.generator->read_character();
    extensible_array<character> text(f.arena, 16);
    text.append(character('&'));
    EXPECT_EQ(syntax_failure([&] { f.generator->read_reference(text); }, 4),
              "Processing in strict mode -- EOF detected, reference missing ';' as delimiter at line 4.");
}

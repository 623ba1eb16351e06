/*
 * Tests the HTML character reference support: named lookups in html_reference_map, numeric
 * conversion with an optional cp_1252 remap of 128 to 159, and replace_reference rewriting a
 * character buffer in place. Each test builds its own suballocator and map. The replaced helper
 * copies a UTF-32 string into an extensible_array, runs replace_reference with as_is so code
 * points pass through unchanged, reports how many characters were freed through lost, and returns
 * the buffer read back as UTF-32.
 */
#include "kit/intake/html_references.h"


#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velnor;

namespace {

std::vector<character> chars_of(const std::u32string& s) {
    std::vector<character> out;
    for (char32_t c : s)
        out.push_back(character(static_cast<std::uint32_t>(c)));
    return out;
}

std::u32string contents(const extensible_array<character>& a) {
    std::u32string out;
    for (unsigned long i = 0; i < a.length(); ++i)
        out.push_back(static_cast<char32_t>(a[i].code()));
    return out;
}

// Code points as single characters, without the generator's normalisation.
unsigned long as_is(unsigned int code_point, character* out) {
    // One character is written and its count returned, so each reference replaces with exactly one
    // character and the freed counts below follow from the reference length alone.
    out[0] = character(code_point);
    return 1;
}

std::u32string replaced(const std::u32string& s, unsigned long start, unsigned long end,
                        unsigned long write, bool favor, unsigned long& lost) {
    suballocator arena(1024, 2.0f);
    html_reference_map map(arena);
    extensible_array<character> buffer(arena, 16);
    for (character c : chars_of(s))
        buffer.append(c);
    // For "x&amp;" from 1 to 6 written at 1, five characters become one, so 4 is returned and the
    // buffer ends as "x&".
    lost = replace_reference(map, favor, as_is, buffer, start, end, write);
    return contents(buffer);
}

}  // namespace

TEST(HtmlReferences, TableHoldsTheNamedReferences) {
    suballocator arena(1024, 2.0f);
    html_reference_map map(arena);
    // The map's size matching the constant shows each named reference landed as its own entry,
    // with none collapsing into another.
    EXPECT_EQ(number_entity_references, 260u);
    EXPECT_EQ(map.size(), 260u);
    struct {
        const char* name;
        unsigned int code;
    } cases[] = {{"amp", 38},    {"AMP", 38},      {"APOS", 39},    {"apos", 39},
                 {"nbsp", 160},  {"yuml", 255},    {"OElig", 338},  {"euro", 8364},
                 {"lang", 9001}, {"diams", 9830},  {"thetasym", 977}, {"Prime", 8243}};
    // Lookup is case-sensitive: "amp" and "AMP" are separate entries with the same code, while
    // "Amp" and "Nbsp" below are rejected.
    for (const auto& k : cases) {
        text_suballocation name(arena, k.name);
        EXPECT_EQ(map.map_entity_string(name.get_text()), k.code) << k.name;
    }
    // A name missing from the table, the empty name included, throws invalid_reference instead of
    // returning a code.
    for (const char* unknown : {"Amp", "bogus", "Nbsp", ""}) {
        text_suballocation name(arena, unknown);
        EXPECT_THROW(map.map_entity_string(name.get_text()), invalid_reference) << unknown;
    }
}

TEST(HtmlReferences, NumericValuesAndTheWindows1252Range) {
    suballocator arena(1024, 2.0f);
    html_reference_map map(arena);
    // start is the index of the first digit, after "#" or "#x"; favor asks for the cp_1252 remap
    // of 128 to 159.
    auto numeric = [&](const char* s, int start, int base, bool favor) {
        text_suballocation t(arena, s);
        return map.map_numeric_string(t.get_text(), start, base, favor);
    };
    EXPECT_EQ(numeric("#65", 1, 10, true), 65u);
    EXPECT_EQ(numeric("#x4G1", 2, 16, true), 0x41u);
    // With no digits at all the result is 0, not a failure.
    EXPECT_EQ(numeric("#x", 2, 16, true), 0u);
    // With favor set, 150 goes through the cp_1252 table to U+2013; without it 150 is kept.
    EXPECT_EQ(numeric("#150", 1, 10, true), 0x2013u);
    EXPECT_EQ(numeric("#150", 1, 10, false), 150u);
    EXPECT_EQ(numeric("#128", 1, 10, true), 0x20ACu);
    EXPECT_EQ(numeric("#159", 1, 10, true), 0x178u);
    // Where cp_1252 assigns nothing, favor makes no difference.
    for (const char* unassigned : {"#129", "#141", "#143", "#144", "#157"}) {
        EXPECT_EQ(numeric(unassigned, 1, 10, true), numeric(unassigned, 1, 10, false)) << unassigned;
    }
    EXPECT_EQ(numeric("#160", 1, 10, true), 160u);
    EXPECT_THROW(numeric("#6A", 1, 10, true), invalid_reference);
    // Base 8 is rejected even though both digits are octal.
    EXPECT_THROW(numeric("#65", 1, 8, true), invalid_reference);
    // 1114111 is U+10FFFF, the highest value accepted.
    EXPECT_EQ(numeric("#1114111", 1, 10, true), 0x10FFFFu);
    // No character lies past U+10FFFF, none is a surrogate, and large
    // numbers must not wrap round to a small one.
    for (const char* bad : {"#1114112", "#4294967361", "#99999999999999999999"}) {
        // 4294967361 is 2^32 + 65, so a 32-bit wrap would yield 'A'.
        EXPECT_THROW(numeric(bad, 1, 10, true), invalid_reference) << bad;
    }
    // 0x100000041 would likewise wrap to 0x41; D800 and DFFF are the ends of the surrogate range.
    for (const char* bad : {"#x110000", "#xD800", "#xDFFF", "#x100000041"}) {
        EXPECT_THROW(numeric(bad, 2, 16, true), invalid_reference) << bad;
    }
}

TEST(HtmlReferences, ReplacementAtTheEndOrInsideTheBuffer) {
    unsigned long lost = 0;
    EXPECT_EQ(replaced(U"x&amp;", 1, 6, 1, true, lost), U"x&");
    EXPECT_EQ(lost, 4u);
    // Inside a buffer the characters overwrite from the write position and
    // the rest is left for the caller to move.
    EXPECT_EQ(replaced(U"&lt;ab", 0, 4, 0, true, lost), U"<lt;ab");
    // "&lt;" is four characters becoming one, so 3 are freed even though the buffer still holds
    // "lt;ab".
    EXPECT_EQ(lost, 3u);
    EXPECT_EQ(replaced(U"x&#150;", 1, 7, 1, false, lost), U"x\u0096");
    EXPECT_EQ(replaced(U"x&#150;", 1, 7, 1, true, lost), U"x\u2013");
    // An unmapped reference inside the buffer moves down to the write position.
    EXPECT_EQ(replaced(U"ab&zz;c", 2, 6, 1, true, lost), U"a&zz;;c");
    // An unmapped reference frees nothing: it is copied from 2 down to 1, and the ';' already at
    // index 5 stays, giving "a&zz;;c".
    EXPECT_EQ(lost, 0u);
    // A write position past start, or an end past the buffer's length, fails an internal assertion
    // rather than reading out of range.
    EXPECT_THROW(replaced(U"ab&zz;c", 2, 6, 3, true, lost), internal_assertion_failure);
    EXPECT_THROW(replaced(U"ab", 0, 3, 0, true, lost), internal_assertion_failure);
}

/*
 * Checks two Unicode tables and the lookups built on them. unicode_utilities keeps a bit set per
 * code point in AttrICUTable; the is_* predicates and attributes() read those bits, and
 * to_lower_case and to_upper_case map one code point to one. unicode_character_utils keeps one
 * general category per code point in char_attribute_array, read directly or through
 * get_char_attribute, and is_punctuation_pair accepts ordered opening and closing pairs. The tests
 * pin the tables by per-class counts, by single points at range edges, and by values far above
 * either table.
 */
#include "kit/foundation/unicode_character_utils.h"
#include "kit/foundation/unicode_utilities.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iomanip>
#include <sstream>
#include <string>

namespace {

using velnor::unicode_character_utils;
using velnor::unicode_utilities;

// Builds the "U+" label used in failure messages; setw(4) is only a minimum width, so 0x41 gives
// "U+0041" and 0x10000 gives "U+10000".
std::string hex(unsigned int c) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << c;
    return out.str();
}

// ------------------------------------------------------------ class table

struct bit_count_case {
    // name only labels a failure, bit is the mask tested against each table entry, and count is
    // how many entries must have that bit set.
    const char* name;
    unsigned short bit;
    std::size_t count;
};

// Each bit is counted on its own, so a code point can count in several rows: 'a' counts as both
// alphabetic and lower case. Any change to the table's content shows up as a changed count here.
TEST(UnicodeUtilities, EachClassHasItsNumberOfCodePoints) {
    const bit_count_case cases[] = {
        {"alphabetic", unicode_utilities::alphabetic_bit, 45835},
        {"white space", unicode_utilities::white_space_bit, 24},
        {"combining diacritic", unicode_utilities::combining_diacritic_bit, 112},
        {"diacritic", unicode_utilities::diacritic_bit, 356},
        {"upper case", unicode_utilities::upper_case_bit, 687},
        {"lower case", unicode_utilities::lower_case_bit, 805},
        {"punctuation", unicode_utilities::punctuation_bit, 298},
        {"digit", unicode_utilities::digit_bit, 431},
        {"hyphen", unicode_utilities::hyphen_bit, 10},
    };
    // n restarts for each class, and every one of the ATTR_TABLE_SIZE entries is visited once per
    // class.
    for (const auto& k : cases) {
        std::size_t n = 0;
        for (unsigned int c = 0; c < unicode_utilities::ATTR_TABLE_SIZE; ++c)
            if (unicode_utilities::AttrICUTable[c] & k.bit)
                ++n;
        EXPECT_EQ(n, k.count) << k.name;
    }
}

// The mask 0xFE00 covers bits 9 to 15, so every class bit must lie in the low nine bits; ASSERT
// stops at the first entry that breaks this.
TEST(UnicodeUtilities, UnusedBitsAreClear) {
    for (unsigned int c = 0; c < unicode_utilities::ATTR_TABLE_SIZE; ++c)
        ASSERT_EQ(unicode_utilities::AttrICUTable[c] & 0xFE00, 0) << hex(c);
}

using predicate = bool (*)(unsigned int);

// predicate is a plain function pointer taking unsigned int, so each is_* member used below must
// be callable without an object and take that argument type.
struct class_case {
    const char* name;
    predicate test;
    unsigned int code_point;
    bool expected;
};

// The cases show that the class bits and the general categories are separate tables: 0x4E01 is
// alphabetic here, yet its category in the test below is Cn. 0x9FA5 and 0x9FA6 mark the top of the
// ideograph range, and the last five rows show that the predicates accept any unsigned value, up
// to 0xFFFFFFFF.
TEST(UnicodeUtilities, ClassesOfSingleCodePoints) {
    const class_case cases[] = {
        {"white space", unicode_utilities::is_white_space, 0x200B, false},
        {"white space", unicode_utilities::is_white_space, 0x00A0, true},
        {"white space", unicode_utilities::is_white_space, 0x0009, true},
        {"white space", unicode_utilities::is_white_space, 0x3000, true},
        {"punctuation", unicode_utilities::is_punctuation, 0x00AD, true},
        {"hyphen", unicode_utilities::is_hyphen, 0x00AD, true},
        {"hyphen", unicode_utilities::is_hyphen, 0x2012, false},
        // Characters that 3.2 moved out of punctuation are still punctuation.
        {"punctuation", unicode_utilities::is_punctuation, 0x17D7, true},
        {"punctuation", unicode_utilities::is_punctuation, 0x17DC, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x17D7, false},
        // Inside the ideograph and syllable ranges every point is a letter.
        {"alphabetic", unicode_utilities::is_alphabetic, 0x4E01, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x9FA5, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x9FA6, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x3401, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0xD7A2, true},
        {"digit", unicode_utilities::is_digit, 0x2160, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x2160, true},
        {"digit", unicode_utilities::is_digit, 0x3007, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x3007, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x3025, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x303A, false},
        // Marks of Other_Alphabetic: vowel signs yes, virama no.
        {"alphabetic", unicode_utilities::is_alphabetic, 0x093E, true},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x094D, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x0345, true},
        // Circled letters are symbols, not letters, in this version.
        {"alphabetic", unicode_utilities::is_alphabetic, 0x24B6, false},
        {"combining diacritic", unicode_utilities::is_combining_diacritic, 0x036F, true},
        {"combining diacritic", unicode_utilities::is_combining_diacritic, 0x0370, false},
        {"diacritic", unicode_utilities::is_diacritic, 0x0F84, true},
        {"diacritic", unicode_utilities::is_diacritic, 0x034F, false},
        {"diacritic", unicode_utilities::is_diacritic, 0xFFE3, true},
        {"upper case", unicode_utilities::is_upper_case, 'A', true},
        {"upper case", unicode_utilities::is_upper_case, 0x01C5, false},  // title case
        {"lower case", unicode_utilities::is_lower_case, 0x00DF, true},
        // First assigned after 3.1: no class at all.
        {"upper case", unicode_utilities::is_upper_case, 0x0220, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x03D8, false},
        {"punctuation", unicode_utilities::is_punctuation, 0x2047, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0xFA30, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0xFA6A, false},
        // Beyond the table.
        {"alphabetic", unicode_utilities::is_alphabetic, 0xFFFF, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x10000, false},
        {"alphabetic", unicode_utilities::is_alphabetic, 0x20000, false},
        {"white space", unicode_utilities::is_white_space, 0xFFFFFFFE, false},
        {"punctuation", unicode_utilities::is_punctuation, 0xFFFFFFFF, false},
    };
    // EXPECT rather than ASSERT, so every failing case is reported with its class name and code
    // point.
    for (const auto& k : cases)
        EXPECT_EQ(k.test(k.code_point), k.expected) << k.name << " " << hex(k.code_point);
}

// attributes('a') must equal exactly the two bits, so no other class bit may be set for it. Every
// value from 0xFFFF up, including the top of the unsigned range, must give 0 rather than read past
// the table.
TEST(UnicodeUtilities, AttributesAreZeroBeyondTheTable) {
    EXPECT_EQ(unicode_utilities::attributes('a'),
              unicode_utilities::alphabetic_bit | unicode_utilities::lower_case_bit);
    EXPECT_EQ(unicode_utilities::attributes(0xFFFE), 0);
    for (unsigned int c : {0xFFFFu, 0x10000u, 0x10FFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu})
        EXPECT_EQ(unicode_utilities::attributes(c), 0) << hex(c);
}

// lower and upper are the expected results of to_lower_case and to_upper_case for code_point.
struct case_mapping_case {
    unsigned int code_point;
    unsigned int lower;
    unsigned int upper;
};

// A code point without a mapping comes back unchanged, including values above the Unicode range.
// 0x10400 is mapped even though it lies above the attribute table, so case mapping does not share
// the table's range. Title case 0x01C5 maps to 0x01C6 one way and to 0x01C4 the other.
TEST(UnicodeUtilities, SimpleCaseMapping) {
    const case_mapping_case cases[] = {
        {'A', 'a', 'A'},
        {'z', 'z', 'Z'},
        {'1', '1', '1'},
        {0x00C4, 0x00E4, 0x00C4},
        {0x00DF, 0x00DF, 0x00DF},  // no expansion to "SS"
        {0x0130, 0x0069, 0x0130},
        {0x01C5, 0x01C6, 0x01C4},  // title case maps both ways
        {0x03A3, 0x03C3, 0x03A3},
        {0x0410, 0x0430, 0x0410},
        {0xFF21, 0xFF41, 0xFF21},
        {0x4E00, 0x4E00, 0x4E00},
        {0x10400, 0x10428, 0x10400},  // beyond the plane, still mapped
        {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(unicode_utilities::to_lower_case(k.code_point), k.lower) << hex(k.code_point);
        EXPECT_EQ(unicode_utilities::to_upper_case(k.code_point), k.upper) << hex(k.code_point);
    }
}

// ------------------------------------------------------------ general categories

struct category_case {
    unsigned int code_point;
    // category holds one of unicode_character_utils's category constants, stored as unsigned char
    // like the array entries.
    unsigned char category;
};

// Each case is checked both in the raw array and through get_char_attribute, so the two agree for
// every listed point. For ranges named by their ends, only the first and last points carry the
// range's category and the points between read Cn; 0xDB7F and 0xDB80 are both Cs because each ends
// one of two adjacent ranges.
TEST(UnicodeCharacterUtils, CategoriesOfSingleCodePoints) {
    using u = unicode_character_utils;
    const category_case cases[] = {
        {0x0000, u::Cc}, {0x0020, u::Zs}, {0x0041, u::Lu}, {0x0061, u::Ll},
        {0x0030, u::Nd}, {0x0028, u::Ps}, {0x0029, u::Pe}, {0x005F, u::Pc},
        {0x00AB, u::Pi}, {0x00BB, u::Pf}, {0x0021, u::Po}, {0x002B, u::Sm},
        {0x0024, u::Sc}, {0x005E, u::Sk}, {0x00A9, u::So}, {0x00AD, u::Pd},
        {0x01C5, u::Lt}, {0x02B0, u::Lm}, {0x05D0, u::Lo}, {0x0300, u::Mn},
        {0x0903, u::Mc}, {0x20DD, u::Me}, {0x2160, u::Nl}, {0x00B2, u::No},
        {0x2028, u::Zl}, {0x2029, u::Zp}, {0x200E, u::Cf},
        // Characters of 3.2 are there, 3.2's own categories included.
        {0x0220, u::Lu}, {0x2047, u::Po}, {0xFA30, u::Lo}, {0x17D7, u::Lm},
        {0x17DC, u::Lo},
        // Ranges named by their ends: the ends only.
        {0x3400, u::Lo}, {0x3401, u::Cn}, {0x4DB4, u::Cn}, {0x4DB5, u::Lo},
        {0x4E00, u::Lo}, {0x4E01, u::Cn}, {0x9FA4, u::Cn}, {0x9FA5, u::Lo},
        {0xAC00, u::Lo}, {0xAC01, u::Cn}, {0xD7A3, u::Lo},
        {0xD800, u::Cs}, {0xD801, u::Cn}, {0xDB7F, u::Cs}, {0xDB80, u::Cs},
        {0xDBFF, u::Cs}, {0xDC00, u::Cs}, {0xDC01, u::Cn}, {0xDFFF, u::Cs},
        {0xE000, u::Co}, {0xE001, u::Cn}, {0xF8FE, u::Cn}, {0xF8FF, u::Co},
        // Unassigned in 3.2.
        {0x0378, u::Cn}, {0x9FA6, u::Cn}, {0xFFFE, u::Cn}, {0xFFFF, u::Cn},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(unicode_character_utils::char_attribute_array[k.code_point], k.category)
            << hex(k.code_point);
        EXPECT_EQ(unicode_character_utils::get_char_attribute(k.code_point), k.category)
            << hex(k.code_point);
    }
}

// ASSERT_LE against Co requires Co to be the highest category number; every entry must be at most
// Co.
TEST(UnicodeCharacterUtils, EveryValueIsACategoryNumber) {
    for (unsigned int c = 0; c < unicode_character_utils::CHAR_ATTR_ARRAY_SIZE; ++c)
        ASSERT_LE(unicode_character_utils::char_attribute_array[c], unicode_character_utils::Co)
            << hex(c);
}

// The array covers exactly the 65536 points below 0x10000; get_char_attribute must answer Cn for
// anything above, up to 0xFFFFFFFF, without indexing the array.
TEST(UnicodeCharacterUtils, CodePointsBeyondThePlaneHaveNoCategory) {
    EXPECT_EQ(unicode_character_utils::CHAR_ATTR_ARRAY_SIZE, 65536u);
    for (unsigned int c : {0x10000u, 0x1D400u, 0x10FFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu})
        EXPECT_EQ(unicode_character_utils::get_char_attribute(c), unicode_character_utils::Cn)
            << hex(c);
}

// ------------------------------------------------------------ bracket pairs

TEST(UnicodeCharacterUtils, PunctuationPairsAreOrdered) {
    struct pair_case {
        unsigned int open;
        unsigned int close;
        bool expected;
    };
    // Order matters: (0x0028, 0x0029) is accepted and the reverse is not. An opener may accept
    // more than one closer: 0x201A closes with 0x2018 but not 0x2019, and 0x301D closes with both
    // 0x301E and 0x301F. No character pairs with itself, not even the symmetric 0x0022.
    const pair_case cases[] = {
        {0x0028, 0x0029, true},   {0x0029, 0x0028, false}, {0x005B, 0x005D, true},
        {0x007B, 0x007D, true},   {0x00AB, 0x00BB, true},  {0x00BB, 0x00AB, false},
        {0x2018, 0x2019, true},   {0x201A, 0x2018, true},  {0x201A, 0x2019, false},
        {0x201B, 0x2019, true},   {0x201C, 0x201D, true},  {0x201E, 0x201C, true},
        {0x201E, 0x201D, false},  {0x201F, 0x201D, true},  {0x301D, 0x301E, true},
        {0x301D, 0x301F, true},   {0x301E, 0x301F, false}, {0xFF62, 0xFF63, true},
        {0xFF08, 0xFF09, true},   {0xFF3B, 0xFF3D, true},  {0xFF5B, 0xFF5D, true},
        {0xFE59, 0xFE5A, true},   {0x0028, 0x005D, false}, {0x0022, 0x0022, false},
        {0x0028, 0x0028, false},  {0x0000, 0x0000, false},
        {0xFFFFFFFE, 0xFFFFFFFF, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(unicode_character_utils::is_punctuation_pair(k.open, k.close), k.expected)
            << hex(k.open) << " " << hex(k.close);
}

TEST(UnicodeCharacterUtils, AcceptsNoOtherPairs) {
    // Every accepted pair lies in the punctuation and bracket blocks; count
    // them by brute force over those blocks.
    const unsigned int blocks[][2] = {{0x0000, 0x00FF}, {0x0F00, 0x0FFF}, {0x1680, 0x169F},
                                      {0x2000, 0x23FF}, {0x3000, 0x303F}, {0xFD00, 0xFFFF}};
    // The six blocks hold 256 + 256 + 32 + 1024 + 64 + 768 = 2400 points. Both loops bounds are
    // inclusive, and every ordered pair across all blocks is tried: 2400 squared, about 5.76
    // million calls. The blocks do not overlap, so no pair is counted twice.
    std::size_t n = 0;
    for (const auto& a : blocks)
        for (unsigned int open = a[0]; open <= a[1]; ++open)
            for (const auto& b : blocks)
                for (unsigned int close = b[0]; close <= b[1]; ++close)
                    if (unicode_character_utils::is_punctuation_pair(open, close))
                        ++n;
    // 45 is the total number of accepted pairs, so a pair added to or dropped from the bracket
    // table changes this count.
    EXPECT_EQ(n, 45u);
}

}  // namespace

/*
 * Tests CvPQString, a string of 32-bit code points. The cases cover constructor agreement and
 * capacities, bytes read as unsigned, ordering and equality, growth in steps of 100, deep copies,
 * the engine's and the kit's hash functors, UTF-8 output and stream output. byte_sink gives asUTF8
 * a target whose insertIntoString collects the appended bytes in a std::string. from builds
 * strings from raw code points, including values beyond Unicode.
 */
#include "entities/engine/types/cvpq_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects bytes the way the engine's byte string is appended to.
struct byte_sink {
    std::string bytes;
    void insertIntoString(const char* s, unsigned long n) { bytes.append(s, n); }
};

std::string utf8(const CvPQString& s) {
    byte_sink sink;
    s.asUTF8(sink);
    return sink.bytes;
}

CvPQString from(std::initializer_list<unsigned int> cps) {
    std::vector<unsigned int> v(cps);
    return CvPQString(v.data(), v.size());
}

TEST(CvPQString, ConstructorsAgree) {
    const unsigned int abc[] = {'A', 'B', 'C'};
    const unsigned long wide[] = {'A', 'B', 0x100000043ul};  // cut to 32 bits: 'C'
    velnor::character chars[] = {'A', 'B', 'C'};
    CvPQString a("ABC");
    // A literal reserves its length plus one, so "ABC" gets 4. A std::string and a copy reserve
    // exactly the length, 3.
    EXPECT_EQ(a.capacity(), 4u);
    CvPQString b(abc, 3);
    CvPQString c(wide, 3);
    CvPQString d(std::string("ABC"));
    EXPECT_EQ(d.capacity(), 3u);
    CvPQString e(velnor::text(chars, 3));
    CvPQString f(a);
    EXPECT_EQ(f.capacity(), 3u);
    for (const CvPQString* s : {&b, &c, &d, &e, &f})
        EXPECT_TRUE(a == *s);
    // next() is null for a string that has not been put in a list.
    EXPECT_EQ(a.next(), nullptr);
}

// The byte 0xE9 becomes code point 0xE9, whether it comes from a char literal or a std::string,
// and is not sign-extended.
TEST(CvPQString, BytesAreUnsigned) {
    for (const CvPQString& s : {CvPQString("\xE9"), CvPQString(std::string("\xE9"))}) {
        ASSERT_EQ(s.length(), 1u);
        EXPECT_EQ(s.codePoints()[0], 0xE9u);
    }
}

// Code points compare as unsigned values, so 0x41 sorts before 0xFFFFFFFF. A prefix sorts first.
// Two empty strings are equal and neither is less than the other.
TEST(CvPQString, OrderAndEquality) {
    CvPQString empty, other_empty;
    EXPECT_TRUE(empty == other_empty);
    EXPECT_FALSE(empty < other_empty);
    struct Case {
        CvPQString a, b;
        bool less;
    };
    const Case cases[] = {
        {CvPQString(""), CvPQString("a"), true},
        {CvPQString("ab"), CvPQString("abc"), true},  // prefix first
        {CvPQString("b"), CvPQString("aa"), false},   // not length first
        {CvPQString("aa"), CvPQString("b"), true},
        {from({0x41}), from({0xFFFFFFFFu}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_TRUE(c.a != c.b);
    }
}

// Capacity grows from 0 in whole hundreds: 150 code points give 200, 50 more fill it exactly with
// no growth, and one more raises it to 300. Unlike the byte string, no room is kept for a
// terminator.
TEST(CvPQString, GrowsByHundreds) {
    CvPQString s;
    std::vector<unsigned int> cps(150, 'x');
    s.insertIntoString(cps.data(), 150);
    EXPECT_EQ(s.capacity(), 200u);
    EXPECT_EQ(s.length(), 150u);
    s.insertIntoString(cps.data(), 50);
    EXPECT_EQ(s.capacity(), 200u);
    s.insertIntoString(cps.data(), 1);
    EXPECT_EQ(s.capacity(), 300u);
    EXPECT_TRUE(s == CvPQString(std::string(201, 'x')));
}

TEST(CvPQString, AssignmentCopiesDeeply) {
    CvPQString a("first");
    CvPQString b("second string");
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_NE(b.codePoints(), a.codePoints());
    b = b;
    EXPECT_TRUE(b == a);
}

// Both functors compute h = 5*h + c over the code points, starting from 0. The empty string gives
// 0, and "ab" gives 5*97 + 98 = 583.
TEST(CvPQString, Hashes) {
    CvPQString_hash wide;
    velnor::hash<const CvPQString> kit;
    EXPECT_EQ(wide(CvPQString()), 0u);
    EXPECT_EQ(kit(CvPQString()), 0u);
    EXPECT_EQ(wide(CvPQString("ab")), 583u);
    EXPECT_EQ(kit(CvPQString("ab")), 583u);
    // The kit's functor keeps the low 32 bits; the engine's keeps 64.
    CvPQString high = from({0xFFFFFFFFu, 1});
    // {0xFFFFFFFF, 1} gives 5*0xFFFFFFFF + 1, which needs more than 32 bits, so the two functors
    // disagree here.
    EXPECT_EQ(wide(high), 5ul * 0xFFFFFFFFul + 1);
    EXPECT_EQ(kit(high), (5ul * 0xFFFFFFFFul + 1) & 0xFFFFFFFFul);
    CvPQString longer(std::string(30, 'q'));
    unsigned long h = 0;
    for (int i = 0; i < 30; ++i)
        h = 5 * h + 'q';
    EXPECT_EQ(wide(longer), h);
    EXPECT_EQ(kit(longer), h & 0xFFFFFFFFul);
}

TEST(CvPQString, Utf8Output) {
    struct Case {
        unsigned int cp;
        std::string bytes;
    };
    // The cases check the standard 1- to 4-byte UTF-8 forms up to U+10FFFF. A code point with no
    // UTF-8 form is written as U+FFFD.
    const Case cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xFFFFFFE9u, "\xEF\xBF\xBD"},  // no UTF-8 form: U+FFFD
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(from({c.cp})), c.bytes) << std::hex << c.cp;
    EXPECT_EQ(utf8(from({'a', 0xE9, 0x20AC})), "a\xC3\xA9\xE2\x82\xAC");
}

// The stream writes 0xE9 as UTF-8 but writes 0x1F600 as the decimal 128512.
TEST(CvPQString, StreamWritesLargeCodePointsAsNumbers) {
    std::ostringstream os;
    os << from({'a', 0xE9, 0x1F600, 'z'});
    EXPECT_EQ(os.str(), "a\xC3\xA9" "128512z");
}

}  // namespace

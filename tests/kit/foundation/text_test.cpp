/*
 * Unit tests for the kit's text types and their hashing. The types tested are character, the
 * length-and-pointer text view, the copying char_ptr string, the char_ptr_utils helpers and
 * text_suballocation. Both text and char_ptr order shorter strings first and break ties unit by
 * unit, but text compares code points unsigned while char_ptr compares bytes signed. Every hash is
 * h = 5*h + unit, starting at 0. Failed index or copy checks throw
 * velnor::internal_assertion_failure with a fixed message.
 */
#include "kit/foundation/text.h"

#include "kit/foundation/heap_array.h"
#include "kit/foundation/suballocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using velnor::char_ptr;
using velnor::char_ptr_utils;
using velnor::character;
using velnor::text;

// Widens each char32_t into a character, so any 32-bit value, including ones past U+10FFFF, can be
// fed to text.
std::vector<character> chars(const std::u32string& s) {
    return std::vector<character>(s.begin(), s.end());
}

// Keeps the characters in a vector so that the text returned by get has storage that lives as long
// as this object.
struct owned_text {
    explicit owned_text(const std::u32string& s) : storage(chars(s)) {}
    text get() const { return text(storage.data(), storage.size()); }
    std::vector<character> storage;
};

TEST(Character, ComparesUnsignedValues) {
    character a(0x41), b(0xFFFFFFFFu), zero;
    EXPECT_EQ(zero.code(), 0u);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= a && a >= a);
    EXPECT_TRUE(a != b);
    character c = b;
    EXPECT_EQ(c, b);
}

// Length decides first: "b" < "aa" and "zz" < "aaa" even though the first units compare the other
// way. Only equal lengths fall back to code points.
TEST(Text, OrdersShorterFirstThenUnsignedCodePoints) {
    struct Case {
        std::u32string a, b;
        bool less, equal;
    };
    const Case cases[] = {
        {U"b", U"aa", true, false},
        {U"zz", U"aaa", true, false},
        {U"ab", U"ac", true, false},
        {U"ac", U"ab", false, false},
        {U"ab", U"ab", false, true},
        {U"", U"", false, true},
        {U"", U"a", true, false},
        {U"A", std::u32string(1, char32_t(0xFFFFFFFFu)), true, false},
        {std::u32string(1, char32_t(0xFFFFFFFFu)), U"A", false, false},
    };
    for (const Case& c : cases) {
        owned_text a(c.a), b(c.b);
        // &c - cases is the index of the failing entry in the table, so the message says which
        // case broke.
        EXPECT_EQ(a.get() < b.get(), c.less) << "case " << &c - cases;
        EXPECT_EQ(a.get() == b.get(), c.equal) << "case " << &c - cases;
        EXPECT_EQ(a.get() != b.get(), !c.equal);
        EXPECT_EQ(b.get() > a.get(), c.less);
        EXPECT_EQ(a.get() >= b.get(), !c.less);
        EXPECT_EQ(a.get() <= b.get(), c.less || c.equal);
    }
}

// Index 2 on the two-character "xy" is one past the end and must throw. A default text has length
// 0 and a null pointer, so even index 0 throws.
TEST(Text, IndexIsChecked) {
    owned_text t(U"xy");
    EXPECT_EQ(t.get()[1].code(), U'y');
    try {
        t.get()[2];
        FAIL() << "no throw";
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (n < character_count) in velnor-text");
    }
    text empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.characters(), nullptr);
    EXPECT_THROW(empty[0], velnor::internal_assertion_failure);
}

// For "ab" the hash is 5*97 + 98 = 583, and it is the same through every hash specialisation and
// __stl_hash_string. Empty input gives 0.
TEST(Hash, FiveTimesPlusUnit) {
    velnor::hash<text> th;
    velnor::hash<const text> cth;
    velnor::hash<const char*> sh;
    velnor::hash<const char* const> csh;
    velnor::hash<char_ptr> ph;
    owned_text ab(U"ab");
    EXPECT_EQ(th(ab.get()), 583u);
    EXPECT_EQ(cth(ab.get()), 583u);
    EXPECT_EQ(sh("ab"), 583u);
    EXPECT_EQ(csh("ab"), 583u);
    EXPECT_EQ(ph(char_ptr("ab")), 583u);
    EXPECT_EQ(velnor::__stl_hash_string("ab"), 583u);
    EXPECT_EQ(th(text()), 0u);
    EXPECT_EQ(sh(""), 0u);
    EXPECT_EQ(ph(char_ptr()), 0u);
    // Bytes are signed: 0xE9 adds -23, so "a\xE9" is 5 * 97 - 23.
    EXPECT_EQ(sh("a\xE9"), 462u);
    // A lone 0xE9 reads as the signed value -23, and converting -23 to unsigned long wraps it to
    // 2^64 - 23.
    EXPECT_EQ(sh("\xE9"), static_cast<unsigned long>(-23L));
    EXPECT_EQ(ph(char_ptr("\xE9")), static_cast<unsigned long>(-23L));
    // Code points are unsigned and the sum wraps modulo 2^64.
    owned_text high(std::u32string(1, char32_t(0xFFFFFFFFu)) + U"\x01");
    // 5 * 0xFFFFFFFF + 1 still fits in 64 bits. The 40-'z' text below overflows, because 5^27
    // already exceeds 2^62, so the expected loop repeats the same wrapping arithmetic in unsigned
    // long.
    EXPECT_EQ(th(high.get()), 5ul * 0xFFFFFFFFul + 1ul);
    owned_text longer(std::u32string(40, U'z'));
    unsigned long expected = 0;
    for (int i = 0; i < 40; ++i)
        expected = 5 * expected + 'z';
    EXPECT_EQ(th(longer.get()), expected);
    // Hashing an unsigned long returns the value itself.
    EXPECT_EQ(velnor::hash<unsigned long>()(123456789ul), 123456789ul);
}

// Changing source after construction leaves a untouched, so the constructor copies the bytes.
// Assigning gives c its own buffer, and assigning c to itself keeps "name".
TEST(CharPtr, OwnsCopiesAndCompares) {
    char_ptr empty;
    EXPECT_STREQ(empty.ptr(), "");
    char source[] = "name";
    char_ptr a(source);
    source[0] = 'g';
    EXPECT_STREQ(a, "name");
    char_ptr b(a);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "name");
    EXPECT_TRUE(a != "names");
    char_ptr c("other string");
    c = a;
    EXPECT_STREQ(c.ptr(), "name");
    EXPECT_NE(c.ptr(), a.ptr());
    c = c;
    EXPECT_STREQ(c.ptr(), "name");
    b = char_ptr("");
    EXPECT_STREQ(b.ptr(), "");
}

// "\xE9" sorts before "e" because its byte is -23 as a signed char, against 101.
TEST(CharPtr, OrdersShorterFirstThenSignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"b", "aa", true},   {"aa", "b", false}, {"ab", "ac", true},
        {"ab", "ab", false}, {"\xE9", "e", true}, {"e", "\xE9", false},
        {"", "a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(char_ptr(c.a) < char_ptr(c.b), c.less) << c.a << " " << c.b;
}

// Copying "abcd" into p is refused before any byte changes, so p still reads "ab" afterwards. A
// shorter copy then succeeds.
TEST(CharPtr, OverlongCopyIsRefusedWhole) {
    char_ptr p("ab");
    try {
        p.copy_chars("abcd");
        FAIL() << "no throw";
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i + 1 < s_array_size) in velnor-charptr");
    }
    EXPECT_STREQ(p.ptr(), "ab");
    p.copy_chars("x");
    EXPECT_STREQ(p.ptr(), "x");
    EXPECT_THROW(char_ptr(static_cast<const char*>(nullptr)), velnor::internal_assertion_failure);
}

// The list sorts with char_ptr's operator<, so "bb" lands last although it is first
// alphabetically.
TEST(CharPtr, SortsInListShorterFirst) {
    velnor::list<char_ptr> l;
    for (const char* s : {"bb", "a", "c"})
        l.push_back(s);
    l.sort();
    std::vector<std::string> got;
    for (auto it = l.begin(); it != l.end(); ++it)
        got.push_back(it->ptr());
    EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "bb"}));
}

// The buffer is pre-filled with '#' to show what gets written. A short source is padded with NULs
// up to n, and a long one is cut at n with no terminator. buffer[n] must still be '#'; every case
// keeps n at most 5, so that index stays inside the eight bytes.
TEST(CharPtrUtils, LengthEqualityAndBoundedCopy) {
    EXPECT_EQ(char_ptr_utils::char_ptr_length(""), 0u);
    EXPECT_EQ(char_ptr_utils::char_ptr_length("abc"), 3u);
    EXPECT_TRUE(char_ptr_utils::char_ptr_equal("abc", "abc"));
    EXPECT_FALSE(char_ptr_utils::char_ptr_equal("abc", "ab"));
    EXPECT_FALSE(char_ptr_utils::char_ptr_equal("ab", "abc"));
    EXPECT_TRUE(char_ptr_utils::char_ptr_equal("", ""));

    struct Case {
        const char* source;
        unsigned long n;
        std::string written;  // the n bytes
    };
    const Case cases[] = {
        {"abc", 3, std::string("abc", 3)},
        {"abc", 5, std::string("abc\0\0", 5)},
        {"abcdef", 2, std::string("ab", 2)},
        {"", 2, std::string("\0\0", 2)},
        {"abc", 0, std::string()},
    };
    for (const Case& c : cases) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(char_ptr_utils::char_ptr_strncpy(buffer, c.source, c.n), buffer);
        EXPECT_EQ(std::string(buffer, c.n), c.written);
        EXPECT_EQ(buffer[c.n], '#') << "wrote past n";
    }
}

// Each byte of a char* source becomes its unsigned value, so 0xC4 stays 0xC4 here, unlike the
// signed reading used in hashing. Changing source after the copy has no effect on it, and both
// empty sources give length 0.
TEST(TextSuballocation, CopiesIntoTheArena) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::text_suballocation latin(arena, "\xC4z");
    text t = latin.get_text();
    ASSERT_EQ(t.length(), 2u);
    EXPECT_EQ(t[0].code(), 0xC4u);
    EXPECT_EQ(t[1].code(), U'z');

    std::vector<character> source = chars(U"h\u00e9llo");
    velnor::text_suballocation copy(arena, text(source.data(), source.size()));
    source[0] = character(U'j');
    EXPECT_EQ(copy.get_text(), owned_text(U"h\u00e9llo").get());

    velnor::text_suballocation empty(arena, "");
    EXPECT_EQ(empty.get_text().length(), 0u);
    velnor::text_suballocation empty_text(arena, text());
    EXPECT_EQ(empty_text.get_text().length(), 0u);
}

}  // namespace

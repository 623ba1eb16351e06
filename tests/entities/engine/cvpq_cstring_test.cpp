/*
 * Tests CvPQCString, the byte string, alongside its code-point counterpart CvPQString. The cases
 * cover constructors and the terminator, a round trip through CvPQString, growth in steps of 100,
 * signed-byte ordering and find, the two string lists and PQ_Map. text_of wraps a vector of velnor
 * characters as a velnor::text, so tests can feed code points to the byte-string constructor.
 */
#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "entities/engine/types/cvpq_string_list.h"
#include "entities/engine/types/pq_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text points into the vector's storage, so the vector must outlive every use of the text.
velnor::text text_of(const std::vector<velnor::character>& chars) {
    return velnor::text(chars.data(), chars.size());
}

TEST(CvPQCString, ConstructorsAndTerminator) {
    CvPQCString empty;
    // A default string reserves 100 bytes. A literal reserves its length plus one for the
    // terminator, so "abc" gets 4.
    EXPECT_EQ(empty.capacity(), 100u);
    EXPECT_STREQ(empty.c_str(), "");
    CvPQCString null_text(static_cast<const char*>(nullptr));
    EXPECT_EQ(null_text.length(), 0u);

    CvPQCString a("abc");
    EXPECT_EQ(a.capacity(), 4u);
    CvPQCString b(std::string("abc"));
    CvPQCString c("abcdef", 3);
    // Each code point is narrowed to one byte: 0x162 keeps its low byte 0x62.
    std::vector<velnor::character> chars = {'a', 0x162, 'c'};  // U+0162 cut to 'b'
    CvPQCString d(text_of(chars));
    CvPQCString e(a);
    for (const CvPQCString* s : {&b, &c, &d, &e}) {
        EXPECT_TRUE(a == *s);
        EXPECT_EQ(s->c_str()[3], '\0');
    }
}

TEST(CvPQCString, RoundTripsWithCvPQString) {
    // The bytes 0x80 and 0xFF survive the round trip, and 0xE9 becomes code point 0xE9, so each
    // byte maps to the code point of the same value and back.
    const std::string bytes = "caf\xE9 \x80\xFF";
    CvPQString wide(bytes);
    std::vector<velnor::character> chars(wide.codePoints(), wide.codePoints() + wide.length());
    CvPQCString back(text_of(chars));
    EXPECT_EQ(std::string(back.c_str(), back.length()), bytes);
    EXPECT_EQ(wide.codePoints()[3], 0xE9u);
}

TEST(CvPQCString, GrowsByHundredsAndAppends) {
    // "x" has capacity 2. Inserting 150 bytes needs 152, so capacity grows by 200 to 202, and byte
    // 151 still holds the terminator.
    CvPQCString s("x");
    EXPECT_EQ(s.capacity(), 2u);
    s.insertIntoString(std::string(150, 'y').data(), 150);
    EXPECT_EQ(s.capacity(), 202u);
    EXPECT_EQ(s.length(), 151u);
    EXPECT_EQ(s.c_str()[151], '\0');
    s += s;  // the source lies inside the string
    EXPECT_EQ(s.length(), 302u);
    EXPECT_EQ(std::string(s.c_str()), "x" + std::string(150, 'y') + "x" + std::string(150, 'y'));
    s.increaseStringSize();
    // Every growth adds whole hundreds, so capacity stays at 2 modulo 100.
    EXPECT_EQ(s.capacity() % 100, 2u);

    CvPQCString left("ab"), right("cd");
    // operator+ builds a new string and leaves left unchanged. Assigning a string to itself keeps
    // its contents.
    CvPQCString sum = left + right;
    EXPECT_STREQ(sum.c_str(), "abcd");
    EXPECT_STREQ(left.c_str(), "ab");
    sum = left;
    EXPECT_STREQ(sum.c_str(), "ab");
    sum = sum;
    EXPECT_STREQ(sum.c_str(), "ab");
}

TEST(CvPQCString, SignedOrderAndFind) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Bytes compare as signed chars, so 0xE9 sorts before 'a'. A proper prefix sorts first, and
    // the order is not length-first: "b" follows "aa".
    const Case cases[] = {
        {"", "a", true},  {"ab", "abc", true}, {"b", "aa", false},
        {"\xE9", "a", true},  // 0xE9 is negative as a signed char
        {"a", "\xE9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CvPQCString(c.a) < CvPQCString(c.b), c.less) << c.a << " " << c.b;

    // find returns the byte offset of the first match, or -1. An empty needle and a needle longer
    // than the string also give -1.
    CvPQCString hay("abcabc");
    EXPECT_EQ(hay.find("cab"), 2);
    EXPECT_EQ(hay.find("abc"), 0);
    EXPECT_EQ(hay.find("x"), -1);
    EXPECT_EQ(hay.find(""), -1);
    EXPECT_EQ(hay.find("abcabcd"), -1);
}

// Both lists keep their strings in the order they were added. head() is null while a list is
// empty. The tail's next() equals end(), not necessarily null.
TEST(CvPQStringList, OwnsItsStringsInOrder) {
    CvPQCStringList bytes;
    CvPQStringList wide;
    EXPECT_EQ(bytes.head(), nullptr);
    std::vector<velnor::character> one = {'o', 'n', 'e'}, two = {'t', 'w', 'o'};
    for (auto* t : {&one, &two}) {
        bytes.addString(text_of(*t));
        wide.addString(text_of(*t));
    }
    ASSERT_NE(bytes.head(), nullptr);
    EXPECT_STREQ(bytes.head()->c_str(), "one");
    EXPECT_STREQ(bytes.head()->next()->c_str(), "two");
    EXPECT_EQ(bytes.tail(), bytes.head()->next());
    EXPECT_EQ(bytes.tail()->next(), bytes.end());
    EXPECT_TRUE(*wide.tail() == CvPQString("two"));
}

// Entries are written while the map's own lock is held. Iteration follows CvPQCString order, so
// "a" comes before "b".
TEST(PQ_Map, GuardsItsMapWithItsOwnLock) {
    PQ_Map<CvPQCString, int> m;
    {
        velnor::lock_acquisition held(m.mutex());
        m.map()[CvPQCString("b")] = 2;
        m.map()[CvPQCString("a")] = 1;
    }
    EXPECT_STREQ(m.map().begin()->first.c_str(), "a");
    EXPECT_TRUE(m.mutex().is_threaded());
}

}  // namespace

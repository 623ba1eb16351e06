/*
 * Checks the arena-backed hash map and multimap, the red-black tree behind the set, and the string
 * table against exact expected layouts. Hash tests build maps on the fixture's arena, pick keys
 * whose bucket is known (key mod 193 or 389), and read back iteration order to see bucket and
 * chain order before and after the table grows. Tree tests reach into the tree through a subclass
 * that checks the red-black rules after many insertions. The shared `counted` type tracks live
 * objects through one static counter, so every test that uses it must leave the count at zero.
 */
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/rb_tree.h"
#include "kit/foundation/string_table.h"
#include "kit/foundation/text.h"

#include "tests/kit/foundation/arena_text_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

using velnor::suballocator;

typedef velnor::hash_map<unsigned long, int> ulong_map;
typedef velnor::hash_multimap<unsigned long, int> ulong_multimap;

// Each construction, copy included, adds one to `live` and each destruction takes one away, so a
// test can tell whether a container destroyed every element it held.
struct counted {
    static int live;
    int v;
    counted(int x = 0) : v(x) { ++live; }
    counted(const counted& o) : v(o.v) { ++live; }
    ~counted() { --live; }
};
int counted::live = 0;

class ArenaHash : public velnor_test::arena_text_fixture {
protected:
    // Collects keys in the map's own iteration order, which runs bucket by bucket and, inside a
    // bucket, along the chain.
    template <class Map>
    static std::vector<unsigned long> iteration_keys(Map& m) {
        std::vector<unsigned long> out;
        for (auto it = m.begin(); it != m.end(); ++it)
            out.push_back(it->first);
        return out;
    }
};

// ------------------------------------------------------------- hashtable

TEST_F(ArenaHash, NextSizeWalksThePrimeList) {
    // Only the static `next_size` is used, so the key and hash types do not need to match a real
    // use.
    typedef velnor::hashtable<int, int, velnor::hash<unsigned long>, velnor::identity<int>,
                              std::equal_to<int> >
        table;
    // next_size gives the smallest listed prime not below n, and the last prime for anything
    // larger, so 54 gives 97 and both 4294967292 and ~0 give 4294967291.
    struct {
        unsigned long n, expected;
    } cases[] = {{0, 53},
                 {53, 53},
                 {54, 97},
                 {100, 193},
                 {194, 389},
                 {4294967291ul, 4294967291ul},
                 {4294967292ul, 4294967291ul},
                 {~0ul, 4294967291ul}};
    for (const auto& c : cases)
        EXPECT_EQ(table::next_size(c.n), c.expected) << c.n;
    EXPECT_EQ(velnor::__stl_prime_list[0], 53u);
    EXPECT_EQ(velnor::__stl_prime_list[27], 4294967291ul);
}

// A default map starts with 193 buckets; growth happens only when the element count would pass the
// bucket count, so the 194th insertion asks next_size(194) and gets 389.
TEST_F(ArenaHash, GrowsFrom193To389AtThe194thInsertion) {
    ulong_map m(arena);
    EXPECT_EQ(m.bucket_count(), 193u);
    for (unsigned long k = 0; k < 193; ++k)
        m.insert(ulong_map::value_type(k * 7, static_cast<int>(k)));
    EXPECT_EQ(m.size(), 193u);
    EXPECT_EQ(m.bucket_count(), 193u);
    m.insert(ulong_map::value_type(100000, 1));
    EXPECT_EQ(m.bucket_count(), 389u);
    EXPECT_EQ(m.size(), 194u);
    for (unsigned long k = 0; k < 193; ++k) {
        auto it = m.find(k * 7);
        ASSERT_NE(it, m.end());
        EXPECT_EQ(it->second, static_cast<int>(k));
    }
    EXPECT_EQ(m.find(3), m.end());
}

// Keys 0, 75077 and 150154 are all 0 mod 193 and 0 mod 389, so they share one chain in both
// tables; key 5 lands in bucket 5 in both.
TEST_F(ArenaHash, IterationFollowsBucketsAndChainsAcrossGrowth) {
    // 75077 = 193 * 389: these keys share bucket 0 before and after growth.
    ulong_map m(arena);
    for (unsigned long k : {0ul, 75077ul, 150154ul})
        m.insert(ulong_map::value_type(k, 0));
    m.insert(ulong_map::value_type(5, 0));
    // New keys go to the head of their chain, so bucket 0 reads in reverse insertion order, then
    // bucket 5 follows.
    EXPECT_EQ(iteration_keys(m), (std::vector<unsigned long>{150154, 75077, 0, 5}));
    // Unique insertion of a present key keeps the old entry.
    auto again = m.insert(ulong_map::value_type(75077, 9));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, 0);

    // Fills up to 194 entries to force growth; k stays far below 75077, so no filler key joins
    // bucket 0 of the grown table.
    for (unsigned long k = 1; m.size() < 194; ++k)
        if (k != 5)
            m.insert(ulong_map::value_type(k, 0));
    ASSERT_EQ(m.bucket_count(), 389u);
    std::vector<unsigned long> order = iteration_keys(m);
    // Bucket 0 comes first in iteration, and it holds exactly the three shared keys, so the first
    // three keys are its chain.
    std::vector<unsigned long> bucket0(order.begin(), order.begin() + 3);
    // Rehashing moves each old chain from its head to the new heads: reversed.
    EXPECT_EQ(bucket0, (std::vector<unsigned long>{0, 75077, 150154}));
    EXPECT_EQ(order.size(), 194u);
}

TEST_F(ArenaHash, OperatorBracketAddsValueInitialisedEntries) {
    velnor::hash_map<velnor::char_ptr, velnor::char_ptr> m(arena);
    // A missing key is inserted with a default-constructed value, whose ptr() the test expects to
    // be an empty string, and a reference to it is returned.
    velnor::char_ptr& added = m[velnor::char_ptr("missing")];
    EXPECT_STREQ(added.ptr(), "");
    EXPECT_EQ(m.size(), 1u);
    added = velnor::char_ptr("value");
    EXPECT_STREQ(m[velnor::char_ptr("missing")].ptr(), "value");
    EXPECT_EQ(m.size(), 1u);

    ulong_map counts(arena);
    // The first use of counts[4] inserts 0, so two increments give 2; reading counts[5] inserts
    // another entry with 0.
    ++counts[4];
    ++counts[4];
    EXPECT_EQ(counts[4], 2);
    EXPECT_EQ(counts[5], 0);
}

TEST_F(ArenaHash, TextKeysUseTheTextHash) {
    velnor::hash_map<velnor::text, unsigned long> m(arena);
    m[text_of("ab")] = 1;
    // The expected hash value is fixed by the test; each text_of call makes new storage, so the
    // find below must match by characters, not by pointer.
    EXPECT_EQ(velnor::hash<velnor::text>()(text_of("ab")), 583u);
    auto it = m.find(text_of("ab"));  // another view of the same characters
    ASSERT_NE(it, m.end());
    EXPECT_EQ(it->second, 1u);
    EXPECT_EQ(m.find(text_of("ba")), m.end());
}

// Keys 5 and 198 share bucket 5 (198 = 5 + 193), while 7 is in bucket 7, later in iteration.
TEST_F(ArenaHash, MultimapKeepsEqualKeysAdjacentInOrderA1A4A3A2) {
    ulong_multimap m(arena);
    m.insert(ulong_multimap::value_type(5 + 193, 0));  // same bucket, other key
    m.insert(ulong_multimap::value_type(7, 0));        // a later bucket
    auto range_tags = [&](unsigned long key) {
        std::vector<int> tags;
        auto r = m.equal_range(key);
        for (auto it = r.first; it != r.second; ++it)
            tags.push_back(it->second);
        return tags;
    };
    // The first 5 goes to the chain head; each later equal key is linked right after the first
    // equal one, so tags 1, 2, 3 read as 1, 3, 2.
    for (int tag : {1, 2, 3})
        m.insert(ulong_multimap::value_type(5, tag));
    EXPECT_EQ(range_tags(5), (std::vector<int>{1, 3, 2}));
    m.insert(ulong_multimap::value_type(5, 4));
    EXPECT_EQ(range_tags(5), (std::vector<int>{1, 4, 3, 2}));

    // The range ends at the next key of the chain, or at the next bucket.
    EXPECT_EQ(m.equal_range(5).second->first, 198u);
    // 198 is the last node of bucket 5's chain, so its range ends at the head of the next
    // non-empty bucket, which holds 7.
    EXPECT_EQ(m.equal_range(198).second->first, 7u);
    // 7 is the only key in the last used bucket, so its range ends at end().
    EXPECT_EQ(m.equal_range(7).second, m.end());
    auto absent = m.equal_range(6);
    EXPECT_EQ(absent.first, m.end());
    EXPECT_EQ(absent.second, m.end());
    EXPECT_EQ(m.find(5)->second, 1);
    // Six entries: 198, 7 and four entries with key 5.
    EXPECT_EQ(m.size(), 6u);

    // Growth moves each chain from its head to the new heads, which turns the
    // run of equal keys around.
    for (unsigned long k = 1000; m.size() < 194; ++k)
        m.insert(ulong_multimap::value_type(k, 0));
    // 194 entries forced the table to 389 buckets; 5 and 198 now fall in different buckets.
    ASSERT_EQ(m.bucket_count(), 389u);
    // Rehashing takes nodes from the old chain's head and pushes each on the new chain's head,
    // reversing 1, 4, 3, 2.
    EXPECT_EQ(range_tags(5), (std::vector<int>{2, 3, 4, 1}));
}

TEST_F(ArenaHash, ClearKeepsBucketCountAndDestroysElements) {
    {
        velnor::hash_map<unsigned long, counted> m(arena);
        for (unsigned long k = 0; k < 200; ++k)
            m.insert(velnor::hash_map<unsigned long, counted>::value_type(k, counted(1)));
        // 200 entries passed 193 once, so the table grew to 389.
        EXPECT_EQ(m.bucket_count(), 389u);
        // The counted(1) temporaries are already gone, so only the 200 stored copies count.
        EXPECT_EQ(counted::live, 200);
        m.clear();
        EXPECT_EQ(m.bucket_count(), 389u);
        EXPECT_EQ(m.size(), 0u);
        EXPECT_EQ(m.begin(), m.end());
        EXPECT_EQ(counted::live, 0);
        // After clear the map is still usable; operator[] inserts one default-constructed counted.
        m[3].v = 4;
        EXPECT_EQ(counted::live, 1);
    }
    EXPECT_EQ(counted::live, 0);
}

// 196 is 3 mod 193, so 196 and 3 share bucket 3 with 196 at its head, and bucket 1 comes first.
TEST_F(ArenaHash, ConstIterationMatches) {
    ulong_map m(arena);
    for (unsigned long k : {3ul, 196ul, 1ul})
        m.insert(ulong_map::value_type(k, 0));
    const ulong_map& c = m;
    std::vector<unsigned long> keys;
    for (auto it = c.begin(); it != c.end(); ++it)
        keys.push_back(it->first);
    EXPECT_EQ(keys, (std::vector<unsigned long>{1, 196, 3}));
    EXPECT_NE(c.find(196), c.end());
}

// ----------------------------------------------------------------- set

// Exposes the tree's shape to check the red-black rules.
template <class Key, class Compare>
class checked_tree : public velnor::rb_tree<Key, Key, velnor::identity<Key>, Compare> {
    // The subclass exists only to reach root, leftmost and rightmost, which the tree keeps for its
    // own use.
    typedef velnor::rb_tree<Key, Key, velnor::identity<Key>, Compare> base;

public:
    explicit checked_tree(suballocator& a) : base(Compare(), a) {}

    // Black height, or -1 when a rule is broken.
    int black_height(velnor::__rb_tree_node_base* x) const {
        // An empty child counts as one black leaf.
        if (!x)
            return 1;
        // A red node with a red child breaks the red rule.
        if (x->color == velnor::__rb_tree_red &&
            ((x->left && x->left->color == velnor::__rb_tree_red) ||
             (x->right && x->right->color == velnor::__rb_tree_red)))
            return -1;
        int l = black_height(x->left);
        int r = black_height(x->right);
        // Both subtrees must have the same black height; -1 from either side spreads upward.
        if (l < 0 || l != r)
            return -1;
        return l + (x->color == velnor::__rb_tree_black ? 1 : 0);
    }
    bool valid() const {
        auto* r = base::root();
        // In an empty tree leftmost and rightmost both point back at the header, so they must be
        // equal.
        if (!r)
            return base::leftmost() == base::rightmost();
        // The root must be black, every path must have the same black count, and the cached
        // extremes must match the true minimum and maximum.
        return r->color == velnor::__rb_tree_black && black_height(r) > 0 &&
               base::leftmost() == velnor::__rb_tree_node_base::minimum(r) &&
               base::rightmost() == velnor::__rb_tree_node_base::maximum(r);
    }
};

// Texts order by length first and then by characters, and the repeated "zz" is dropped, leaving
// five entries.
TEST_F(ArenaHash, SetOfTextsOrdersShorterFirst) {
    velnor::set<velnor::text> s(arena);
    for (const char* w : {"aaa", "zz", "b", "ab", "zz", "aa"})
        s.insert(text_of(w));
    std::vector<std::string> got;
    for (auto it = s.begin(); it != s.end(); ++it)
        got.push_back(str(*it));
    EXPECT_EQ(got, (std::vector<std::string>{"b", "aa", "ab", "zz", "aaa"}));
    // Decrementing end() must reach the largest element.
    auto last = s.end();
    --last;
    EXPECT_EQ(str(*last), "aaa");
}

TEST_F(ArenaHash, SetInsertOfPresentKeyReturnsExisting) {
    velnor::set<velnor::text> s(arena);
    velnor::text first = text_of("key");
    auto a = s.insert(first);
    EXPECT_TRUE(a.second);
    // Inserting an equal key returns the stored element and false, and the stored text still
    // points at the characters of the first insertion.
    auto b = s.insert_unique(text_of("key"));
    EXPECT_FALSE(b.second);
    EXPECT_EQ(b.first, a.first);
    EXPECT_EQ(b.first->characters(), first.characters());
    EXPECT_EQ(s.size(), 1u);
    EXPECT_NE(s.find(text_of("key")), s.end());
    EXPECT_EQ(s.find(text_of("kez")), s.end());
    // A proper prefix is a different, shorter key and is not found.
    EXPECT_EQ(s.find(text_of("ke")), s.end());
}

TEST_F(ArenaHash, TreeStaysBalancedAndOrdered) {
    // Pattern 0 inserts ascending keys, pattern 1 descending keys, and pattern 2 pseudo-random
    // keys below 2000 with many repeats; std::set gives the expected result of each insert.
    for (int pattern = 0; pattern < 3; ++pattern) {
        checked_tree<int, std::less<int> > t(arena);
        std::set<int> reference;
        std::srand(pattern);
        for (int i = 0; i < 3000; ++i) {
            int k = pattern == 0 ? i : pattern == 1 ? 3000 - i : std::rand() % 2000;
            bool inserted = t.insert_unique(k).second;
            EXPECT_EQ(inserted, reference.insert(k).second);
        }
        EXPECT_TRUE(t.valid());
        EXPECT_EQ(t.size(), reference.size());
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), t.begin()));
        // Walking backwards from the end visits the same keys reversed.
        auto it = t.end();
        for (auto r = reference.rbegin(); r != reference.rend(); ++r)
            EXPECT_EQ(*--it, *r);
        EXPECT_EQ(it, t.begin());
        // After clear the tree must again satisfy the empty-tree rules and accept new keys.
        t.clear();
        EXPECT_TRUE(t.empty());
        EXPECT_TRUE(t.valid());
        EXPECT_EQ(t.begin(), t.end());
        t.insert_unique(1);
        EXPECT_TRUE(t.valid());
    }
}

TEST_F(ArenaHash, SetDestroysItsElements) {
    // Elements compare only by v, so the 50 insertions of i % 20 keep 20 elements and the rejected
    // temporaries are destroyed.
    struct by_value {
        bool operator()(const counted& a, const counted& b) const { return a.v < b.v; }
    };
    {
        velnor::set<counted, by_value> s(arena);
        for (int i = 0; i < 50; ++i)
            s.insert(counted(i % 20));
        EXPECT_EQ(counted::live, 20);
        s.clear();
        EXPECT_EQ(counted::live, 0);
        s.insert(counted(1));
    }
    EXPECT_EQ(counted::live, 0);
}

// ---------------------------------------------------------- string_table

TEST(StringTable, InternsCopiesOnce) {
    // intern copies the string into the table and returns that copy; equal contents always give
    // back the same pointer.
    velnor::string_table table;
    char x[] = "x";
    const char* a = table.intern(x);
    EXPECT_NE(a, x);
    EXPECT_STREQ(a, "x");
    EXPECT_EQ(table.intern("x"), a);
    x[0] = 'y';  // the caller's buffer changing does not touch the copy
    EXPECT_STREQ(a, "x");
    // The empty string gets its own entry, distinct from any other.
    const char* empty = table.intern("");
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(table.intern(""), empty);
    EXPECT_NE(empty, a);
    // A null pointer is rejected with std::invalid_argument rather than read.
    EXPECT_THROW(table.intern(nullptr), std::invalid_argument);
}

TEST(StringTable, CopiesStayValidWhileTheTableGrows) {
    velnor::string_table table;
    std::vector<std::string> words;
    std::vector<const char*> copies;
    for (int i = 0; i < 1000; ++i) {
        // Words of varying length make the table allocate repeatedly, so earlier copies must
        // survive its growth.
        words.push_back("word-" + std::to_string(i) + std::string(i % 37, 'z'));
        copies.push_back(table.intern(words.back().c_str()));
    }
    for (int i = 0; i < 1000; ++i) {
        EXPECT_STREQ(copies[i], words[i].c_str());
        EXPECT_EQ(table.intern(words[i].c_str()), copies[i]);
    }
}

}  // namespace

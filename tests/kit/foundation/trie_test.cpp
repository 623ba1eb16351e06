/*
 * Exercises two containers: a chained hash table (through the HashMap wrapper and the raw
 * HashTable) and a trie that gives each key a number. The hash tests check when the table grows,
 * the order of chains before and after growth, erasing a whole chain with a custom equality,
 * clearing, deep copies, and that a failed assignment leaves the target unchanged. They use
 * fragile, a value type that counts live objects and whose copies can be made to throw. The trie
 * tests go through small helpers that turn std::string into character keys and check numbering,
 * prefix lookup, copies, failed copies and very deep trees. fragile and fragile_symbol keep their
 * counters in static members shared by all tests, so each test that sets a budget puts it back to
 * -1 before it ends.
 */
#include "kit/foundation/heap_hash.h"
#include "kit/foundation/text.h"
#include "kit/foundation/trie.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------- HashTable

// Copies fail once the shared budget runs out; counts live objects.
struct fragile {
    // Incremented by every constructor that succeeds and decremented by the destructor, so a
    // return to zero shows the container released every value it copied.
    static int live;
    static int copy_budget;  // negative: unlimited
    int v;
    explicit fragile(int x = 0) : v(x) { ++live; }
    fragile(const fragile& o) : v(o.v) {
        // The refusal comes before ++live, so a copy that throws never counts as live and is never
        // destroyed. With budget 4, four copies succeed and the fifth throws.
        if (copy_budget == 0)
            throw std::runtime_error("copy refused");
        if (copy_budget > 0)
            --copy_budget;
        ++live;
    }
    ~fragile() { --live; }
};
int fragile::live = 0;
int fragile::copy_budget = -1;

typedef velnor::HashMap<unsigned long, fragile> fragile_map;
typedef velnor::HashMap<unsigned long, int> ulong_map;

// Collects keys in the table's iteration order, so tests can compare the order of two tables, not
// only their contents.
std::vector<unsigned long> keys_of(const ulong_map& m) {
    std::vector<unsigned long> out;
    for (auto it = m.begin(); it != m.end(); ++it)
        out.push_back(it->first);
    return out;
}

// The default table starts with 193 buckets and keeps them while it holds up to 193 keys. The
// 194th insert brings it to 389, and every earlier key must still be found with its value.
TEST(HeapHashTable, GrowsFrom193To389AtThe194thKey) {
    velnor::HashMap<velnor::char_ptr, int> m;
    EXPECT_EQ(m.bucket_count(), 193u);
    for (int i = 0; i < 193; ++i)
        m.insert(velnor::HashMap<velnor::char_ptr, int>::value_type(
            velnor::char_ptr(("enc-" + std::to_string(i)).c_str()), i));
    EXPECT_EQ(m.bucket_count(), 193u);
    m.insert(velnor::HashMap<velnor::char_ptr, int>::value_type(velnor::char_ptr("last"), -1));
    EXPECT_EQ(m.bucket_count(), 389u);
    EXPECT_EQ(m.size(), 194u);
    for (int i = 0; i < 193; ++i) {
        auto it = m.find(velnor::char_ptr(("enc-" + std::to_string(i)).c_str()));
        ASSERT_NE(it, m.end());
        EXPECT_EQ(it->second, i);
    }
    // A second insert of an existing key returns false and an iterator to the stored entry, whose
    // value -1 is kept rather than replaced by 5.
    auto again = m.insert(
        velnor::HashMap<velnor::char_ptr, int>::value_type(velnor::char_ptr("last"), 5));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, -1);
}

TEST(HeapHashTable, ChainOrderMatchesTheArenaTable) {
    // 75077 = 193 * 389: one bucket before and after growth.
    ulong_map m;
    for (unsigned long k : {0ul, 75077ul, 150154ul})
        m.insert(ulong_map::value_type(k, 0));
    // The three keys share one bucket, and iteration gives them in the reverse of their insertion
    // order.
    EXPECT_EQ(keys_of(m), (std::vector<unsigned long>{150154, 75077, 0}));
    // Filling the table to 194 keys forces growth to 389 buckets, where all three still share
    // bucket 0. The expected order shows that rehashing reverses the chain and that bucket 0 comes
    // first.
    for (unsigned long k = 1; m.size() < 194; ++k)
        m.insert(ulong_map::value_type(k, 0));
    std::vector<unsigned long> order = keys_of(m);
    EXPECT_EQ(std::vector<unsigned long>(order.begin(), order.begin() + 3),
              (std::vector<unsigned long>{0, 75077, 150154}));
}

// Matches equal keys, and the wildcard key 999 matches everything.
struct wildcard_equal {
    // b == 999 makes this equality one-sided. erase(999) matching both nodes in bucket 34 relies
    // on the table passing the search key as the second argument.
    bool operator()(unsigned long a, unsigned long b) const { return a == b || b == 999; }
};

TEST(HeapHashTable, EraseRemovesEveryMatchingNodeOfTheChain) {
    typedef velnor::pair<const unsigned long, int> entry;
    typedef velnor::HashTable<entry, unsigned long, velnor::hash<unsigned long>,
                              velnor::select1st<entry>, wildcard_equal>
        table;
    // The bucket arithmetic below relies on a size hint of 100 still giving 193 buckets.
    table t(100);
    // 999 % 193 = 34: keys 34, 227 and 420 share its bucket; 35 does not.
    for (unsigned long k : {34ul, 227ul, 420ul, 35ul})
        EXPECT_TRUE(t.insertUnique(entry(k, 0)).second);
    EXPECT_EQ(t.erase(227), 1u);  // middle of the chain 420, 227, 34
    EXPECT_EQ(t.erase(227), 0u);
    EXPECT_EQ(t.erase(999), 2u);  // matches both remaining nodes
    EXPECT_EQ(t.size(), 1u);
    // 35 is alone in its bucket, so the wildcard erase never reached it.
    EXPECT_EQ(t.begin()->first, 35u);
    EXPECT_EQ(t.erase(35), 1u);  // a chain of one: the head
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.begin(), t.end());
}

// 400 keys grow the table twice, 193 to 389 to 769 buckets. clear destroys every value but keeps
// the 769 buckets. The value inserted afterwards is left for the destructor, and the final live
// check shows it was freed.
TEST(HeapHashTable, ClearKeepsBucketsAndReleasesNodes) {
    {
        fragile_map m;
        for (unsigned long k = 0; k < 400; ++k)
            m.insert(fragile_map::value_type(k, fragile(1)));
        EXPECT_EQ(m.bucket_count(), 769u);
        EXPECT_EQ(fragile::live, 400);
        m.clear();
        EXPECT_EQ(m.bucket_count(), 769u);
        EXPECT_EQ(m.size(), 0u);
        EXPECT_EQ(fragile::live, 0);
        m.insert(fragile_map::value_type(1, fragile(1)));
    }
    EXPECT_EQ(fragile::live, 0);
}

// Keys 5, 198 and 391 all fall in bucket 5 of 193. Equal key lists therefore show that copies keep
// chain order, not just membership.
TEST(HeapHashTable, CopiesAreDeepAndKeepOrder) {
    ulong_map a;
    for (unsigned long k : {5ul, 198ul, 7ul, 391ul})
        a.insert(ulong_map::value_type(k, static_cast<int>(k)));
    ulong_map b(a);
    EXPECT_EQ(keys_of(b), keys_of(a));
    ulong_map c;
    c.insert(ulong_map::value_type(1, 1));
    c = a;
    EXPECT_EQ(keys_of(c), keys_of(a));
    const auto& same_c = c;
    c = same_c;  // self-assignment
    EXPECT_EQ(keys_of(c), keys_of(a));
    // Erasing from c must leave a and b untouched, so the three tables share no nodes.
    c.erase(5);
    EXPECT_NE(a.find(5), a.end());
    EXPECT_NE(b.find(5), b.end());
}

// The source holds ten values, so budget 4 makes the assignment fail on the fifth copy. The target
// must keep its five keys and values. live == 15 (ten source plus five target) shows that the four
// partial copies were destroyed.
TEST(HeapHashTable, FailedAssignmentLeavesTheTargetIntact) {
    {
        fragile_map source;
        for (unsigned long k = 0; k < 10; ++k)
            source.insert(fragile_map::value_type(k, fragile(static_cast<int>(k))));
        fragile_map target;
        for (unsigned long k = 100; k < 105; ++k)
            target.insert(fragile_map::value_type(k, fragile(static_cast<int>(k))));
        fragile::copy_budget = 4;
        EXPECT_THROW(target = source, std::runtime_error);
        // Reset before the checks, so the closing assignment and later tests copy freely.
        fragile::copy_budget = -1;
        EXPECT_EQ(target.size(), 5u);
        for (unsigned long k = 100; k < 105; ++k) {
            auto it = target.find(k);
            ASSERT_NE(it, target.end());
            EXPECT_EQ(it->second.v, static_cast<int>(k));
        }
        EXPECT_EQ(fragile::live, 15);
        target = source;  // and it still works afterwards
        EXPECT_EQ(target.size(), 10u);
    }
    EXPECT_EQ(fragile::live, 0);
}

// ------------------------------------------------------------------ Trie

std::vector<velnor::character> chars(const std::string& s) {
    std::vector<velnor::character> out;
    for (unsigned char c : s)
        out.push_back(velnor::character(c));
    return out;
}

unsigned long put(velnor::Trie<velnor::character>& t, const std::string& s) {
    std::vector<velnor::character> k = chars(s);
    return t.put(k.data(), k.size());
}

unsigned long reg(const velnor::Trie<velnor::character>& t, const std::string& s) {
    std::vector<velnor::character> k = chars(s);
    return t.regNumber(k.data(), k.size());
}

// number appends pairs of prefix length and that prefix's number, shortest first. Example: with
// "a" = 2, "ab" = 1 and "abc" = 3 stored, the key "abcd" gives (1,2), (2,1), (3,3).
std::vector<unsigned long> prefixes(const velnor::Trie<velnor::character>& t,
                                    const std::string& s) {
    std::vector<velnor::character> k = chars(s);
    velnor::resizable_array<unsigned long> out;
    t.number(k.data(), k.size(), out);
    return std::vector<unsigned long>(out.begin(), out.end());
}

// Numbers start at 1 and follow first insertion, and putting "ab" again returns its old number 1.
// regNumber gives 0 for any key never put, including extensions of stored keys ("abcd") and
// siblings ("ac").
TEST(Trie, NumbersKeysInOrderOfFirstInsertion) {
    velnor::Trie<velnor::character> t;
    EXPECT_EQ(put(t, "ab"), 1u);
    EXPECT_EQ(put(t, "a"), 2u);
    EXPECT_EQ(put(t, "abc"), 3u);
    EXPECT_EQ(put(t, "ab"), 1u);
    struct {
        const char* key;
        unsigned long number;
    } cases[] = {{"ab", 1}, {"a", 2}, {"abc", 3}, {"b", 0}, {"abcd", 0}, {"ac", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(reg(t, c.key), c.number) << c.key;
    // A null key with nonzero length is refused by both calls with 0 and uses up no number, as "b"
    // then receives 4.
    EXPECT_EQ(t.put(nullptr, 3), 0u);
    EXPECT_EQ(t.regNumber(nullptr, 3), 0u);
    EXPECT_EQ(put(t, "b"), 4u);
}

TEST(Trie, NumberFindsEveryStoredPrefixShortestFirst) {
    velnor::Trie<velnor::character> t;
    for (const char* k : {"ab", "a", "abc", "ab"})
        put(t, k);
    EXPECT_EQ(prefixes(t, "abcd"), (std::vector<unsigned long>{1, 2, 2, 1, 3, 3}));
    EXPECT_EQ(prefixes(t, "ab"), (std::vector<unsigned long>{1, 2, 2, 1}));
    // No stored key is a prefix of "b", so nothing is appended.
    EXPECT_EQ(prefixes(t, "b"), (std::vector<unsigned long>{}));

    // The output is appended to, not cleared.
    std::vector<velnor::character> k = chars("a");
    velnor::resizable_array<unsigned long> out;
    out.push_back(77);
    t.number(k.data(), k.size(), out);
    EXPECT_EQ(std::vector<unsigned long>(out.begin(), out.end()),
              (std::vector<unsigned long>{77, 1, 2}));
}

// Keys mix bytes above 0x7F with ASCII bytes. Each must be found again with its own number, and
// the one-byte prefix of high, never put, gives 0.
TEST(Trie, ByteKeysCompareUnsigned) {
    velnor::Trie<unsigned char> t;
    const unsigned char high[] = {0xE9, 0x41};
    const unsigned char low[] = {0x41, 0xE9};
    const unsigned char mid[] = {0x80};
    EXPECT_EQ(t.put(low, 2), 1u);
    EXPECT_EQ(t.put(high, 2), 2u);
    EXPECT_EQ(t.put(mid, 1), 3u);
    EXPECT_EQ(t.regNumber(high, 2), 2u);
    EXPECT_EQ(t.regNumber(low, 2), 1u);
    EXPECT_EQ(t.regNumber(mid, 1), 3u);
    EXPECT_EQ(t.regNumber(high, 1), 0u);
}

// A copy continues after the largest number it holds (3), so the copy and the source each hand out
// 4 on their own.
TEST(Trie, CopyGivesTheNextNumberAfterItsLargest) {
    velnor::Trie<velnor::character> source;
    for (const char* k : {"x", "y", "z"})
        put(source, k);
    velnor::Trie<velnor::character> copy(source);
    EXPECT_EQ(reg(copy, "y"), 2u);
    EXPECT_EQ(put(copy, "w"), 4u);
    EXPECT_EQ(put(source, "v"), 4u);
    EXPECT_EQ(reg(source, "w"), 0u);  // the copy is deep
    EXPECT_EQ(reg(copy, "v"), 0u);

    // Copying an empty trie still numbers from 1.
    velnor::Trie<velnor::character> empty;
    velnor::Trie<velnor::character> empty_copy(empty);
    EXPECT_EQ(put(empty_copy, "a"), 1u);
}

// Assignment drops a's own key "old" and continues numbering from b's largest (2). Later puts to a
// leave b unchanged.
TEST(Trie, AssignmentCopiesAndReleasesTheOldNodes) {
    velnor::Trie<velnor::character> a;
    velnor::Trie<velnor::character> b;
    put(a, "old");
    put(b, "one");
    put(b, "two");
    a = b;
    EXPECT_EQ(reg(a, "old"), 0u);
    EXPECT_EQ(reg(a, "two"), 2u);
    EXPECT_EQ(put(a, "three"), 3u);
    EXPECT_EQ(reg(b, "three"), 0u);
    const auto& same_a = a;
    a = same_a;  // self-assignment
    // Self-assignment must leave the contents, including the number 3, in place.
    EXPECT_EQ(reg(a, "three"), 3u);
}

// A symbol whose copy into a new node can be made to fail.
struct fragile_symbol {
    // Only copy assignment spends the budget and can throw std::bad_alloc. Copy construction is
    // defaulted and never fails.
    static int budget;  // negative: unlimited
    unsigned v;
    fragile_symbol() : v(0) {}
    fragile_symbol(unsigned x) : v(x) {}
    fragile_symbol(const fragile_symbol& o) = default;
    fragile_symbol& operator=(const fragile_symbol& o) {
        if (budget == 0)
            throw std::bad_alloc();
        if (budget > 0)
            --budget;
        v = o.v;
        return *this;
    }
};
int fragile_symbol::budget = -1;
unsigned long trie_symbol_value(const fragile_symbol& s) { return s.v; }

// With budget 4, assigning source's symbols into target fails partway. Afterwards target must
// still find its own key and none of source's. Budget 0 makes copy construction fail at its first
// counted assignment.
TEST(Trie, FailedCopyLeavesTheTargetIntact) {
    velnor::Trie<fragile_symbol> target;
    velnor::Trie<fragile_symbol> source;
    const fragile_symbol mine[] = {1, 2, 3};
    const fragile_symbol theirs[] = {4, 5, 6, 7, 8};
    target.put(mine, 3);
    source.put(theirs, 5);
    source.put(theirs + 1, 2);
    fragile_symbol::budget = 4;
    EXPECT_THROW(target = source, std::bad_alloc);
    fragile_symbol::budget = 0;
    EXPECT_THROW(velnor::Trie<fragile_symbol> copy(source), std::bad_alloc);
    fragile_symbol::budget = -1;
    EXPECT_EQ(target.regNumber(mine, 3), 1u);
    EXPECT_EQ(target.regNumber(theirs, 5), 0u);
    // With the budget unlimited again, the same assignment completes. The two-symbol key source
    // put second carries number 2.
    target = source;
    EXPECT_EQ(target.regNumber(theirs + 1, 2), 2u);
}

// Sorted keys make hi (or lo) chains as long as the key set, and a long key
// an eq chain as long as itself: copying and releasing must not recurse per
// node. (Building a sorted chain is quadratic, so the sorted sets stay
// modest; the million-symbol key is what a recursive walk cannot survive.)
TEST(Trie, DeepTreesCopyAndReleaseWithoutRecursion) {
    const unsigned long count = 5000;
    velnor::Trie<velnor::character> ascending;
    velnor::Trie<velnor::character> descending;
    for (unsigned long i = 1; i <= count; ++i) {
        velnor::character up(static_cast<std::uint32_t>(i));
        velnor::character down(static_cast<std::uint32_t>(count + 1 - i));
        // Putting single-symbol keys in sorted order makes each new key extend the same side
        // chain, so both tries end with a chain 5000 long.
        ASSERT_EQ(ascending.put(&up, 1), i);
        ASSERT_EQ(descending.put(&down, 1), i);
    }
    velnor::Trie<velnor::character> copy(ascending);
    velnor::character probe(static_cast<std::uint32_t>(count));
    EXPECT_EQ(copy.regNumber(&probe, 1), count);
    velnor::character next(static_cast<std::uint32_t>(count + 1));
    EXPECT_EQ(copy.put(&next, 1), count + 1);
    // Assignment releases copy's ascending chain, including the extra key 5001, and copies the
    // descending chain. There the probe value 5000 was put first, so it has number 1.
    copy = descending;
    EXPECT_EQ(copy.regNumber(&probe, 1), 1u);

    std::vector<velnor::character> long_key(1000000, velnor::character('q'));
    velnor::Trie<velnor::character> deep;
    EXPECT_EQ(deep.put(long_key.data(), long_key.size()), 1u);
    // The ten-symbol prefix of the long key gets number 2. number on the full key then yields the
    // pairs (10, 2) and (1000000, 1).
    EXPECT_EQ(deep.put(long_key.data(), 10), 2u);
    copy = deep;
    EXPECT_EQ(copy.regNumber(long_key.data(), long_key.size()), 1u);
    velnor::resizable_array<unsigned long> out;
    copy.number(long_key.data(), long_key.size(), out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], 10u);
    EXPECT_EQ(out[2], 1000000u);
}

}  // namespace

/*
 * Exercises velnor's resizable_array, resizable_string, fixed array and list through gtest. It
 * covers capacity growth, inserting and erasing, copies and assignment, and checked access that
 * throws internal_assertion_failure with an exact message. The fragile element counts live objects
 * in a static and can refuse copies once a budget runs out. This lets the FragileScope tests show
 * that a failed copy leaves a container as it was and leaks nothing. The contents helpers flatten
 * each container into a std::vector, so expectations compare as plain vectors.
 */
#include "kit/foundation/heap_array.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velnor::internal_assertion_failure;

// Generic flattening for containers whose begin/end pair can feed std::vector's range constructor.
template <class Container>
std::vector<typename Container::value_type> contents(const Container& c) {
    return std::vector<typename Container::value_type>(c.begin(), c.end());
}

// Overload for velnor::list that walks its iterators by hand with push_back; being more
// specialised, it wins over the generic template for lists.
template <class T>
std::vector<T> contents(const velnor::list<T>& l) {
    std::vector<T> out;
    for (auto it = l.begin(); it != l.end(); ++it)
        out.push_back(*it);
    return out;
}

// An element whose copies can be made to fail, and which counts the live
// objects so that leaks and double destruction show.
struct fragile {
    // Rises in each constructor and falls in the destructor, so zero after a scope means every
    // object made was destroyed exactly once.
    static int live;
    // At 0 the copy constructor throws before counting itself live, so a refused copy never needs
    // destroying. For example, with 2 the first two copies succeed and the third throws.
    static int copies_left;  // negative: unlimited
    int value;
    explicit fragile(int v = 0) : value(v) { ++live; }
    fragile(const fragile& o) : value(o.value) {
        if (copies_left == 0)
            throw std::runtime_error("copy refused");
        if (copies_left > 0)
            --copies_left;
        ++live;
    }
    // Copies only value and touches neither counter, so assignment can never be refused.
    fragile& operator=(const fragile& o) = default;
    ~fragile() { --live; }
};
int fragile::live = 0;
int fragile::copies_left = -1;

// The statics are shared by every test in the program, so SetUp clears them first. TearDown
// restores unlimited copies even when an assertion ends a test between setting and clearing a
// budget.
struct FragileScope : ::testing::Test {
    void SetUp() override {
        fragile::live = 0;
        fragile::copies_left = -1;
    }
    void TearDown() override { fragile::copies_left = -1; }
};

// Capacity grows only when push_back finds the array full, starting at 1 and doubling, so nine
// pushes record 1, 2, 4, 4, 8, 8, 8, 8, 16.
TEST(ResizableArray, PushBackDoublesFromOne) {
    velnor::resizable_array<int> a;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    std::vector<unsigned long> caps;
    for (int i = 0; i < 9; ++i) {
        a.push_back(i);
        caps.push_back(a.capacity());
    }
    EXPECT_EQ(caps, (std::vector<unsigned long>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(contents(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Strings start at 16 rather than 1, so the 17th character is the first to double the capacity, to
// 32.
TEST(ResizableString, PushBackStartsAtSixteen) {
    velnor::resizable_string<char> s;
    s.push_back('a');
    EXPECT_EQ(s.capacity(), 16u);
    for (int i = 0; i < 16; ++i)
        s.push_back('b');
    EXPECT_EQ(s.capacity(), 32u);
    EXPECT_EQ(s.size(), 17u);
}

// The table covers both ways of shifting the tail (fewer or more elements following than
// inserted), an insert of zero copies, and a position past the end, which leaves the array
// unchanged.
TEST(ResizableArray, InsertReservesExactlyAndPlacesCopies) {
    struct Case {
        std::vector<int> start;
        long position;
        unsigned long n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{1, 2}, 0, 3, {9, 9, 9, 1, 2}},  // fewer elements follow than inserted
        {{1, 2}, 1, 3, {1, 9, 9, 9, 2}},
        {{1, 2}, 2, 3, {1, 2, 9, 9, 9}},
        {{1, 2, 3, 4, 5}, 1, 2, {1, 9, 9, 2, 3, 4, 5}},  // more elements follow
        {{1, 2, 3, 4}, 2, 2, {1, 2, 9, 9, 3, 4}},
        {{1, 2}, 1, 0, {1, 2}},
        {{1, 2}, 3, 2, {1, 2}},  // after the end: ignored
    };
    for (const Case& c : cases) {
        velnor::resizable_array<int> a;
        for (int v : c.start)
            a.push_back(v);
        a.reserve(c.start.size());
        // Read after reserve, so the exact-growth check below only applies when the copies
        // overflow it. For example, {1, 2} has capacity 2, and three copies need exactly 5.
        unsigned long cap = a.capacity();
        a.insert(a.begin() + c.position, c.n, 9);
        EXPECT_EQ(contents(a), c.expected) << "position " << c.position << " n " << c.n;
        // When the copies fit, as for five elements in capacity 8, the capacity is not checked.
        if (c.expected.size() > cap) {
            EXPECT_EQ(a.capacity(), c.expected.size());
        }
    }
}

// Two pushes give capacity 2, and three more elements need 5; the array takes exactly 5 rather
// than doubling.
TEST(ResizableArray, InsertOfThreeIntoFullPairGivesCapacityFive) {
    velnor::resizable_array<int> a;
    a.push_back(1);
    a.push_back(2);
    ASSERT_EQ(a.capacity(), 2u);
    a.insert(a.begin() + 1, 3, 7);
    EXPECT_EQ(a.capacity(), 5u);
}

// Each argument refers into the array itself. The third push_back finds capacity 2 full, and the
// insert of two into size 3 overflows capacity 4. Both times the value must be copied before the
// old storage is released, which the expected contents confirm.
TEST(ResizableArray, InsertOfOwnElementSurvivesReallocation) {
    velnor::resizable_array<std::string> a;
    a.push_back("first");
    a.push_back("second");
    a.push_back(a[0]);  // full: the storage moves while x refers into it
    a.insert(a.begin(), 2, a[2]);
    EXPECT_EQ(contents(a),
              (std::vector<std::string>{"first", "first", "first", "second", "first"}));
    // Single-element insert returns an iterator to the element it placed.
    auto it = a.insert(a.begin() + 1, std::string("x"));
    EXPECT_EQ(*it, "x");
}

// Range erase removes [first, last), so erasing from 1 to 3 drops "b" and "c". A range whose first
// lies after its last is treated as empty. resize fills with the given value when growing and
// destroys the tail when shrinking. clear keeps the capacity.
TEST(ResizableArray, EraseResizeClear) {
    velnor::resizable_array<std::string> a;
    for (const char* s : {"a", "b", "c", "d", "e"})
        a.push_back(s);
    a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(contents(a), (std::vector<std::string>{"a", "d", "e"}));
    a.erase(a.begin());
    EXPECT_EQ(contents(a), (std::vector<std::string>{"d", "e"}));
    a.erase(a.begin() + 1, a.begin());  // empty range: nothing
    EXPECT_EQ(a.size(), 2u);
    a.resize(4, "z");
    EXPECT_EQ(contents(a), (std::vector<std::string>{"d", "e", "z", "z"}));
    a.resize(1);
    EXPECT_EQ(contents(a), (std::vector<std::string>{"d"}));
    unsigned long cap = a.capacity();
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), cap);
}

// The fill constructor and the copy constructor both allocate exactly the element count. A copy of
// an empty array allocates nothing, and swap exchanges the contents.
TEST(ResizableArray, FillCopySwap) {
    velnor::resizable_array<int> a(3, 4);
    EXPECT_EQ(contents(a), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(a.capacity(), 3u);
    velnor::resizable_array<int> b(a);
    b[0] = 1;
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(b.capacity(), 3u);
    velnor::resizable_array<int> empty;
    velnor::resizable_array<int> c(empty);
    EXPECT_EQ(c.capacity(), 0u);
    a.swap(c);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(contents(c), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(c.front(), 4);
    EXPECT_EQ(c.back(), 4);
}

// A target too small for the source grows to exactly the source's size (4 to 10). A target already
// large enough keeps its capacity of 20 and only replaces its contents. Self-assignment leaves all
// ten elements.
TEST(ResizableArray, AssignmentKeepsLargerCapacity) {
    velnor::resizable_array<int> ten(10, 1);
    velnor::resizable_array<int> four;
    four.reserve(4);
    four = ten;
    EXPECT_EQ(four.capacity(), 10u);
    EXPECT_EQ(contents(four), contents(ten));
    velnor::resizable_array<int> twenty;
    twenty.reserve(20);
    twenty.push_back(5);
    twenty = ten;
    EXPECT_EQ(twenty.capacity(), 20u);
    EXPECT_EQ(contents(twenty), contents(ten));
    twenty = twenty;
    EXPECT_EQ(twenty.size(), 10u);
}

// The message quotes the failed condition and the name "velnor-array". The empty array shows that
// front is checked as well as operator[].
TEST(ResizableArray, OutOfRangeAccessIsReported) {
    velnor::resizable_array<int> a(2, 0);
    try {
        a[2];
        FAIL() << "no throw";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i < size()) in velnor-array");
    }
    velnor::resizable_array<int> none;
    EXPECT_THROW(none[0], internal_assertion_failure);
    EXPECT_THROW(none.front(), internal_assertion_failure);
}

// += appends a C string after the pushed character. Erasing at end() fails a different condition,
// here < ptr_end.
TEST(ResizableString, ChecksAndAppends) {
    velnor::resizable_string<char> s;
    s.push_back('x');
    s += "abc";
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(std::string(s.ptr(), s.size()), "xabc");
    try {
        s[4];
        FAIL() << "no throw";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i < size()) in velnor-array");
    }
    try {
        s.erase(s.end());
        FAIL() << "no throw";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (here < ptr_end) in velnor-array");
    }
    // Still four, so the rejected erase changed nothing.
    EXPECT_EQ(s.size(), 4u);
    s.erase(s.begin() + 1);
    EXPECT_EQ(std::string(s.ptr(), s.size()), "xbc");
}

// A copy's capacity equals its size of 3, not the minimum of 16 that push_back starts from.
TEST(ResizableString, CopiesAreDeepAndExact) {
    velnor::resizable_string<char32_t> s(3, U'q');
    velnor::resizable_string<char32_t> t(s);
    t[0] = U'r';
    EXPECT_EQ(s[0], U'q');
    EXPECT_EQ(t.capacity(), 3u);
    velnor::resizable_string<char32_t> u;
    u = t;
    EXPECT_EQ(u.size(), 3u);
    EXPECT_EQ(u[0], U'r');
}

// array<int>(3) elements read as zero, and its check quotes s_size rather than size().
TEST(Array, CheckedAccess) {
    velnor::array<int> a(3);
    EXPECT_EQ(a[2], 0);
    a[1] = 5;
    EXPECT_EQ(a.ptr()[1], 5);
    velnor::array<int> b(a);
    EXPECT_EQ(b[1], 5);
    try {
        a[3];
        FAIL() << "no throw";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i < s_size) in velnor-array");
    }
}

// The new storage is built before the old one goes: a failed copy leaves
// the target whole (and nothing is freed twice).
TEST_F(FragileScope, FailedGrowingAssignmentKeepsTarget) {
    {
        velnor::resizable_array<fragile> target(2, fragile(1));
        velnor::resizable_array<fragile> source(5, fragile(2));
        // Allows three copies, fewer than the five source elements need, so the assignment into
        // capacity 2 throws partway through.
        fragile::copies_left = 3;
        EXPECT_THROW(target = source, std::runtime_error);
        fragile::copies_left = -1;
        ASSERT_EQ(target.size(), 2u);
        EXPECT_EQ(target[0].value, 1);
        // The capacity is unchanged, so the target still holds its old storage.
        EXPECT_EQ(target.capacity(), 2u);
        // With copies unlimited again, the same assignment now succeeds.
        target = source;
        EXPECT_EQ(target[4].value, 2);
    }
    // Zero live means the partial copies made during the failed assignment were destroyed, and
    // none of them twice.
    EXPECT_EQ(fragile::live, 0);
}

TEST_F(FragileScope, FailedReserveKeepsContents) {
    {
        velnor::resizable_array<fragile> a;
        for (int i = 0; i < 4; ++i)
            a.push_back(fragile(i));
        // Four pushes fill capacity 4, so the next push_back must reallocate. Two copies are too
        // few for the four moved elements plus the new one.
        fragile::copies_left = 2;
        EXPECT_THROW(a.push_back(fragile(9)), std::runtime_error);
        fragile::copies_left = -1;
        ASSERT_EQ(a.size(), 4u);
        EXPECT_EQ(a[3].value, 3);
        EXPECT_EQ(a.capacity(), 4u);
    }
    EXPECT_EQ(fragile::live, 0);
}

TEST_F(FragileScope, FailedListCopyReleasesWhatItMade) {
    {
        velnor::list<fragile> l;
        for (int i = 0; i < 4; ++i)
            l.push_back(fragile(i));
        fragile::copies_left = 2;
        // The third node's copy throws. The two nodes already made must be released, which live
        // reaching zero confirms.
        EXPECT_THROW(velnor::list<fragile> copy(l), std::runtime_error);
        fragile::copies_left = -1;
    }
    EXPECT_EQ(fragile::live, 0);
}

// Builds a list of std::string in the order the C strings are given.
velnor::list<std::string> make_list(std::initializer_list<const char*> items) {
    velnor::list<std::string> l;
    for (const char* s : items)
        l.push_back(s);
    return l;
}

// insert places the element before its position and returns an iterator to it. erase returns the
// following element, and erasing end() returns end() without removing the sentinel. Assignment
// works from a longer and from a shorter list, and pop_back on an empty list is checked.
TEST(List, InsertEraseAssign) {
    velnor::list<std::string> l = make_list({"a", "c"});
    auto it = l.insert(++l.begin(), std::string("b"));
    EXPECT_EQ(*it, "b");
    EXPECT_EQ(it->size(), 1u);
    EXPECT_EQ(contents(l), (std::vector<std::string>{"a", "b", "c"}));
    it = l.erase(l.begin());
    EXPECT_EQ(*it, "b");
    l.pop_back();
    EXPECT_EQ(contents(l), (std::vector<std::string>{"b"}));
    EXPECT_EQ(l.erase(l.end()), l.end());  // the sentinel stays

    velnor::list<std::string> longer = make_list({"x", "y", "z"});
    velnor::list<std::string> shorter = make_list({"1"});
    shorter = longer;
    EXPECT_EQ(contents(shorter), contents(longer));
    // Assigning a one-element list replaces all three of longer's elements.
    longer = make_list({"q"});
    EXPECT_EQ(contents(longer), (std::vector<std::string>{"q"}));
    l.clear();
    EXPECT_TRUE(l.empty());
    EXPECT_THROW(l.pop_back(), internal_assertion_failure);
}

// transfer(position, first, last) relinks [first, last) before position, so b and c move behind d.
// When position equals first, the range already sits there and nothing moves.
TEST(List, TransferRelinksRange) {
    velnor::list<std::string> l = make_list({"a", "b", "c", "d"});
    auto b = ++l.begin();
    auto d = b;
    ++d;
    ++d;
    l.transfer(l.end(), b, d);  // b, c to the end
    EXPECT_EQ(contents(l), (std::vector<std::string>{"a", "d", "b", "c"}));
    l.transfer(d, d, l.end());  // position equals first: nothing moves
    EXPECT_EQ(contents(l), (std::vector<std::string>{"a", "d", "b", "c"}));
}

// Merging sorted lists puts this list's element first when keys are equal, and it empties the
// other list. This gives "1a1b2b3a5a5b6b".
TEST(List, MergeKeepsThisListsEqualsFirst) {
    struct tagged {
        int key;
        char from;
        bool operator<(const tagged& o) const { return key < o.key; }
    };
    velnor::list<tagged> a;
    velnor::list<tagged> b;
    for (int k : {1, 3, 5})
        a.push_back({k, 'a'});
    for (int k : {1, 2, 5, 6})
        b.push_back({k, 'b'});
    a.merge(b);
    EXPECT_TRUE(b.empty());
    std::string order;
    for (auto it = a.begin(); it != a.end(); ++it)
        order += std::to_string(it->key) + it->from;
    EXPECT_EQ(order, "1a1b2b3a5a5b6b");
}

// Equal keys must keep rising seq values after sort, which proves stability, and all 13 elements
// must remain. unique drops only adjacent repeats, so the last "a" stays.
TEST(List, SortIsStableAndUniqueDropsRuns) {
    struct tagged {
        int key;
        int seq;
        bool operator<(const tagged& o) const { return key < o.key; }
    };
    velnor::list<tagged> l;
    const int keys[] = {5, 3, 5, 1, 3, 9, 0, 5, 2, 3, 1, 8, 7};
    int seq = 0;
    for (int k : keys)
        l.push_back({k, seq++});
    l.sort();
    int last_key = -1, last_seq = -1;
    int n = 0;
    for (auto it = l.begin(); it != l.end(); ++it, ++n) {
        EXPECT_GE(it->key, last_key);
        if (it->key == last_key) {
            EXPECT_GT(it->seq, last_seq);
        }
        last_key = it->key;
        last_seq = it->seq;
    }
    EXPECT_EQ(n, 13);

    velnor::list<std::string> u = make_list({"a", "a", "b", "a"});
    u.unique();
    EXPECT_EQ(contents(u), (std::vector<std::string>{"a", "b", "a"}));

    velnor::list<int> big;
    // Counting down from 1000 and reducing mod 37 gives many descending runs with heavy
    // repetition, a larger input for the sort.
    for (int i = 1000; i > 0; --i)
        big.push_back(i % 37);
    big.sort();
    std::vector<int> got = contents(big);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(got.size(), 1000u);
}

}  // namespace

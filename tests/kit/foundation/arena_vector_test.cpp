/*
 * Checks the arena-backed vector, the linked `sequence` and `extensible_array` against exact
 * capacities, element orders and element addresses. Most tests fill a container on the fixture's
 * arena, change it, and compare contents with a std::vector built by hand or with a std algorithm.
 * `counted` tracks live objects through one static counter so that each test can see every element
 * destroyed exactly once, and `keyed` compares by key only so that its tag shows whether equal
 * keys kept their order. Sequence tests record node addresses before and after sorting, merging
 * and moving, since those operations relink nodes and must not copy elements. Arena-layout tests
 * rely on the extensible array being the arena's latest allocation, so other allocations in
 * between change the result.
 */
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/text.h"

#include "tests/kit/foundation/arena_text_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using velnor::extensible_array;
using velnor::internal_assertion_failure;
using velnor::sequence;
using velnor::suballocator;

// Counts live objects so that tests can see every element destroyed once.
struct counted {
    // Shared by every test in the file; each test must leave it at zero.
    static int live;
    int v;
    counted(int x = 0) : v(x) { ++live; }
    counted(const counted& o) : v(o.v) { ++live; }
    counted& operator=(const counted& o) = default;
    ~counted() { --live; }
    bool operator==(const counted& o) const { return v == o.v; }
};
int counted::live = 0;

// Sorts by key only; tag tells equal keys apart.
struct keyed {
    // tag is never compared, so it records where an element came from.
    int key;
    int tag;
    bool operator<(const keyed& o) const { return key < o.key; }
    bool operator==(const keyed& o) const { return key == o.key; }
};

class ArenaContainers : public velnor_test::arena_text_fixture {
protected:
    // Reads the key of each element in iteration order.
    template <class Seq>
    static std::vector<int> keys(const Seq& s) {
        std::vector<int> out;
        for (auto it = s.begin(); it != s.end(); ++it)
            out.push_back(it->key);
        return out;
    }
};

// Returns the message of an internal_assertion_failure thrown by f, or "no failure" when f returns
// normally; other exceptions pass through.
std::string assertion_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const internal_assertion_failure& e) {
        return e.what();
    }
    return "no failure";
}

// ---------------------------------------------------------------- vector

TEST_F(ArenaContainers, VectorPushBackDoublesFromOne) {
    velnor::vector<int> v(arena);
    // Capacity starts at one and doubles only when full: 1, 2, 4, then 4 again for the fourth
    // element, then 8.
    const unsigned long expected[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        v.push_back(i);
        EXPECT_EQ(v.capacity(), expected[i]) << "after element " << i + 1;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[i], i);
}

TEST_F(ArenaContainers, VectorInsertManyGrowsBySizePlusMax) {
    // When n elements do not fit, the new capacity is size plus the larger of size and n: 3 + 10 =
    // 13, 20 + 20 = 40; in the last case 2 + 3 fits in 8, so capacity stays 8.
    struct {
        unsigned long size, capacity, n, expected_capacity;
    } cases[] = {{3, 3, 10, 13}, {20, 20, 10, 40}, {2, 8, 3, 8}};
    for (const auto& c : cases) {
        velnor::vector<int> v(arena);
        v.reserve(c.capacity);
        for (unsigned long i = 0; i < c.size; ++i)
            v.push_back(static_cast<int>(i));
        // Inserting at position 1 leaves element 0 first, then the n copies, then the rest shifted
        // up by n.
        v.insert(v.begin() + 1, c.n, -1);
        EXPECT_EQ(v.capacity(), c.expected_capacity);
        ASSERT_EQ(v.size(), c.size + c.n);
        EXPECT_EQ(v[0], 0);
        for (unsigned long i = 1; i <= c.n; ++i)
            EXPECT_EQ(v[i], -1);
        for (unsigned long i = c.n + 1; i < v.size(); ++i)
            EXPECT_EQ(v[i], static_cast<int>(i - c.n));
    }
}

TEST_F(ArenaContainers, VectorInsertInPlaceBothShapes) {
    // Room enough; more elements after the position than inserted, then fewer.
    for (unsigned long n : {1ul, 2ul, 5ul}) {
        velnor::vector<counted> v(arena);
        v.reserve(16);
        for (int i = 0; i < 4; ++i)
            v.push_back(counted(i));
        v.insert(v.begin() + 1, n, counted(9));
        std::vector<int> got;
        for (auto& c : v)
            got.push_back(c.v);
        std::vector<int> want = {0};
        want.insert(want.end(), n, 9);
        want.insert(want.end(), {1, 2, 3});
        EXPECT_EQ(got, want);
        // Temporaries used for the insert are gone, so the live count equals the size.
        EXPECT_EQ(counted::live, static_cast<int>(v.size()));
    }
    EXPECT_EQ(counted::live, 0);
}

// Plain values equal to zero are filled by one memset, others one by one;
// either way every new element holds the value and the old ones stay.
TEST_F(ArenaContainers, VectorFillsOfPlainValuesZeroOrNot) {
    // operator== compares values, so -0.0 equals 0.0 here; the sign bit is checked separately.
    struct record {
        int a;
        double b;
        bool operator==(const record& o) const { return a == o.a && b == o.b; }
    };
    // Sizes cover growth from empty, growth by one, large growth and a resize to the same size.
    struct {
        unsigned long before, after;
    } sizes[] = {{0, 1}, {0, 33}, {3, 4}, {3, 100}, {7, 7}};
    for (const auto& c : sizes) {
        // 0x100000000 has zero low four bytes but is not zero, so a fill must not treat it as
        // zero.
        for (unsigned long value : {0ul, 1ul, 0x100000000ul}) {
            velnor::vector<unsigned long> v(arena);
            for (unsigned long i = 0; i < c.before; ++i) v.push_back(i + 7);
            v.resize(c.after, value);
            ASSERT_EQ(v.size(), c.after);
            for (unsigned long i = 0; i < c.after; ++i)
                EXPECT_EQ(v[i], i < c.before ? i + 7 : value) << c.before << "->" << c.after << " at " << i;
        }
        for (bool flag : {false, true}) {
            // Builds a vector<bool> of before copies of true through the count-and-value
            // constructor.
            velnor::vector<bool> v(c.before, true, arena);
            v.resize(c.after, flag);
            for (unsigned long i = 0; i < c.after; ++i) EXPECT_EQ(v[i], i < c.before ? true : flag);
        }
        // Minus zero compares equal to zero but has a byte set: it must be
        // copied, not written as zeros.
        for (double d : {0.0, -0.0, 2.5}) {
            // Old elements are {1, 1.0}; only the new tail is checked against the fill value.
            velnor::vector<record> v(c.before, record{1, 1.0}, arena);
            v.resize(c.after, record{0, d});
            for (unsigned long i = c.before; i < c.after; ++i) {
                EXPECT_EQ(v[i].a, 0);
                EXPECT_EQ(std::signbit(v[i].b), std::signbit(d));
                EXPECT_EQ(v[i].b, d);
            }
        }
    }
    // The middle of a vector, with room and without.
    velnor::vector<int> v(arena);
    // Inserting 3 at position 2 fits in the 16 reserved; inserting 20 more makes 27 and needs new
    // storage.
    v.reserve(16);
    for (int i = 1; i <= 4; ++i) v.push_back(i);
    v.insert(v.begin() + 2, 3, 0);
    v.insert(v.begin() + 1, 20, 0);
    std::vector<int> got(v.begin(), v.end());
    std::vector<int> want = {1};
    want.insert(want.end(), 20, 0);
    want.insert(want.end(), {2, 0, 0, 0, 3, 4});
    EXPECT_EQ(got, want);
}

TEST_F(ArenaContainers, VectorClearDropsStorageEraseKeepsIt) {
    velnor::vector<counted> v(arena);
    for (int i = 0; i < 5; ++i)
        v.push_back(counted(i));
    // Erasing everything destroys the elements but keeps the capacity of 8 reached by five
    // push_backs.
    v.erase(v.begin(), v.end());
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(counted::live, 0);
    v.push_back(counted(1));
    // clear, unlike erase, frees the storage: capacity 0, begin null, and the next push_back
    // starts again at capacity 1.
    v.clear();
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(counted::live, 0);
    v.push_back(counted(2));
    EXPECT_EQ(v.capacity(), 1u);
}

TEST_F(ArenaContainers, VectorEraseMiddleAndResize) {
    // Builds five copies of counted(7) and then numbers them 0 to 4.
    velnor::vector<counted> v(5, counted(7), arena);
    for (int i = 0; i < 5; ++i)
        v[i].v = i;
    // Erasing [1, 3) removes values 1 and 2, so 3 moves to index 1.
    v.erase(v.begin() + 1, v.begin() + 3);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].v, 3);
    EXPECT_EQ(counted::live, 3);
    v.resize(6, counted(5));
    EXPECT_EQ(v.size(), 6u);
    EXPECT_EQ(v[5].v, 5);
    v.resize(1);
    EXPECT_EQ(counted::live, 1);
}

// The two source vectors hold 8 counted objects, which stay live after the inner block ends.
TEST_F(ArenaContainers, VectorAssignmentInAllThreeShapes) {
    velnor::vector<counted> big(6, counted(1), arena);
    velnor::vector<counted> small(2, counted(2), arena);
    {
        velnor::vector<counted> a(arena);
        // An empty target gets new storage of exactly the source's size.
        a = big;  // no capacity: new storage of exactly the source's size
        EXPECT_EQ(a.size(), 6u);
        EXPECT_EQ(a.capacity(), 6u);
        // A smaller source is assigned into the existing storage; the extra elements are destroyed
        // and capacity stays 6.
        a = small;  // shrink in place
        EXPECT_EQ(a.size(), 2u);
        EXPECT_EQ(a.capacity(), 6u);
        EXPECT_EQ(a[1].v, 2);
        a = big;  // grow within capacity
        EXPECT_EQ(a.size(), 6u);
        EXPECT_EQ(a[5].v, 1);
        // A copy-constructed vector gets capacity equal to its size.
        velnor::vector<counted> copy(a);
        EXPECT_EQ(copy.capacity(), 6u);
        EXPECT_TRUE(copy == a);
        const auto& same_a = a;
        // Self-assignment must leave contents and size unchanged.
        a = same_a;  // self-assignment
        EXPECT_EQ(a.size(), 6u);
    }
    EXPECT_EQ(counted::live, 8);
}

TEST_F(ArenaContainers, VectorSwapKeepsArenas) {
    suballocator other_arena(1024, 2.0f);
    velnor::vector<int> a(3, 1, arena);
    velnor::vector<int> b(other_arena);
    // swap exchanges the elements, but each vector keeps the arena it was built with.
    a.swap(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(&a.get_suballocator(), &arena);
    EXPECT_EQ(&b.get_suballocator(), &other_arena);
}

// ---------------------------------------------------------------- sequence

TEST_F(ArenaContainers, SequenceSortIsStableAndKeepsAddresses) {
    // Keys 1 tie with tags 1 and 3, so a stable sort must keep tag 1 before tag 3.
    sequence<keyed> s(arena);
    const keyed input[] = {{3, 0}, {1, 1}, {2, 2}, {1, 3}};
    std::vector<const keyed*> address(4);
    for (int i = 0; i < 4; ++i)
        address[i] = &*s.insert(s.end(), input[i]);
    s.sort();
    std::vector<int> tags;
    std::vector<const keyed*> after;
    for (auto it = s.begin(); it != s.end(); ++it) {
        tags.push_back(it->tag);
        after.push_back(&*it);
    }
    EXPECT_EQ(keys(s), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(tags, (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(after, (std::vector<const keyed*>{address[1], address[3], address[2], address[0]}));
}

TEST_F(ArenaContainers, SequenceSortMatchesStableSortOnLargeInput) {
    // Counts include empty, one element and sizes that are not powers of two; keys below 50 give
    // many ties.
    for (int count : {0, 1, 2, 7, 64, 1000, 4099}) {
        sequence<keyed> s(arena);
        std::vector<keyed> reference;
        std::srand(count);
        for (int i = 0; i < count; ++i) {
            // The tag is the insertion index, so it also indexes the recorded addresses.
            keyed k = {std::rand() % 50, i};
            s.push_back(k);
            reference.push_back(k);
        }
        std::vector<const keyed*> before;
        for (auto it = s.begin(); it != s.end(); ++it)
            before.push_back(&*it);
        s.sort();
        std::stable_sort(reference.begin(), reference.end());
        std::vector<const keyed*> after;
        unsigned long i = 0;
        for (auto it = s.begin(); it != s.end(); ++it, ++i) {
            ASSERT_LT(i, reference.size());
            EXPECT_EQ(it->key, reference[i].key);
            EXPECT_EQ(it->tag, reference[i].tag);
            // Each element must still sit at the address it had before sorting.
            EXPECT_EQ(&*it, before[it->tag]) << "element moved";
        }
        EXPECT_EQ(i, reference.size());
        EXPECT_EQ(s.size(), static_cast<unsigned long>(count));
        // The back links are intact too.
        unsigned long back_count = 0;
        auto it = s.end();
        while (it != s.begin()) {
            --it;
            ++back_count;
        }
        EXPECT_EQ(back_count, static_cast<unsigned long>(count));
    }
}

TEST_F(ArenaContainers, SequenceInsertionSortSwapsElementPointers) {
    // insertion_sort is called on a range of a sequence of texts, which order shorter first.
    sequence<velnor::text> s(arena);
    for (const char* w : {"bb", "a", "cc", "b"})
        s.push_back(text_of(w));
    std::vector<const velnor::text*> before;
    for (auto it = s.begin(); it != s.end(); ++it)
        before.push_back(&*it);
    sequence<velnor::text>::insertion_sort(s.begin(), s.end());
    std::vector<std::string> got;
    std::vector<const velnor::text*> after;
    for (auto it = s.begin(); it != s.end(); ++it) {
        got.push_back(str(*it));
        after.push_back(&*it);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "bb", "cc"}));
    // Elements end up at the original addresses of the values now in that place: the sort swaps
    // the elements' pointers.
    EXPECT_EQ(after, (std::vector<const velnor::text*>{before[1], before[3], before[0], before[2]}));
}

TEST_F(ArenaContainers, SequenceGetSmallestTakesEarliestOfEqualMinima) {
    sequence<keyed> s(arena);
    for (keyed k : {keyed{2, 0}, keyed{1, 1}, keyed{1, 2}})
        s.push_back(k);
    // Of the two elements with key 1, the earlier (tag 1) is returned.
    EXPECT_EQ(sequence<keyed>::get_smallest(s.begin(), s.end())->tag, 1);
}

TEST_F(ArenaContainers, SequenceUniqueUnlinksRunsOnly) {
    sequence<velnor::text> s(arena);
    for (const char* w : {"a", "a", "b", "a"})
        s.push_back(text_of(w));
    // Only adjacent equal elements are removed, so the last "a" stays after "b".
    sequence<velnor::text>::unique(s.begin(), s.end());
    std::vector<std::string> got;
    for (auto it = s.begin(); it != s.end(); ++it)
        got.push_back(str(*it));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "a"}));
}

// On equal keys merge puts the receiving sequence's element first, so the two 3s read tag 0 then
// tag 1; b is left empty.
TEST_F(ArenaContainers, SequenceMergeKeepsOwnElementsFirst) {
    sequence<keyed> a(arena);
    sequence<keyed> b(arena);
    for (keyed k : {keyed{1, 0}, keyed{3, 0}, keyed{5, 0}})
        a.push_back(k);
    for (keyed k : {keyed{0, 1}, keyed{3, 1}, keyed{6, 1}, keyed{7, 1}})
        b.push_back(k);
    a.merge(b);
    EXPECT_TRUE(b.empty());
    std::vector<int> tags;
    for (auto it = a.begin(); it != a.end(); ++it)
        tags.push_back(it->tag);
    EXPECT_EQ(keys(a), (std::vector<int>{0, 1, 3, 3, 5, 6, 7}));
    EXPECT_EQ(tags, (std::vector<int>{1, 0, 0, 1, 0, 1, 1}));
}

TEST_F(ArenaContainers, SequenceTransferRelinksBetweenSequences) {
    sequence<keyed> a(arena);
    sequence<keyed> b(arena);
    for (int i = 0; i < 3; ++i)
        a.push_back(keyed{i, 0});
    for (int i = 10; i < 14; ++i)
        b.push_back(keyed{i, 0});
    // Remembers the node of 11 to show that transfer relinks it rather than copying it.
    const keyed* moved = &*++b.begin();
    auto first = ++b.begin();
    auto last = first;
    ++last;
    ++last;
    // Moves [11, 13), that is 11 and 12, from b to just before 1 in a.
    a.transfer(++a.begin(), first, last);
    EXPECT_EQ(keys(a), (std::vector<int>{0, 11, 12, 1, 2}));
    EXPECT_EQ(keys(b), (std::vector<int>{10, 13}));
    EXPECT_EQ(&*++a.begin(), moved);
    // position equal to last: nothing happens
    a.transfer(a.end(), a.begin(), a.end());
    EXPECT_EQ(keys(a), (std::vector<int>{0, 11, 12, 1, 2}));
}

TEST_F(ArenaContainers, SequenceInsertEraseCopyAssign) {
    {
        sequence<counted> s(arena);
        EXPECT_TRUE(s.empty());
        for (int i = 0; i < 5; ++i)
            s.push_back(counted(i));
        // insert returns an iterator to the new element, placed before the given position.
        auto it = s.insert(++s.begin(), counted(9));
        EXPECT_EQ(it->v, 9);
        // insert_before puts 8 in front of 9, using the arena the iterator carries.
        auto before = it.insert_before(counted(8));  // through the iterator's arena
        EXPECT_EQ(before->v, 8);
        EXPECT_EQ(s.size(), 7u);
        EXPECT_EQ(s.back().v, 4);
        // erase returns an iterator to the element after the erased one, here the original 1.
        EXPECT_EQ(s.erase(it)->v, 1);
        EXPECT_EQ(counted::live, 6);

        sequence<counted> copy(s);
        EXPECT_EQ(copy.size(), 6u);
        sequence<counted> shorter(arena);
        shorter.push_back(counted(42));
        // Assigning a shorter sequence drops the extra elements of copy.
        copy = shorter;
        EXPECT_EQ(copy.size(), 1u);
        EXPECT_EQ(copy.begin()->v, 42);
        shorter = s;
        EXPECT_EQ(shorter.size(), 6u);
        // s holds 6, copy 1 and shorter 6 elements.
        EXPECT_EQ(counted::live, 13);

        s.erase(s.begin(), s.end());
        EXPECT_TRUE(s.empty());
        copy.clear();
        EXPECT_TRUE(copy.empty());
        // Only shorter's six elements remain after s and copy are emptied.
        EXPECT_EQ(counted::live, 6);
    }
    EXPECT_EQ(counted::live, 0);
}

TEST_F(ArenaContainers, SequenceSwapExchangesNodeLists) {
    sequence<keyed> a(arena);
    sequence<keyed> b(arena);
    a.push_back(keyed{1, 0});
    // swap exchanges the node lists, so b now holds the one element.
    a.swap(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(keys(b), (std::vector<int>{1}));
}

TEST_F(ArenaContainers, SequenceFromRange) {
    const keyed items[] = {{4, 0}, {2, 0}};
    // The range constructor keeps the input order.
    sequence<keyed> s(items, items + 2, arena);
    EXPECT_EQ(keys(s), (std::vector<int>{4, 2}));
}

// ---------------------------------------------------------- extensible_array

TEST_F(ArenaContainers, ExtensibleArrayGrowsInPlaceWhileLatest) {
    // The initial allocation is 4 elements from the arena.
    extensible_array<velnor::character> a(arena, 4);
    velnor::character* first = a.allocation();
    for (unsigned i = 0; i < 5; ++i)
        a.append(velnor::character('a' + i));
    // While the array is the arena's most recent allocation it grows in place, doubling from 4 to
    // 8 at the same address.
    EXPECT_EQ(a.allocation(), first);
    EXPECT_EQ(a.allocation_size(), 8u);

    // Any other allocation now follows the array, so the next growth must move to new storage.
    arena.allocate(1);  // someone else allocates after it
    for (unsigned i = 5; i < 9; ++i)
        a.append(velnor::character('a' + i));
    EXPECT_NE(a.allocation(), first);
    // The moved storage doubles to 16, and all nine elements were copied across.
    EXPECT_EQ(a.allocation_size(), 16u);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(a[i].code(), 'a' + i);
}

TEST_F(ArenaContainers, ExtensibleArrayRightsizeKeepsPointer) {
    extensible_array<velnor::character> a(arena, 8);
    for (unsigned i = 0; i < 3; ++i)
        a.append(velnor::character(i));
    velnor::character* p = a.allocation();
    // rightsize shrinks the allocation to the length and returns the same pointer.
    EXPECT_EQ(a.rightsize(), p);
    EXPECT_EQ(a.allocation_size(), 3u);
    // The tail went back to the arena: the next allocation starts right after.
    EXPECT_EQ(static_cast<char*>(arena.allocate(1)), reinterpret_cast<char*>(p + 3));
}

TEST_F(ArenaContainers, ExtensibleArrayResizeLeavesNewElementsAlone) {
    // Starts with room for two single bytes.
    extensible_array<unsigned char> a(arena, 2);
    a.append(1);
    // Growing to 10 raises the length; only the old element is checked, as new ones are not given
    // a value.
    a.resize(10);
    EXPECT_EQ(a.length(), 10u);
    EXPECT_GE(a.allocation_size(), 10u);
    EXPECT_EQ(a[0], 1);
    a.resize(1);
    EXPECT_EQ(a.length(), 1u);
    // Shrinking the length keeps the allocation.
    EXPECT_GE(a.allocation_size(), 10u);
}

TEST_F(ArenaContainers, ExtensibleArrayAppendsItsOwnElementAcrossAMove) {
    // An initial allocation of one element makes the second append grow.
    extensible_array<velnor::character> a(arena, 1);
    a.append(velnor::character(7));
    arena.allocate(1);
    // The argument refers into the old storage; the value must survive the array moving to new
    // storage.
    a.append(a[0]);  // the source is inside the storage that moves
    EXPECT_EQ(a[1].code(), 7u);
}

TEST_F(ArenaContainers, ExtensibleArrayAssertions) {
    // A zero initial allocation is rejected by an assertion with this exact message.
    EXPECT_EQ(assertion_text([&] { extensible_array<velnor::character> a(arena, 0); }),
              "assertion failed (initial_allocation > 0) in velnor-extend");
    extensible_array<velnor::character> a(arena, 4);
    a.append(velnor::character(1));
    // Indexing at or past the length fails the same assertion through both the non-const and the
    // const operator.
    EXPECT_EQ(assertion_text([&] { a[1]; }), "assertion failed (n < s_length) in velnor-extend");
    const extensible_array<velnor::character>& c = a;
    EXPECT_EQ(assertion_text([&] { c[5]; }), "assertion failed (n < s_length) in velnor-extend");
}

}  // namespace

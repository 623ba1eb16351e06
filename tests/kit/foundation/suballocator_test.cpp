#include "kit/foundation/suballocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using velnor::suballocator;

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Advances the arena one byte at a time until its next free byte lies at
// the given remainder modulo 16 (single bytes are never padded).
char* advance_to(suballocator& a, unsigned remainder) {
    char* p = static_cast<char*>(a.allocate(0));
    while (addr(p) % 16 != remainder) {
        a.allocate(1);
        p = static_cast<char*>(a.allocate(0));
    }
    return p;
}

TEST(Suballocator, FirstBlockThenDoubling) {
    suballocator a(1024, 2.0f);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u);
    for (int i = 0; i < 1024; ++i)
        a.allocate(1);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u);
    a.allocate(1);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u + 2048u);
}

TEST(Suballocator, LargeRequestsSizeTheirBlocks) {
    // 5000 > 1024: block of 2 x 5000 = 10000 (already a multiple of 16).
    // 6000 does not fit behind the 5000 bytes: block of 2 x 10000 = 20000.
    suballocator a(1024, 2.0f);
    a.allocate(5000);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u + 10000u);
    a.allocate(6000);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u + 10000u + 20000u);
    // 1000 bytes fit in what remains of the 20000-byte block.
    a.allocate(1000);
    EXPECT_EQ(a.get_bytes_allocated(), 31024u);
}

TEST(Suballocator, OddSizesRoundUpToSixteen) {
    // 2 x 1100 = 2200 -> 2208; then 2208 x 2 = 4416.
    suballocator a(1024, 2.0f);
    a.allocate(1100);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u + 2208u);
    a.allocate(2208);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u + 2208u + 4416u);
}

TEST(Suballocator, BlockSizeGoesThroughSinglePrecision) {
    // 16777217 becomes 16777216 as a float: the block is 2^25 bytes, not
    // round_up_16(33554434) = 33554448.
    suballocator a(1024, 2.0f);
    a.allocate(16777217);
    EXPECT_EQ(a.get_bytes_allocated(), 1024u + 33554432u);
}

TEST(Suballocator, AlignmentFollowsRequestSize) {
    struct Case {
        unsigned long n;
        unsigned remainder;  // of the free position before the request
        unsigned long expected_offset;
    };
    const Case cases[] = {
        {1, 1, 0}, {3, 1, 1}, {2, 3, 1}, {5, 1, 3}, {4, 4, 0},
        {8, 1, 7}, {15, 9, 7}, {16, 1, 15}, {100, 8, 8}, {0, 5, 0},
    };
    for (const Case& c : cases) {
        suballocator a(1024, 2.0f);
        char* free_position = advance_to(a, c.remainder);
        char* p = static_cast<char*>(a.allocate(c.n));
        EXPECT_EQ(p - free_position, static_cast<long>(c.expected_offset))
            << "n " << c.n << " at " << c.remainder;
    }
}

TEST(Suballocator, EverySmallSizeAtEveryRemainderTakesItsAlignment) {
    // The rule counted out the long way: the largest power of two not above
    // n, at most 16, and 1 for 0.
    auto alignment = [](unsigned long n) {
        unsigned long a = 1;
        while (a < 16 && 2 * a <= n)
            a *= 2;
        return a;
    };
    for (unsigned long n = 0; n <= 40; ++n) {
        EXPECT_EQ(suballocator::alignment_for(n), alignment(n)) << n;
        for (unsigned remainder = 0; remainder < 16; ++remainder) {
            suballocator a(1024, 2.0f);
            char* free_position = advance_to(a, remainder);
            char* p = static_cast<char*>(a.allocate(n));
            const unsigned long al = alignment(n);
            EXPECT_EQ(addr(p) % al, 0u) << n << " at " << remainder;
            EXPECT_GE(p, free_position) << n << " at " << remainder;
            EXPECT_LT(static_cast<unsigned long>(p - free_position), al) << n << " at " << remainder;
            // The next byte starts right behind the request.
            EXPECT_EQ(static_cast<char*>(a.allocate(1)), p + n) << n << " at " << remainder;
        }
    }
}

TEST(Suballocator, RequestsEndingAtTheBlockEndStayInItAndAlignmentCanSpill) {
    alignas(16) char buffer[64];
    struct Case {
        unsigned long first, second;
        long second_offset;  // in the buffer; -1: a new block
    };
    const Case cases[] = {
        {48, 16, 48},  // ends exactly at the end
        {48, 17, -1},  // one byte past it
        {1, 56, -1},   // 57 bytes would fit, but 56 is aligned to 16
        {1, 63, -1},
        {2, 8, 8},     // aligned up to 8, ends at 16
        {60, 4, 60},
        {61, 2, 62},   // 2-aligned, ends at the end
        {61, 3, -1},   // 2-aligned, would end one byte past it
    };
    for (const Case& c : cases) {
        suballocator a(buffer, sizeof buffer, 1024, 2.0f);
        a.allocate(c.first);
        char* p = static_cast<char*>(a.allocate(c.second));
        if (c.second_offset < 0) {
            EXPECT_TRUE(p < buffer || p >= buffer + sizeof buffer) << c.first << "+" << c.second;
            EXPECT_EQ(a.get_bytes_allocated(), 2048u) << c.first << "+" << c.second;
        } else {
            EXPECT_EQ(p - buffer, c.second_offset) << c.first << "+" << c.second;
            EXPECT_EQ(a.get_bytes_allocated(), 0u) << c.first << "+" << c.second;
        }
    }
}

TEST(Suballocator, ZeroBytesConsumeNothingAndFreeingGivesNothingBack) {
    suballocator a(1024, 2.0f);
    void* p = a.allocate(0);
    EXPECT_EQ(a.allocate(0), p);
    void* q = a.allocate(8);
    a.deallocate(q, 8);
    EXPECT_NE(a.allocate(8), q);
}

TEST(Suballocator, ShrinkingGivesBackOnlyTheNewestTail) {
    suballocator a(1024, 2.0f);
    char* p = static_cast<char*>(a.allocate(8));
    EXPECT_EQ(a.resize(p, 8, 4), p);
    EXPECT_EQ(static_cast<char*>(a.allocate(1)), p + 4);

    char* older = static_cast<char*>(a.allocate(8));
    char* newer = static_cast<char*>(a.allocate(8));
    EXPECT_EQ(a.resize(older, 8, 4), older);
    EXPECT_EQ(static_cast<char*>(a.allocate(1)), newer + 8);
}

TEST(Suballocator, GrowingInPlaceAndElsewhereKeepsData) {
    suballocator a(1024, 2.0f);
    char* p = static_cast<char*>(a.allocate(16));
    std::memcpy(p, "0123456789abcdef", 16);
    EXPECT_EQ(a.resize(p, 16, 32), p);  // newest, room behind it
    EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);

    a.allocate(1);  // p is no longer the newest
    char* q = static_cast<char*>(a.resize(p, 32, 64));
    EXPECT_NE(q, p);
    EXPECT_EQ(std::memcmp(q, "0123456789abcdef", 16), 0);

    // The newest allocation at the end of its block moves to a new block.
    suballocator b(64, 2.0f);
    char* r = static_cast<char*>(b.allocate(48));
    std::memset(r, 'x', 48);
    char* s = static_cast<char*>(b.resize(r, 48, 100));
    EXPECT_NE(s, r);
    EXPECT_EQ(std::string(s, 48), std::string(48, 'x'));
}

TEST(Suballocator, StricterAlignmentMovesNewestAllocation) {
    // A 4-byte block at 4 mod 8 grown to 8 bytes goes to the next multiple
    // of 8 although it could stay.
    suballocator a(1024, 2.0f);
    advance_to(a, 4);
    char* p = static_cast<char*>(a.allocate(4));
    ASSERT_EQ(addr(p) % 8, 4u);
    std::memcpy(p, "wxyz", 4);
    char* q = static_cast<char*>(a.resize(p, 4, 8));
    EXPECT_EQ(q, p + 4);
    EXPECT_EQ(std::memcmp(q, "wxyz", 4), 0);
}

TEST(Suballocator, MovedDataNeverOverlapsTheOldBytes) {
    // 12 bytes at 8 mod 16 grown to 16 would align to p + 8, inside the old
    // bytes; the data goes past them instead, and both copies are whole.
    suballocator a(1024, 2.0f);
    advance_to(a, 8);
    char* p = static_cast<char*>(a.allocate(12));
    ASSERT_EQ(addr(p) % 16, 8u);
    std::memcpy(p, "ABCDEFGHIJKL", 12);
    char* q = static_cast<char*>(a.resize(p, 12, 16));
    EXPECT_NE(q, p);
    EXPECT_GE(q, p + 12);
    EXPECT_EQ(addr(q) % 16, 0u);
    EXPECT_EQ(std::memcmp(q, "ABCDEFGHIJKL", 12), 0);
    EXPECT_EQ(std::memcmp(p, "ABCDEFGHIJKL", 12), 0);  // a caller may copy again
}

TEST(Suballocator, HugeRequestsThrowAndLeaveTheArenaUsable) {
    suballocator a(1024, 2.0f);
    const unsigned long huge[] = {~0ul, ~0ul - 8, 1ul << 63, (1ul << 63) + 12345};
    for (unsigned long n : huge)
        EXPECT_THROW(a.allocate(n), std::bad_alloc) << n;
    EXPECT_EQ(a.get_bytes_allocated(), 1024u);
    char* p = static_cast<char*>(a.allocate(16));
    EXPECT_NE(p, nullptr);
    EXPECT_THROW(a.resize(p, 16, ~0ul), std::bad_alloc);
}

TEST(Suballocator, SmallFactorStillHoldsTheRequest) {
    suballocator a(16, 1.0f);
    char* p = static_cast<char*>(a.allocate(100));
    std::memset(p, 1, 100);  // the sanitizer checks the bounds
    EXPECT_EQ(a.get_bytes_allocated(), 16u + 128u);  // 100 + 15 of alignment, rounded
}

TEST(Suballocator, ClearFreesEveryBlockAndStartsAgain) {
    suballocator a(5120, 2.0f);
    a.allocate(6000);
    EXPECT_EQ(a.get_bytes_allocated(), 5120u + 12000u);
    a.clear();
    EXPECT_EQ(a.get_bytes_allocated(), 0u);
    a.allocate_new_block(5120);  // a fresh first block of the owner's size
    EXPECT_EQ(a.get_bytes_allocated(), 5120u);
    char* p = static_cast<char*>(a.allocate(5000));
    std::memset(p, 0, 5000);
    a.allocate(200);  // does not fit: 2 x 5120
    EXPECT_EQ(a.get_bytes_allocated(), 5120u + 10240u);

    // Without a fresh block the next request makes one by the growth rule
    // (from the newest size, 10240), and even 0 bytes get a real place.
    a.clear();
    void* q = a.allocate(0);
    EXPECT_NE(q, nullptr);
    EXPECT_EQ(a.get_bytes_allocated(), 20480u);
}

// The first few blocks are recorded inside the arena, the rest on the heap:
// whatever the count, every block keeps its data, is counted and (under the
// sanitizer) is freed exactly once, also across a clear.
TEST(Suballocator, ManyBlocksKeepTheirDataAndGoBackOnce) {
    for (int blocks : {1, 3, 4, 5, 9, 40}) {
        SCOPED_TRACE(blocks);
        suballocator a(80, 1.0f);
        for (int round = 0; round < 2; ++round) {
            std::vector<unsigned char*> places;
            unsigned long expected = round == 0 ? 80 : 0;
            for (int i = 0; i < blocks; ++i) {
                // Two requests of 64 bytes never share an 80-byte block:
                // each after the first of the first round takes its own.
                unsigned char* p = static_cast<unsigned char*>(a.allocate(64));
                std::memset(p, i, 64);
                places.push_back(p);
                if (i > 0 || round > 0)
                    expected += 80;
            }
            EXPECT_EQ(a.get_bytes_allocated(), expected);
            for (int i = 0; i < blocks; ++i)
                EXPECT_EQ(places[i][0] + places[i][63], 2 * i);
            a.clear();
            EXPECT_EQ(a.get_bytes_allocated(), 0u);
        }
    }
}

TEST(Suballocator, BorrowedFirstBlockIsUsedFirstAndNeverFreed) {
    alignas(16) char buffer[512];
    {
        suballocator a(buffer, sizeof buffer, 1024, 2.0f);
        EXPECT_EQ(a.get_bytes_allocated(), 0u);
        char* p = static_cast<char*>(a.allocate(500));
        EXPECT_GE(p, buffer);
        EXPECT_LE(p + 500, buffer + sizeof buffer);
        a.allocate(100);  // past the buffer: 2 x 1024
        EXPECT_EQ(a.get_bytes_allocated(), 2048u);
    }  // the sanitizer would report freeing the buffer
    suballocator b(buffer, sizeof buffer, 1024, 2.0f);
    b.clear();
    EXPECT_NE(b.allocate(1), nullptr);
}

TEST(Suballocator, ConstructsAndDestroysInPlace) {
    velnor::new_delete_memory_allocator heap(true);
    suballocator a(heap, "strings", 1024, 2.0f);
    auto* s = static_cast<std::string*>(a.allocate(sizeof(std::string)));
    a.construct(s, std::string(40, 'q'));
    EXPECT_EQ(*s, std::string(40, 'q'));
    a.destroy(s);  // the string's own heap buffer goes; the arena's does not
}

TEST(NewDeleteMemoryAllocator, ForwardsAndCountsNothing) {
    velnor::new_delete_memory_allocator heap(false);
    velnor::memory_allocator_interface& as_interface = heap;
    void* p = as_interface.allocate(32);
    std::memset(p, 0, 32);
    as_interface.deallocate(p);
    EXPECT_EQ(heap.total_memory_allocated(), 0u);
}

}  // namespace

#include "kit/foundation/arena_blocks.h"
#include "kit/foundation/suballocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_BLOCKS_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ARENA_BLOCKS_TEST_ASAN)
#define ARENA_BLOCKS_TEST_ASAN 1
#endif

namespace {

namespace blocks = velnor::arena_blocks;
using velnor::suballocator;

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Each test starts and ends with an empty cache on its thread.
class ArenaBlocks : public ::testing::Test {
protected:
    void SetUp() override { blocks::release_held(); }
    void TearDown() override { blocks::release_held(); }
};

TEST_F(ArenaBlocks, AReleasedBlockIsHandedOutOnceAndWhole) {
    char* a = blocks::obtain(4096);
    char* b = blocks::obtain(4096);
    blocks::release(a, 4096);
    blocks::release(b, 4096);
    EXPECT_EQ(blocks::held_blocks(), 2u);
    EXPECT_EQ(blocks::held_bytes(), 8192u);

    char* c = blocks::obtain(4096);
    char* d = blocks::obtain(4096);
    EXPECT_NE(c, d);
    EXPECT_EQ((std::set<char*>{a, b}), (std::set<char*>{c, d}));
    EXPECT_EQ(blocks::held_blocks(), 0u);
    // Every byte is usable (the sanitizer checks the bounds) and aligned
    // as the global array allocation aligns.
    std::memset(c, 1, 4096);
    std::memset(d, 2, 4096);
    EXPECT_EQ(addr(c) % 16, 0u);
    EXPECT_EQ(addr(d) % 16, 0u);
    char* e = blocks::obtain(4096);
    EXPECT_NE(e, c);
    EXPECT_NE(e, d);
    // A block of another size is never handed out for this one.
    blocks::release(e, 4096);
    char* f = blocks::obtain(2048);
    EXPECT_NE(f, e);
    EXPECT_EQ(blocks::held_blocks(), 1u);
    for (char* p : {c, d})
        blocks::release(p, 4096);
    blocks::release(f, 2048);
    blocks::release(nullptr, 4096);
    EXPECT_EQ(blocks::held_blocks(), 4u);
}

TEST_F(ArenaBlocks, SizesInTheRangeShareTheBlocksOfTheirPowerOfTwo) {
    // held: the bytes kept for a released block of that size (0: freed).
    struct {
        unsigned long size;
        unsigned long held;
    } const cases[] = {
        {16, 0},     {512, 0},      {1023, 0},    {1024, 1024},  {1025, 2048}, {1536, 2048},
        {2048, 2048}, {49152, 65536}, {65536, 65536}, {blocks::largest_kept, blocks::largest_kept},
        {blocks::largest_kept + 16, 0}, {blocks::largest_kept * 2, 0},
    };
    for (const auto& c : cases) {
        blocks::release_held();
        char* p = blocks::obtain(c.size);
        std::memset(p, 0, c.size);
        blocks::release(p, c.size);
        EXPECT_EQ(blocks::held_blocks(), c.held ? 1u : 0u) << c.size;
        EXPECT_EQ(blocks::held_bytes(), c.held) << c.size;
        if (!c.held)
            continue;
        // Any size of the same power of two takes it back, whole.
        for (unsigned long other : {c.held / 2 + 1, c.held}) {
            if (other < blocks::smallest_kept)
                continue;
            char* q = blocks::obtain(other);
            EXPECT_EQ(q, p) << c.size << " then " << other;
            EXPECT_EQ(addr(q) % 16, 0u);
            std::memset(q, 1, other);
            blocks::release(q, other);
        }
        // A size of another power of two gets another block.
        char* r = blocks::obtain(c.held * 2 <= blocks::largest_kept ? c.held + 1 : c.held / 2);
        EXPECT_NE(r, p) << c.size;
        blocks::release(r, c.held * 2 <= blocks::largest_kept ? c.held + 1 : c.held / 2);
    }
}

TEST_F(ArenaBlocks, ReleasedBlocksPastTheBoundsAreFreed) {
    // Per size: the count bound.
    std::vector<char*> small;
    for (unsigned i = 0; i < blocks::blocks_per_size + 3; ++i)
        small.push_back(blocks::obtain(1024));
    for (char* p : small)
        blocks::release(p, 1024);
    EXPECT_EQ(blocks::held_blocks(), blocks::blocks_per_size);
    // In all: the byte bound, whatever the sizes.
    std::vector<char*> large;
    for (unsigned long held = 0; held <= 2 * blocks::max_held_bytes; held += blocks::largest_kept)
        large.push_back(blocks::obtain(blocks::largest_kept));
    for (char* p : large)
        blocks::release(p, blocks::largest_kept);
    EXPECT_LE(blocks::held_bytes(), blocks::max_held_bytes);
    EXPECT_GT(blocks::held_bytes() + blocks::largest_kept, blocks::max_held_bytes);
    // The bound holds when blocks come back after the cache was emptied.
    blocks::release_held();
    EXPECT_EQ(blocks::held_blocks(), 0u);
    EXPECT_EQ(blocks::held_bytes(), 0u);
}

TEST_F(ArenaBlocks, ArenasTakeBackTheBlocksOfArenasBeforeThem) {
    void* first;
    void* second;
    unsigned long bytes;
    {
        suballocator a(1024, 2.0f);
        first = a.allocate(1);
        second = a.allocate(3000);  // a second block of 6000 bytes, kept as 8192
        a.allocate(7000);           // a third of 14000, kept as 16384
        a.allocate(300000);         // a fourth of 600000: freed
        bytes = a.get_bytes_allocated();
        EXPECT_EQ(bytes, 1024u + 6000u + 14000u + 600000u);
    }
    EXPECT_EQ(blocks::held_blocks(), 3u);
    EXPECT_EQ(blocks::held_bytes(), 1024u + 8192u + 16384u);
    suballocator b(1024, 2.0f);
    EXPECT_EQ(b.allocate(1), first);
    EXPECT_EQ(b.allocate(3000), second);
    b.allocate(7000);
    EXPECT_EQ(blocks::held_blocks(), 0u);
    b.allocate(300000);
    // The arena's sizes and growth are those of fresh blocks.
    EXPECT_EQ(b.get_bytes_allocated(), bytes);
    // clear gives the blocks back too, and the arena starts again from them.
    b.clear();
    EXPECT_EQ(blocks::held_blocks(), 3u);
    b.allocate_new_block(1024);
    EXPECT_EQ(b.allocate(1), first);
}

#ifdef ARENA_BLOCKS_TEST_ASAN
// The sanitizer still sees the bounds of what an arena holds: a kept
// block, and the bytes of a block past the size asked for.
TEST_F(ArenaBlocks, KeptBlocksAndBytesPastTheSizeCannotBeUsed) {
    char* p = blocks::obtain(1500);
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(p + 1500) = 1), "use-after-poison");
    blocks::release(p, 1500);
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(p + 100) = 1), "use-after-poison");
    char* q = blocks::obtain(1200);
    ASSERT_EQ(q, p);
    std::memset(q, 0, 1200);
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(q + 1200) = 1), "use-after-poison");
    blocks::release(q, 1200);
}
#endif

// Several threads make and drop arenas at once: what one arena holds is
// never handed to another, each thread keeps within the bounds, and what a
// thread keeps is freed when it ends (the leak check would report it).
TEST(ArenaBlocksConcurrency, EachThreadKeepsItsOwnBlocks) {
    blocks::release_held();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 200; ++round) {
                suballocator outer(1024, 2.0f);
                std::vector<std::pair<unsigned char*, unsigned long>> filled;
                for (int inner_count = 0; inner_count < 3; ++inner_count) {
                    suballocator inner(1024, 2.0f);
                    unsigned char mark = static_cast<unsigned char>(t * 31 + round + inner_count);
                    for (unsigned long n = 16; n < 9000; n *= 3) {
                        auto* p = static_cast<unsigned char*>(inner.allocate(n));
                        std::memset(p, mark, n);
                        auto* q = static_cast<unsigned char*>(outer.allocate(n));
                        std::memset(q, mark ^ 0xff, n);
                        filled.emplace_back(q, n);
                    }
                }
                // The outer arena's data survived the inner arenas' blocks
                // being given back and taken again.
                unsigned char expected_round = static_cast<unsigned char>(t * 31 + round);
                unsigned long i = 0;
                for (int inner_count = 0; inner_count < 3; ++inner_count) {
                    unsigned char want = static_cast<unsigned char>((expected_round + inner_count) ^ 0xff);
                    for (unsigned long n = 16; n < 9000; n *= 3, ++i) {
                        const auto& f = filled[i];
                        if (std::count(f.first, f.first + f.second, want) != static_cast<long>(f.second))
                            ++failures;
                    }
                }
                if (blocks::held_bytes() > blocks::max_held_bytes)
                    ++failures;
            }
            if (blocks::held_blocks() == 0)
                ++failures;  // the thread's blocks were kept for it
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // The other threads' blocks are theirs: none came to this one.
    EXPECT_EQ(blocks::held_blocks(), 0u);
}

}  // namespace

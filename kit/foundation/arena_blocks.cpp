#include "kit/foundation/arena_blocks.h"

#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELNOR_ARENA_BLOCKS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELNOR_ARENA_BLOCKS_ASAN)
#define VELNOR_ARENA_BLOCKS_ASAN 1
#endif

#ifdef VELNOR_ARENA_BLOCKS_ASAN
#include <sanitizer/asan_interface.h>
// A kept block is out of bounds for everyone until it is handed out
// again, so a use after the arena is gone is still reported.
#define VELNOR_BLOCK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELNOR_BLOCK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELNOR_BLOCK_POISON(p, n) ((void)(p), (void)(n))
#define VELNOR_BLOCK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace velnor {
namespace arena_blocks {

namespace {

constexpr unsigned smallest_shift = 10;
constexpr unsigned largest_shift = 18;
static_assert(smallest_kept == 1ul << smallest_shift && largest_kept == 1ul << largest_shift,
              "the kept sizes are the shifts' powers of two");
constexpr unsigned size_classes = largest_shift - smallest_shift + 1;

// The bytes of each block of class c.
unsigned long capacity_of(int c) noexcept { return 1ul << (c + static_cast<int>(smallest_shift)); }

// Trivially destructible and zero-initialised, so it can be read at any
// point of the thread's life, even by arenas destroyed after the closer
// below (objects of static duration on the main thread): once closed,
// blocks go straight back to the heap.
struct thread_blocks {
    char* kept[size_classes][blocks_per_size];
    unsigned count[size_classes];
    unsigned long blocks;
    unsigned long bytes;
    bool closed;
    bool armed;
};

thread_local thread_blocks t_blocks;

void free_kept(thread_blocks& t) noexcept {
    for (unsigned c = 0; c < size_classes; ++c) {
        while (t.count[c] > 0) {
            char* block = t.kept[c][--t.count[c]];
            VELNOR_BLOCK_UNPOISON(block, capacity_of(static_cast<int>(c)));
            delete[] block;
        }
    }
    t.blocks = 0;
    t.bytes = 0;
}

// Frees the thread's blocks when the thread ends.
struct closer {
    bool constructed = true;
    ~closer() {
        free_kept(t_blocks);
        t_blocks.closed = true;
    }
};

thread_local closer t_closer;

// The class of a size the cache keeps (its power of two, rounded up), or
// -1.
int class_of(unsigned long size) noexcept {
    if (size < smallest_kept || size > largest_kept)
        return -1;
    int shift = 64 - __builtin_clzl(size - 1);
    return shift - static_cast<int>(smallest_shift);
}

}  // namespace

char* obtain(unsigned long size) {
    int c = class_of(size);
    if (c < 0)
        return new char[size];
    unsigned long capacity = capacity_of(c);
    thread_blocks& t = t_blocks;
    char* block;
    if (t.count[c] > 0) {
        block = t.kept[c][--t.count[c]];
        --t.blocks;
        t.bytes -= capacity;
        VELNOR_BLOCK_UNPOISON(block, size);
    } else {
        block = new char[capacity];
        // Only the size asked for may be used.
        VELNOR_BLOCK_POISON(block + size, capacity - size);
    }
    return block;
}

void release(char* block, unsigned long size) noexcept {
    if (!block)
        return;
    int c = class_of(size);
    if (c < 0) {
        delete[] block;
        return;
    }
    unsigned long capacity = capacity_of(c);
    thread_blocks& t = t_blocks;
    if (!t.closed && t.count[c] < blocks_per_size && t.bytes + capacity <= max_held_bytes) {
        if (!t.armed) {
            // Constructs the closer, which registers its destructor for
            // the thread's end.
            t.armed = t_closer.constructed;
        }
        t.kept[c][t.count[c]++] = block;
        ++t.blocks;
        t.bytes += capacity;
        VELNOR_BLOCK_POISON(block, capacity);
        return;
    }
    VELNOR_BLOCK_UNPOISON(block, capacity);
    delete[] block;
}

unsigned long held_blocks() noexcept { return t_blocks.blocks; }

unsigned long held_bytes() noexcept { return t_blocks.bytes; }

void release_held() noexcept { free_kept(t_blocks); }

}  // namespace arena_blocks
}  // namespace velnor

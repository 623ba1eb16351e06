#ifndef VELNOR_FOUNDATION_ARENA_BLOCKS_H
#define VELNOR_FOUNDATION_ARENA_BLOCKS_H

// The blocks behind the arenas. Analysis makes and drops arenas for every
// segment, so the same few block sizes are taken and given back thousands
// of times a request; each large allocation also makes the C heap
// consolidate its small free chunks, which slows every small allocation
// after it. Each thread therefore keeps a few of the blocks it gave back
// and hands them out again. Sizes from smallest_kept to largest_kept are
// served by blocks of their power of two (rounded up), so that arenas whose
// sizes differ a little share blocks; other sizes are allocated exactly
// and never kept. The cache is bounded (blocks_per_size a power of two,
// max_held_bytes in all) and freed when its thread ends, so a host process
// keeps no memory of ours beyond that bound per thread.

#include <cstddef>
#include <new>

namespace velnor {
namespace arena_blocks {

constexpr unsigned long smallest_kept = 1024;
constexpr unsigned long largest_kept = 256 * 1024;
constexpr unsigned blocks_per_size = 32;
constexpr unsigned long max_held_bytes = 2 * 1024 * 1024;

// A block of which size bytes may be used, aligned as the global array
// allocation aligns: one the calling thread gave back, or a new one.
// Throws std::bad_alloc.
char* obtain(unsigned long size);

// Gives back a block that obtain returned with this size; it is kept for
// the calling thread when there is room under the bounds, freed otherwise.
void release(char* block, unsigned long size) noexcept;

// What the calling thread keeps now (bytes: the blocks' whole powers of
// two).
unsigned long held_blocks() noexcept;
unsigned long held_bytes() noexcept;

// Frees what the calling thread keeps.
void release_held() noexcept;

// A standard allocator on the same blocks, for containers that a stage
// makes and drops with every segment (a vector of a few KB, say): their
// storage comes back from the calling thread's blocks instead of the heap.
template <class T>
class allocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned as new[] aligns");

public:
    typedef T value_type;

    allocator() noexcept {}
    template <class U>
    allocator(const allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return reinterpret_cast<T*>(obtain(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { release(reinterpret_cast<char*>(p), n * sizeof(T)); }

    template <class U>
    bool operator==(const allocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const allocator<U>&) const noexcept {
        return false;
    }
};

}  // namespace arena_blocks
}  // namespace velnor

#endif

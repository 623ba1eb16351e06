#ifndef VELNOR_FOUNDATION_SUBALLOCATOR_H
#define VELNOR_FOUNDATION_SUBALLOCATOR_H

#include "kit/foundation/heap_array.h"

#include <cstdint>
#include <new>

namespace velnor {

// The allocator handed to components by the platform.
class memory_allocator_interface {
public:
    virtual void* allocate(unsigned long size) = 0;
    virtual void deallocate(void* p) = 0;
    virtual ~memory_allocator_interface() {}
};

// Forwards to the global array allocation; counts nothing.
class new_delete_memory_allocator : public memory_allocator_interface {
public:
    explicit new_delete_memory_allocator(bool = false) {}
    void* allocate(unsigned long size) override;
    void deallocate(void* p) override;
    ~new_delete_memory_allocator() override {}
    virtual unsigned long total_memory_allocated() const { return 0; }
};

// An arena: hands out memory by advancing a pointer through blocks that
// grow by a factor, and releases everything only when it is destroyed.
class suballocator {
public:
    suballocator(unsigned long block_size, float incr_factor);
    // The allocator and the name are accepted for the callers' sake; blocks
    // always come from the global array allocation (through the calling
    // thread's cache of released blocks, arena_blocks.h).
    suballocator(memory_allocator_interface& allocator, const char* name, unsigned long block_size,
                 float incr_factor);
    // Starts in a block that the caller owns (a buffer inside the owner,
    // a reused scratch block); it is used first and never freed or counted.
    // Later blocks follow the growth rule from block_size.
    suballocator(char* first_block, unsigned long first_block_size, unsigned long block_size,
                 float incr_factor) noexcept;
    ~suballocator();

    suballocator(const suballocator&) = delete;
    suballocator& operator=(const suballocator&) = delete;

    // n bytes aligned to the largest power of two not above n (at most 16);
    // never null. Throws std::bad_alloc when no block can hold n bytes.
    // Inline while the request fits in the newest block: nearly every
    // term, stem and lookup result of every stage comes from here.
    void* allocate(unsigned long n) {
        char* p = aligned_ptr(s_current, n);
        if (fits(p, n)) {
            s_current = p + n;
            return p;
        }
        return allocate_in_new_block(n);
    }

    // Single allocations are never given back.
    void deallocate(void*, unsigned long = 0) noexcept {}

    // A place of new_size bytes whose first min(old_size, new_size) bytes
    // hold the data that was at p. The most recent allocation shrinks or
    // grows in place when it can; otherwise the data is copied to fresh
    // memory that never overlaps the old bytes, so a caller that copies
    // again from p reads them intact. Shrinking never moves.
    void* resize(void* p, unsigned long old_size, unsigned long new_size);

    template <class T>
    void construct(T* p, const T& value) {
        ::new (static_cast<void*>(p)) T(value);
    }
    template <class T>
    void destroy(T* p) noexcept {
        p->~T();
    }

    // The sum of the sizes of the blocks held.
    unsigned long get_bytes_allocated() const noexcept { return s_bytes_allocated; }

    // Where the next allocation starts (before its alignment) in the
    // newest block; null before the first block.
    const char* next_free() const noexcept { return s_current; }

    // Frees every block at once; everything handed out becomes invalid.
    // The next allocation obtains a new block, or the owner gives the arena
    // a fresh one with allocate_new_block.
    void clear() noexcept;

    // Obtains a block of size bytes, which becomes the newest block and the
    // size the next one is computed from.
    void allocate_new_block(unsigned long size);

    // Rounding helpers of the allocation rule.
    static unsigned long alignment_for(unsigned long n) noexcept {
        // The top bit of n below 16; n | 1 gives 0 the alignment of 1.
        return n >= 16 ? 16 : 1ul << (63 - __builtin_clzl(n | 1));
    }
    static char* aligned_ptr(char* p, unsigned long n) noexcept {
        std::uintptr_t a = alignment_for(n);
        return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + a - 1) & ~(a - 1));
    }
    static unsigned long align(unsigned long v, unsigned long a) noexcept { return (v + a - 1) & ~(a - 1); }
    static unsigned long maximum(unsigned long a, unsigned long b) noexcept { return a > b ? a : b; }

private:
    // True when n bytes fit at p before the end of the newest block.
    bool fits(const char* p, unsigned long n) const noexcept {
        return p && p <= s_end && n <= static_cast<unsigned long>(s_end - p);
    }
    // The rest of allocate: a new block for a request the newest one
    // cannot hold.
    void* allocate_in_new_block(unsigned long n);
    void add_block(unsigned long size);
    unsigned long next_block_size(unsigned long n) const;

    struct owned_block {
        char* start;
        unsigned long size;
    };
    void release_blocks() noexcept;

    // The first blocks are recorded inside the arena: most arenas (one per
    // stage and segment) hold only a few, and the list then takes no heap
    // memory of its own. Later ones go to the heap list.
    static const unsigned inline_blocks = 4;
    owned_block s_first_blocks[inline_blocks];
    unsigned s_first_count = 0;
    resizable_array<owned_block> s_memory;
    char* s_current;
    char* s_end;
    unsigned long s_block_size;
    float s_incr_factor;
    unsigned long s_bytes_allocated;
};

}  // namespace velnor

#endif

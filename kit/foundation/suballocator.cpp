#include "kit/foundation/suballocator.h"

#include "kit/foundation/arena_blocks.h"

#include <cstring>

namespace velnor {

void* new_delete_memory_allocator::allocate(unsigned long size) { return new char[size]; }

void new_delete_memory_allocator::deallocate(void* p) { delete[] static_cast<char*>(p); }

suballocator::suballocator(unsigned long block_size, float incr_factor)
    : s_current(nullptr),
      s_end(nullptr),
      s_block_size(block_size),
      s_incr_factor(incr_factor),
      s_bytes_allocated(0) {
    allocate_new_block(block_size);
}

suballocator::suballocator(memory_allocator_interface&, const char*, unsigned long block_size,
                           float incr_factor)
    : suballocator(block_size, incr_factor) {}

suballocator::suballocator(char* first_block, unsigned long first_block_size, unsigned long block_size,
                           float incr_factor) noexcept
    : s_current(first_block),
      s_end(first_block ? first_block + first_block_size : nullptr),
      s_block_size(block_size),
      s_incr_factor(incr_factor),
      s_bytes_allocated(0) {}

suballocator::~suballocator() { release_blocks(); }

void suballocator::release_blocks() noexcept {
    for (unsigned i = 0; i < s_first_count; ++i)
        arena_blocks::release(s_first_blocks[i].start, s_first_blocks[i].size);
    for (owned_block* b = s_memory.begin(); b != s_memory.end(); ++b)
        arena_blocks::release(b->start, b->size);
}

void suballocator::allocate_new_block(unsigned long size) {
    add_block(size);
    s_block_size = size;
}

void suballocator::clear() noexcept {
    release_blocks();
    s_first_count = 0;
    s_memory.clear();
    s_current = nullptr;
    s_end = nullptr;
    s_bytes_allocated = 0;
}

void suballocator::add_block(unsigned long size) {
    // Room in the block list first, so that a block once obtained is
    // always recorded (and released with the arena).
    const bool inside = s_first_count < inline_blocks;
    if (!inside && s_memory.size() == s_memory.capacity())
        s_memory.reserve(s_memory.capacity() == 0 ? 4 : 2 * s_memory.capacity());
    char* block = arena_blocks::obtain(size);
    if (inside)
        s_first_blocks[s_first_count++] = owned_block{block, size};
    else
        s_memory.push_back(owned_block{block, size});
    s_current = block;
    s_end = block + size;
    s_bytes_allocated += size;
}

// The larger of n and the newest block's size, times the factor in 32-bit
// float arithmetic, truncated and rounded up to 16.
unsigned long suballocator::next_block_size(unsigned long n) const {
    float grown = static_cast<float>(maximum(n, s_block_size)) * s_incr_factor;
    // Beyond the range of a 64-bit count the conversion is undefined.
    if (!(grown >= 0.0f) || !(grown < 18446744073709551616.0f))
        throw std::bad_alloc();
    unsigned long size = static_cast<unsigned long>(grown);
    if (size > static_cast<unsigned long>(-1) - 15)
        throw std::bad_alloc();
    size = align(size, 16);
    // A factor below 2 can give a block too small for the request; the
    // block then holds the request with room for its alignment.
    unsigned long needed = n + alignment_for(n) - 1;
    if (size < needed)
        size = align(needed, 16);
    return size;
}

void* suballocator::allocate_in_new_block(unsigned long n) {
    if (n > static_cast<unsigned long>(-1) - 15)
        throw std::bad_alloc();
    s_block_size = next_block_size(n);
    add_block(s_block_size);
    char* p = aligned_ptr(s_current, n);
    if (!fits(p, n))
        throw std::bad_alloc();  // cannot happen: the block holds the aligned request
    s_current = p + n;
    return p;
}

void* suballocator::resize(void* pv, unsigned long old_size, unsigned long new_size) {
    char* p = static_cast<char*>(pv);
    bool most_recent = reinterpret_cast<std::uintptr_t>(p) + old_size ==
                       reinterpret_cast<std::uintptr_t>(s_current);
    if (new_size <= old_size) {
        if (most_recent)
            s_current = p + new_size;
        return p;
    }
    if (most_recent) {
        char* q = aligned_ptr(p, new_size);
        // A stricter alignment may move the start up by a few bytes; the
        // new place must then not overlap the old bytes.
        if (fits(q, new_size) && (q == p || static_cast<unsigned long>(q - p) >= old_size)) {
            s_current = q + new_size;
            if (q != p && old_size > 0)
                std::memmove(q, p, old_size);
            return q;
        }
    }
    char* fresh = static_cast<char*>(allocate(new_size));
    if (old_size > 0 && p)
        std::memmove(fresh, p, old_size);
    return fresh;
}

}  // namespace velnor

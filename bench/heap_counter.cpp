/*
 * Replaces the global operator new and delete so that every C++ allocation goes through
 * counted_allocation. That function adds to two process-wide atomic totals and then calls malloc.
 * heap_now reads the totals, and cpu_now reads the calling thread's CPU clock. Deletes go straight
 * to free, so the totals count allocations and requested bytes but never subtract freed memory.
 */
#include "bench/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <time.h>

namespace {

// Relaxed counters: only totals are read, after the measured loop.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_bytes{0};

void* counted_allocation(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so the result is still a usable non-null
    // pointer.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

namespace termkit_bench {

heap_snapshot heap_now() {
    return heap_snapshot{g_allocations.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

double cpu_now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace termkit_bench

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
// The nothrow forms reuse the counting path and turn its bad_alloc into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
// Every form frees with free, matching the malloc in counted_allocation, and the sized forms
// ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

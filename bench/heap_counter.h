#ifndef TERMKIT_BENCH_HEAP_COUNTER_H
#define TERMKIT_BENCH_HEAP_COUNTER_H

// Counts the C++ heap allocations (operator new) of the whole program, so
// that a benchmark can report how many a measured operation makes. Memory
// taken by C code with malloc (ICU's own tables) is not seen.

#include <cstdint>

namespace termkit_bench {

struct heap_snapshot {
    std::uint64_t allocations;
    std::uint64_t bytes;
};

heap_snapshot heap_now();

// Seconds of processor time the calling thread has used: what a ratio
// between two measurements on a shared machine compares.
double cpu_now();

// Allocations and bytes since `before`.
inline heap_snapshot heap_since(const heap_snapshot& before) {
    heap_snapshot now = heap_now();
    return heap_snapshot{now.allocations - before.allocations, now.bytes - before.bytes};
}

}  // namespace termkit_bench

#endif

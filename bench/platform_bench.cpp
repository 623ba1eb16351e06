// The platform's cached getters and pools on their fast paths.

#include "bench/heap_counter.h"

#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_names.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/platform/memory_accessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using termkit_bench::heap_now;
using termkit_bench::heap_since;
using velnor_test::memory_accessor;

const char* const small_index =
    "special *TAGSEP* EOS\nalphabet abcdefghijklmnopqrstuvwxyz\ntag N V\n"
    "word walk -> N V\nword walks -> V\nword talk -> N V\n";

// A multithreaded platform over an in-memory accessor holding one index for
// a few languages, so that the cache and the pools have several entries.
struct platform_fixture {
    velnor::new_delete_memory_allocator memory;
    memory_accessor accessor;
    velnor::file_spec index_spec{"default", "fsm"};
    velnor::platform_implementation platform{memory, accessor, velnor::multithreading_option};

    platform_fixture() {
        const std::string image = lexicon_test::write_fsm_image(small_index).data();
        for (const char* language : {"english", "german", "french", "spanish"})
            accessor.put(memory_accessor::name_of(index_spec, language, nullptr), image);
    }
    ~platform_fixture() noexcept {
        try {
            platform.reset_all_cache();
        } catch (...) {
        }
    }
};

// A cache hit costs one lock and one lookup and reads no file: files read
// per hit stays 0, with the heap allocations the key costs per hit.
void BM_PlatformCacheHit(benchmark::State& state) {
    platform_fixture f;
    for (const char* language : {"english", "german", "french", "spanish"})
        f.platform.get_fsmindex(f.index_spec, language, nullptr);
    const int gets = f.accessor.gets();
    auto before = heap_now();
    for (auto _ : state)
        benchmark::DoNotOptimize(&f.platform.get_fsmindex(f.index_spec, "german", nullptr));
    auto heap = heap_since(before);
    const double n = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["files_read_per_hit"] = (f.accessor.gets() - gets) / n;
    state.counters["heap_allocs_per_hit"] = heap.allocations / n;
}
BENCHMARK(BM_PlatformCacheHit);

// A get that finds an available pooled object and its release: one lock and
// one lookup each, no resource read and no object built (files read and
// heap allocations per pair).
void BM_PoolGetRelease(benchmark::State& state) {
    platform_fixture f;
    for (const char* language : {"english", "german", "french", "spanish"}) {
        auto& lex = f.platform.get_fsm_lexicon(f.index_spec, language, nullptr);
        f.platform.release_fsm_lexicon(lex, f.index_spec, language, nullptr);
    }
    const int gets = f.accessor.gets();
    auto before = heap_now();
    for (auto _ : state) {
        auto& lex = f.platform.get_fsm_lexicon(f.index_spec, "french", nullptr);
        benchmark::DoNotOptimize(&lex);
        f.platform.release_fsm_lexicon(lex, f.index_spec, "french", nullptr);
    }
    auto heap = heap_since(before);
    const double n = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["files_read_per_pair"] = (f.accessor.gets() - gets) / n;
    state.counters["heap_allocs_per_pair"] = heap.allocations / n;
}
BENCHMARK(BM_PoolGetRelease);

}  // namespace

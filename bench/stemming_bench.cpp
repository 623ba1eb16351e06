// Tagged stemming over a megabyte of English (the composite, and its
// stemming step alone), and one-word stem requests with the heap
// allocations each makes.

#include "bench/english_segment.h"
#include "bench/english_text.h"
#include "bench/heap_counter.h"

#include "kit/analysis/stem_word.h"
#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/tokenization.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using termkit_bench::english;
using termkit_bench::english_segment;
using termkit_bench::heap_now;
using termkit_bench::heap_since;

std::unique_ptr<velnor::tagged_stemming> tagged_stems(english_segment& e) {
    return std::unique_ptr<velnor::tagged_stemming>(new velnor::tagged_stemming(
        e.resources.configuration(), e.segment(), false, false, false, true, false, '#', nullptr));
}

// Words per second are "items" (the segmentation's terms).
void BM_TaggedStemmingEnglish(benchmark::State& state) {
    english_segment& e = english();
    unsigned long words = tagged_stems(e)->token_number_limit();
    unsigned long stems = 0;
    for (auto _ : state)
        stems += tagged_stems(e)->stem_number_limit();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.characters));
    state.counters["words"] = static_cast<double>(words);
    state.counters["stems"] = stems / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TaggedStemmingEnglish)->Unit(benchmark::kMillisecond);

// The stemming step alone: the composite's time less that of the same four
// inner stages built by tokenization, measured back to back.
void BM_TaggedStemmingStepEnglish(benchmark::State& state) {
    english_segment& e = english();
    unsigned long words = tagged_stems(e)->token_number_limit();
    auto seconds = [](auto f) {
        auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        const double inner = seconds([&] {
            velnor::tokenization t(e.resources.configuration(), e.segment(), nullptr, false, false, false);
        });
        const double composite = seconds([&] { tagged_stems(e); });
        state.SetIterationTime(composite > inner ? composite - inner : 0.0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words));
}
BENCHMARK(BM_TaggedStemmingStepEnglish)->UseManualTime()->Unit(benchmark::kMillisecond);

// One request: a stem-word object over the resource's lexicon, all case
// variants of a common word (three lookups). The object and its list head
// are expected to be the only heap allocations.
void BM_StemWordRequests(benchmark::State& state) {
    english_segment& e = english();
    velnor::word_stemmer_resource resource(e.resources.platform(), e.resources.configuration(), "english", false,
                                           '+', nullptr);
    std::vector<std::vector<velnor::character>> words;
    for (const std::string& w : termkit_bench::english_words())
        words.emplace_back(w.begin(), w.end());
    auto request = [&](std::size_t i) {
        const std::vector<velnor::character>& w = words[i % words.size()];
        velnor::stem_word_interface* s =
            velnor::make_stem_word(velnor::text(w.data(), w.size()), velnor::allcase, resource);
        benchmark::DoNotOptimize(s->count());
        velnor::delete_stem_word(s);
    };
    for (std::size_t i = 0; i < words.size(); ++i)
        request(i);
    std::size_t i = 0;
    auto before = heap_now();
    for (auto _ : state)
        request(i++);
    auto heap = heap_since(before);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["heap_allocs_per_request"] = heap.allocations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StemWordRequests);

}  // namespace

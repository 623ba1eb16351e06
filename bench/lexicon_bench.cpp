// Acceptor lookups over a small finite-state image made by the test writer.

#include "bench/heap_counter.h"

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using termkit_bench::heap_now;
using termkit_bench::heap_since;

// About a hundred words sharing prefixes, each with one to three tags;
// `dense` adds dense arc tables to the states with many arcs.
std::string lexicon_description(bool dense) {
    static const char* const stems[] = {"walk", "talk", "stand", "sing", "run", "read", "write", "play",
                                        "work", "look", "call", "move", "live", "turn", "rest", "open"};
    static const char* const endings[] = {"", "s", "ed", "ing", "er", "ers"};
    std::string d = "special *TAGSEP* EOS\nalphabet abcdefghijklmnopqrstuvwxyz\ntag Noun Verb Adj Plural Past\n";
    if (dense)
        d += "dense 6\n";
    for (const char* stem : stems) {
        d += std::string("word ") + stem + " -> Noun Verb\n";
        d += std::string("word ") + stem + "s -> Plural Verb\n";
        d += std::string("word ") + stem + "ed -> Past Adj Verb\n";
        for (std::size_t e = 3; e < sizeof endings / sizeof *endings; ++e)
            d += std::string("word ") + stem + endings[e] + " -> Noun\n";
    }
    return d;
}

struct coded_word {
    unsigned char codes[64];
};

std::vector<coded_word> code_words(const velnor::fsmindex& index, const std::vector<std::string>& words) {
    std::vector<coded_word> out;
    for (const auto& w : words) {
        coded_word c;
        auto chars = lexicon_test::word_chars(w);
        if (index.string_to_codes(lexicon_test::as_text(chars), c.codes, sizeof c.codes, true, true) == 0)
            throw std::runtime_error("bench word cannot be coded: " + w);
        out.push_back(c);
    }
    return out;
}

// A lookup scans arc lists in place and allocates only the result texts in
// the caller's arena (here a caller-owned buffer): heap allocations per
// lookup stay 0, with results per lookup as a check that words were found.
void fsm_lookup_bench(benchmark::State& state, bool dense, const std::vector<std::string>& words) {
    auto index = lexicon_test::load_index(lexicon_test::write_fsm_image(lexicon_description(dense)));
    const auto coded = code_words(*index, words);
    const auto& start = index->start_state(12);
    std::vector<velnor::stack_record> stack(100);
    alignas(16) static char scratch[16384];
    std::size_t k = 0, results = 0;
    std::uint64_t lookup_allocations = 0;
    for (auto _ : state) {
        velnor::suballocator arena(scratch, sizeof scratch, 4096, 2.0f);
        // The sequence's own head node comes from the heap; only the lookup
        // itself is counted.
        velnor::sequence<velnor::text> found(arena);
        auto before = heap_now();
        index->fsm_lookup(coded[k++ % coded.size()].codes, start, stack.data(), stack.size(), arena, found.end());
        lookup_allocations += heap_since(before).allocations;
        for (auto i = found.begin(); i != found.end(); ++i) ++results;
    }
    const double n = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["results_per_lookup"] = results / n;
    state.counters["heap_allocs_per_lookup"] = lookup_allocations / n;
}

const std::vector<std::string> present_words = {"walk", "talkers", "standing", "sings", "runed", "reader",
                                                "writes", "played", "working", "looker", "calls", "opened"};
const std::vector<std::string> absent_words = {"walkz", "tal", "standinger", "xyz", "runnings", "readered"};

void BM_FsmLookupHit(benchmark::State& state) { fsm_lookup_bench(state, false, present_words); }
BENCHMARK(BM_FsmLookupHit);

void BM_FsmLookupHitDense(benchmark::State& state) { fsm_lookup_bench(state, true, present_words); }
BENCHMARK(BM_FsmLookupHitDense);

void BM_FsmLookupMiss(benchmark::State& state) { fsm_lookup_bench(state, false, absent_words); }
BENCHMARK(BM_FsmLookupMiss);

}  // namespace

// The PAT dictionary of the CJK analyser over a generated dictionary of
// 200,000 entries: load time, memory held per dictionary byte and prefix
// searches per second.

#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/pat_index.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/platform/resource_tree.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct pat_dictionary {
    velnor_test::resource_tree tree;
    std::string text_path;
    std::string index_path;
    std::unique_ptr<velnor::conjugation_table> conjugations;
    std::string sample;  // text made of dictionary keys and other ideographs
    std::size_t text_bytes = 0;

    pat_dictionary() {
        const std::vector<cjk_test::pat_entry> entries = cjk_test::generated_dictionary(200000, 40);
        const cjk_test::pat_files files = cjk_test::write_pat(entries);
        text_bytes = files.text.size();
        text_path = tree.write("thai-std.pat", files.text);
        index_path = tree.write("thai-std.index", files.index);
        const std::string cforms =
            tree.write("thai-std.cforms", cjk_test::conjugation_file({{"V", {{"STEMFORM", "", "", "", false, false}}}},
                                                                    "thai"));
        conjugations.reset(new velnor::conjugation_table(cforms.c_str(), "thai"));
        for (std::size_t i = 0; sample.size() < 30000; i += 7919)
            sample += entries[i % entries.size()].key;
    }
};

pat_dictionary& dictionary() {
    static pat_dictionary d;
    return d;
}

void BM_CjkPatLoad(benchmark::State& state) {
    pat_dictionary& d = dictionary();
    unsigned long held = 0;
    for (auto _ : state) {
        velnor::pat_index index(d.text_path.c_str(), d.index_path.c_str());
        held = index.bytes_held();
        benchmark::DoNotOptimize(index.handle().root);
    }
    state.counters["entries"] = 200000;
    state.counters["text_bytes"] = static_cast<double>(d.text_bytes);
    // Nodes, entry cells and key lengths beside the mapped text.
    state.counters["bytes_held_per_text_byte"] = static_cast<double>(held) / static_cast<double>(d.text_bytes);
}
BENCHMARK(BM_CjkPatLoad)->Unit(benchmark::kMillisecond);

// A common-prefix search and the morphs of what it finds, at every
// character of a text made of dictionary keys.
void BM_CjkPatPrefixSearch(benchmark::State& state) {
    pat_dictionary& d = dictionary();
    velnor::pat_index index(d.text_path.c_str(), d.index_path.c_str());
    velnor::pat_lexicon lexicon(index, *d.conjugations);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(d.sample.data());
    const std::size_t n = d.sample.size();
    alignas(16) static char scratch[65536];
    std::size_t at = 0;
    unsigned long found = 0;
    for (auto _ : state) {
        velnor::suballocator arena(scratch, sizeof scratch, 4096, 2.0f);
        velnor::vector<velnor::morph*> morphs(arena);
        found += lexicon.lookup(text + at, n - at, morphs, arena);
        at += 3;
        if (at >= n)
            at = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["words_per_search"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CjkPatPrefixSearch);

}  // namespace

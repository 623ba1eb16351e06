// Term grouping over sentences of 1000 tags with an acceptor grouper and
// with a transducer grouper that finds the same groups, and the tree built
// over many overlapping groups (tree beside linear mode, which builds no
// tree).

#include "bench/heap_counter.h"

#include "kit/analysis/term_grouping.h"
#include "tests/support/analysis/grouping_support.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/stage_resources.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using termkit_bench::heap_now;
using termkit_bench::heap_since;

// Sentences of the same words, tagged from the map, and a grouper.
struct grouping_input {
    velnor_test::stage_resources resources;
    std::unique_ptr<velnor_test::segmentation_double> terms;
    std::unique_ptr<velnor_test::document_analysis_double> analysis;
    std::unique_ptr<velnor_test::tagging_double> tags;
    unsigned long tag_count = 0;

    grouping_input(const std::string& sentence, unsigned sentences,
                   const std::map<std::string, std::vector<std::string>>& tags_by_word, const std::string& grouper) {
        const std::vector<velnor_test::term_row> one = velnor_test::rows_of(sentence);
        std::string text;
        std::vector<velnor_test::document_analysis_double::sentence_rows> ranges;
        for (unsigned i = 0; i < sentences; ++i) {
            text += (i ? " " : "") + sentence;
            ranges.push_back({i * one.size(), (i + 1) * one.size()});
        }
        terms.reset(new velnor_test::segmentation_double(resources.platform(), velnor_test::rows_of(text)));
        analysis.reset(new velnor_test::document_analysis_double(resources.platform(), *terms, ranges));
        tags.reset(new velnor_test::tagging_double(resources.platform(), *analysis, tags_by_word));
        tag_count = tags->tag_assignment_number_limit();
        resources.put_fsm("grouper", grouper);
    }
};

const std::map<std::string, std::vector<std::string>> dog_tags = {
    {"the", {"Dt"}}, {"big", {"Jj"}}, {"dog", {"Nn"}}, {"barked", {"Vb"}}};

std::string repeated(const std::string& piece, unsigned times, const char* separator) {
    std::string out;
    for (unsigned i = 0; i < times; ++i)
        out += (i ? separator : "") + piece;
    return out;
}

// 20 sentences of 1000 tags; per four tags the groups NP, AP, N and VP,
// the first three nested.
grouping_input& thousand_tags(bool transducer) {
    static const std::string sentence = repeated("the big dog barked", 250, " ");
    if (transducer) {
        static grouping_input in(sentence, 20, dog_tags,
                                 velnor_test::transducer_grouper({repeated(
                                     "<(NP><Dt><(AP><Jj><(N><Nn><)N><)AP><)NP><(VP><Vb><)VP>", 250, "")}));
        return in;
    }
    static grouping_input in(sentence, 20, dog_tags,
                             velnor_test::acceptor_grouper({"Dt Jj Nn => NP", "Jj Nn => AP", "Nn => N", "Vb => VP"}));
    return in;
}

// Groups per second are "items"; heap bytes per group are the stage's
// arena blocks (groups are 48-byte records) and its working storage.
void group_loop(benchmark::State& state, grouping_input& in, bool linear) {
    unsigned long groups = 0;
    {
        velnor::term_grouping warm(in.resources.configuration(), *in.analysis, *in.tags, nullptr, linear);
        groups = warm.group_number_limit();
    }
    auto before = heap_now();
    for (auto _ : state) {
        velnor::term_grouping grouping(in.resources.configuration(), *in.analysis, *in.tags, nullptr, linear);
        benchmark::DoNotOptimize(grouping.group_number_limit());
    }
    auto heap = heap_since(before);
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * groups));
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["tags"] = static_cast<double>(in.tag_count);
    state.counters["heap_bytes_per_group"] = heap.bytes / (runs * groups);
    state.counters["heap_allocs_per_sentence"] = heap.allocations / (runs * in.analysis->sentence_number_limit());
}

void BM_GroupingAcceptor1000Tags(benchmark::State& state) { group_loop(state, thousand_tags(false), false); }
BENCHMARK(BM_GroupingAcceptor1000Tags)->Unit(benchmark::kMillisecond);

void BM_GroupingTransducer1000Tags(benchmark::State& state) { group_loop(state, thousand_tags(true), false); }
BENCHMARK(BM_GroupingTransducer1000Tags)->Unit(benchmark::kMillisecond);

// Sentences of 200 nouns and group types T2 to T20 of that many nouns: each
// type tiles the sentence, the tilings overlap each other everywhere, and a
// short group lies inside several longer overlapping ones (one record in
// each).
grouping_input& overlapping() {
    std::vector<std::string> patterns;
    for (int k = 2; k <= 20; ++k)
        patterns.push_back(repeated("Nn", static_cast<unsigned>(k), " ") + " => T" + std::to_string(k));
    static grouping_input in(repeated("w", 200, " "), 10, {}, velnor_test::acceptor_grouper(patterns));
    return in;
}

void BM_GroupingOverlappingTree(benchmark::State& state) { group_loop(state, overlapping(), false); }
BENCHMARK(BM_GroupingOverlappingTree)->Unit(benchmark::kMillisecond);

void BM_GroupingOverlappingLinear(benchmark::State& state) { group_loop(state, overlapping(), true); }
BENCHMARK(BM_GroupingOverlappingLinear)->Unit(benchmark::kMillisecond);

}  // namespace

// Document analysis and case normalisation over a megabyte of English, and
// over one sentence at the ambiguity limit.

#include "bench/english_segment.h"
#include "bench/heap_counter.h"

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/word_segmentation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using termkit_bench::english;
using termkit_bench::english_segment;
using termkit_bench::heap_now;
using termkit_bench::heap_since;

// Sentences per second are "items"; the text is ASCII.
void BM_DocumentAnalysisAndCaseEnglish(benchmark::State& state) {
    // The word segmentation is built once, outside the timed loop, and every analysis below reads
    // its terms, so only document analysis and case normalisation are timed.
    english_segment& e = english();
    velnor::word_segmentation terms(e.resources.configuration(), e.segment(), nullptr, false, false);
    unsigned long sentences = 0, normalised = 0;
    {
        // One analysis is built and dropped before the heap mark, so costs paid on first use fall
        // outside the heap counts taken below.
        velnor::document_analysis warm(e.resources.configuration(), e.segment(), terms, nullptr);
    }
    auto before = heap_now();
    for (auto _ : state) {
        velnor::document_analysis analysis(e.resources.configuration(), e.segment(), terms, nullptr);
        velnor::case_normalization cases(e.resources.configuration(), analysis, nullptr);
        // Both sums cover every iteration, and the counters below divide them by the run count to
        // give per-run figures.
        sentences += analysis.sentence_number_limit();
        normalised += cases.term_number_limit();
    }
    auto heap = heap_since(before);
    const double runs = static_cast<double>(state.iterations());
    // e.characters counts each paragraph plus one byte for the break after it, so bytes per second
    // cover the whole segment text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.characters));
    state.SetItemsProcessed(static_cast<int64_t>(sentences));
    state.counters["sentences"] = sentences / runs;
    state.counters["normalised_terms"] = normalised / runs;
    state.counters["heap_allocs"] = heap.allocations / runs;
    // Heap bytes counted since the mark, spread over every character of every run.
    state.counters["arena_bytes_per_char"] = heap.bytes / (runs * e.characters);
}
BENCHMARK(BM_DocumentAnalysisAndCaseEnglish)->Unit(benchmark::kMillisecond);

// A sentence with 14 listed abbreviations that may end it: 15 pieces, as
// many as the default ambiguity limit allows, and all their merges.
void BM_SentenceAtTheAmbiguityLimit(benchmark::State& state) {
    english_segment& e = english();
    // The text reads "Ask Mr. Reed0 and Mr. Reed1 and ... Mr. Reed13 and go.", and each of its 14
    // "Mr." may end a sentence.
    std::string text = "Ask";
    for (int i = 0; i < 14; ++i)
        text += " Mr. Reed" + std::to_string(i) + " and";
    text += " go.";
    velnor_test::segment_builder b(e.resources.platform());
    b.text(text).language("english");
    // Segmentation is built once over this short text, so each iteration repeats only analysis and
    // normalisation.
    velnor::word_segmentation terms(e.resources.configuration(), b.get(), nullptr, false, false);
    unsigned long sentences = 0;
    for (auto _ : state) {
        velnor::document_analysis analysis(e.resources.configuration(), b.get(), terms, nullptr);
        velnor::case_normalization cases(e.resources.configuration(), analysis, nullptr);
        sentences = analysis.sentence_number_limit();
        benchmark::DoNotOptimize(cases.term_number_limit());
    }
    state.counters["sentences_made"] = static_cast<double>(sentences);
}
BENCHMARK(BM_SentenceAtTheAmbiguityLimit)->Unit(benchmark::kMicrosecond);

}  // namespace

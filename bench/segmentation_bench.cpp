// Word segmentation and n-gram segmentation over about a megabyte of
// English, beside ICU's word break iterator on the same text.

#include "bench/english_segment.h"
#include "bench/english_text.h"
#include "bench/heap_counter.h"

#include "kit/analysis/word_segmentation.h"

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using termkit_bench::english;
using termkit_bench::english_segment;
using termkit_bench::heap_now;
using termkit_bench::heap_since;

void segmentation_loop(benchmark::State& state, bool zelt) {
    english_segment& e = english();
    unsigned long terms = 0;
    // Resources are read and pooled by the first stage.
    velnor::word_segmentation(e.resources.configuration(), e.segment(), nullptr, false, zelt);
    auto before = heap_now();
    for (auto _ : state) {
        velnor::word_segmentation stage(e.resources.configuration(), e.segment(), nullptr, false, zelt);
        terms += stage.term_number_limit();
        benchmark::DoNotOptimize(stage.first_term());
    }
    auto heap = heap_since(before);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.characters));
    state.SetItemsProcessed(static_cast<int64_t>(terms));
    state.counters["terms"] = static_cast<double>(terms / state.iterations());
    state.counters["heap_allocs_per_1000_terms"] = 1000.0 * heap.allocations / terms;
    // The stage's arena blocks are nearly all of the heap bytes it takes.
    state.counters["arena_bytes_per_char"] = static_cast<double>(heap.bytes) / (state.iterations() * e.characters);
}

// Terms per second are "items"; the text is ASCII, so bytes are characters.
void BM_WordSegmentationEnglish(benchmark::State& state) { segmentation_loop(state, false); }
BENCHMARK(BM_WordSegmentationEnglish)->Unit(benchmark::kMillisecond);

// Trigrams of the runs between blanks and punctuation.
void BM_NgramSegmentationEnglish(benchmark::State& state) { segmentation_loop(state, true); }
BENCHMARK(BM_NgramSegmentationEnglish)->Unit(benchmark::kMillisecond);

// ICU's word break iterator over the same paragraphs, counting the words
// (boundaries whose rule status is not "none").
void BM_IcuWordBreakEnglish(benchmark::State& state) {
    std::vector<std::u16string> paragraphs;
    unsigned long characters = 0;
    for (const std::string& p : termkit_bench::english_paragraphs()) {
        paragraphs.emplace_back(p.begin(), p.end());
        characters += p.size() + 1;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* words = ubrk_open(UBRK_WORD, "en", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU word break iterator");
        return;
    }
    unsigned long found = 0;
    for (auto _ : state) {
        for (const std::u16string& p : paragraphs) {
            ubrk_setText(words, reinterpret_cast<const UChar*>(p.data()), static_cast<int32_t>(p.size()), &status);
            for (int32_t b = ubrk_first(words); (b = ubrk_next(words)) != UBRK_DONE;)
                if (ubrk_getRuleStatus(words) != UBRK_WORD_NONE)
                    ++found;
        }
    }
    ubrk_close(words);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * characters));
    state.SetItemsProcessed(static_cast<int64_t>(found));
}
BENCHMARK(BM_IcuWordBreakEnglish)->Unit(benchmark::kMillisecond);

}  // namespace

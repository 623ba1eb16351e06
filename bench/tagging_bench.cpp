// Part-of-speech tagging with and without the tagger model, the model's
// decoding alone, and tokenization, over a megabyte of English.

#include "bench/english_segment.h"
#include "bench/english_text.h"
#include "bench/heap_counter.h"

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/tokenization.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/platform/platform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using termkit_bench::english;
using termkit_bench::english_segment;
using termkit_bench::heap_now;
using termkit_bench::heap_since;

// The stages tagging reads, built once.
struct tagging_input {
    // Members are built in declaration order and each stage reads the one before it (terms, then
    // analysis, then normalization), so reordering them would hand a stage an unbuilt input.
    english_segment& e = english();
    velnor::word_segmentation terms{e.resources.configuration(), e.segment(), nullptr, false, false};
    velnor::document_analysis analysis{e.resources.configuration(), e.segment(), terms, nullptr};
    velnor::case_normalization normalization{e.resources.configuration(), analysis, nullptr};
    unsigned long words = 0;

    tagging_input() {
        // One assignment per term with the model: the words tagged.
        velnor::part_of_speech_tagging one(e.resources.configuration(), analysis, normalization, nullptr, true, false);
        // words comes from this one disambiguating run and serves as the item count for both
        // tagging loops, whichever mode they measure.
        words = one.tag_assignment_number_limit();
    }
};

tagging_input& input() {
    // Built on first use and then shared, so the input stages never fall inside a timed loop.
    static tagging_input i;
    return i;
}

// Words per second are "items". Heap allocations per sentence: arena blocks
// and the lexicon lookups' own; decoding adds none (see below).
void tagging_loop(benchmark::State& state, bool disambiguate) {
    tagging_input& in = input();
    unsigned long assignments = 0;
    {
        // A run before the heap snapshot keeps first-use work out of both the timing and the
        // allocation counts.
        velnor::part_of_speech_tagging warm(in.e.resources.configuration(), in.analysis, in.normalization, nullptr,
                                            disambiguate, true);
    }
    auto before = heap_now();
    for (auto _ : state) {
        velnor::part_of_speech_tagging tagging(in.e.resources.configuration(), in.analysis, in.normalization,
                                               nullptr, disambiguate, true);
        assignments += tagging.tag_assignment_number_limit();
    }
    auto heap = heap_since(before);
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.words));
    state.counters["words"] = static_cast<double>(in.words);
    state.counters["assignments"] = assignments / runs;
    // Allocations over all runs are divided by runs times sentences: 1000 runs over 5000 sentences
    // with 20000000 allocations give 4 per sentence.
    state.counters["heap_allocs_per_sentence"] = heap.allocations / (runs * in.analysis.sentence_number_limit());
}

void BM_TaggingEnglish(benchmark::State& state) { tagging_loop(state, false); }
BENCHMARK(BM_TaggingEnglish)->Unit(benchmark::kMillisecond);

void BM_TaggingDisambiguatedEnglish(benchmark::State& state) { tagging_loop(state, true); }
BENCHMARK(BM_TaggingDisambiguatedEnglish)->Unit(benchmark::kMillisecond);

// The model alone: sentences of 20 words whose tag sets are the words'
// classes (10 to 20 of the 50 tags); after the first sentence has grown
// the activation, decoding allocates nothing.
void BM_TaggerDecoding(benchmark::State& state) {
    english_segment& e = english();
    velnor::platform_implementation& p = e.resources.implementation();
    const velnor::resource_spec_interface& model = e.resources.configuration().hmm();
    // The activation belongs to the platform and goes back through release_hmm_activation, with
    // the same model and language, once counting is done.
    velnor::hmm_activation& activation = p.get_hmm_activation(model, "english", nullptr);
    velnor::suballocator arena(1024, 2.0f);
    // names owns the characters that every text in sets points to, so it must outlive the
    // decoding; when names grows, moving its inner vectors keeps their buffers in place.
    std::vector<std::vector<std::vector<velnor::character>>> names;
    std::vector<velnor::vector<velnor::text>*> sets;
    for (unsigned long w = 0; w < 20; ++w) {
        names.emplace_back();
        // The tag-set vectors and their storage both come from arena.
        sets.push_back(new (arena.allocate(sizeof(velnor::vector<velnor::text>))) velnor::vector<velnor::text>(arena));
        // Word w takes the tags of word (w * 13) modulo the word count; with 100 words, w = 9
        // gives word 17.
        for (const std::string& tag : termkit_bench::word_tags((w * 13) % termkit_bench::english_words().size()))
            names.back().emplace_back(tag.begin(), tag.end());
        for (const auto& n : names.back())
            sets.back()->push_back(velnor::text(n.data(), n.size()));
    }
    // One sentence clears the activation, loads the 20 tag sets in order, decodes, and reads the
    // last word's assignment so the decoding is kept.
    auto sentence = [&] {
        activation.reset();
        for (velnor::vector<velnor::text>* set : sets)
            activation.load(*set);
        activation.disambiguate();
        benchmark::DoNotOptimize(activation.tag_assignment(19));
    };
    // This untimed sentence grows the activation before the heap snapshot.
    sentence();
    auto before = heap_now();
    for (auto _ : state)
        sentence();
    auto heap = heap_since(before);
    p.release_hmm_activation(activation, model, "english", nullptr);
    // Each sentence has 20 words.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 20));
    state.counters["heap_allocs_per_sentence"] = heap.allocations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TaggerDecoding)->Unit(benchmark::kMicrosecond);

// The four basic stages in one, without the model.
void BM_TokenizationEnglish(benchmark::State& state) {
    english_segment& e = english();
    {
        // An untimed run keeps first-use work out of the loop.
        velnor::tokenization warm(e.resources.configuration(), e.segment(), nullptr, false, false, false);
    }
    unsigned long terms = 0;
    for (auto _ : state) {
        velnor::tokenization t(e.resources.configuration(), e.segment(), nullptr, false, false, false);
        terms += t.term_number_limit();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.characters));
    // Terms are averaged per run.
    state.counters["normalised_terms"] = terms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TokenizationEnglish)->Unit(benchmark::kMillisecond);

}  // namespace

// The CJK analysis stages over about a megabyte of generated text: word
// segmentation and tokenization (sentences and bytes per second), and the
// single stemmer, which analyses every sentence again, term by term. The
// dictionary has 200,000 generated words; the text is made of them, with
// now and then a character that no word holds, in sentences of about 20
// characters ended by U+3002 and paragraphs (text units) of about 600.
//
// Japanese makes one term per phrase unit; the generated "bunsetu"
// transducer knows no tag sequence, so each sentence is one unit and one
// term. Chinese makes one term per morpheme. Compare with
// BM_WordSegmentationEnglish (segmentation_bench.cpp) on English text of the
// same byte count.

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/tokenization.h"
#include "kit/analysis/word_segmentation.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/cjk/cjk_installation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct cjk_text {
    std::unique_ptr<cjk_test::cjk_installation> install;
    std::unique_ptr<velnor_test::segment_builder> builder;
    std::size_t bytes = 0;
    std::size_t sentences = 0;

    explicit cjk_text(const char* language, std::size_t wanted = 1 << 20) {
        cjk_test::cjk_resources r = cjk_test::small_resources(language);
        const std::vector<cjk_test::pat_entry> entries = cjk_test::generated_dictionary(200000, r.tag_count(), 7);
        r.dictionary = entries;
        install.reset(new cjk_test::cjk_installation(r));
        builder.reset(new velnor_test::segment_builder(install->platform()));
        const std::string stop = cjk_test::utf8_of(0x3002);
        const std::string unknown = cjk_test::utf8_of(0x9FA0);
        std::string paragraph;
        for (std::size_t k = 0; bytes < wanted; ++k) {
            const std::string& key = entries[(k * 7919) % entries.size()].key;
            paragraph += key;
            if (k % 5 == 4)
                paragraph += unknown;
            if (k % 8 == 7) {
                paragraph += stop;
                ++sentences;
                if (paragraph.size() >= 1800) {
                    builder->text(paragraph);
                    bytes += paragraph.size();
                    paragraph.clear();
                }
            }
        }
        builder->language(language);
        builder->get();
    }
    velnor::segment& segment() { return builder->get(); }
    const velnor::resource_configuration_interface& configuration() { return install->configuration(); }
};

cjk_text& text_of(int language) {
    static cjk_text japanese("japanese");
    static cjk_text chinese("simplified-chinese");
    return language == 0 ? japanese : chinese;
}

const char* name_of(int language) { return language == 0 ? "japanese" : "simplified-chinese"; }

void report(benchmark::State& state, const cjk_text& t, unsigned long terms) {
    state.SetLabel(name_of(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
    state.counters["sentences_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * t.sentences), benchmark::Counter::kIsRate);
    state.counters["sentences"] = static_cast<double>(t.sentences);
    state.counters["terms"] = static_cast<double>(terms);
}

void BM_CjkWordSegmentation(benchmark::State& state) {
    cjk_text& t = text_of(static_cast<int>(state.range(0)));
    unsigned long terms = 0;
    for (auto _ : state) {
        velnor::word_segmentation stage(t.configuration(), t.segment(), nullptr, false, false);
        terms = stage.term_number_limit() - 1;
        benchmark::DoNotOptimize(stage.first_term());
    }
    report(state, t, terms);
}
BENCHMARK(BM_CjkWordSegmentation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Segmentation with tags, document analysis, case normalisation and the
// tags per sentence.
void BM_CjkTokenization(benchmark::State& state) {
    cjk_text& t = text_of(static_cast<int>(state.range(0)));
    unsigned long terms = 0;
    for (auto _ : state) {
        velnor::tokenization stage(t.configuration(), t.segment(), nullptr, false, false, false);
        terms = stage.token_number_limit() - 1;
        benchmark::DoNotOptimize(stage.tag_assignment_number_limit());
    }
    report(state, t, terms);
}
BENCHMARK(BM_CjkTokenization)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The single stemmer over a tokenization's sentences.
void BM_CjkStemmer(benchmark::State& state) {
    cjk_text& t = text_of(static_cast<int>(state.range(0)));
    velnor::tokenization upstream(t.configuration(), t.segment(), nullptr, false, false, false);
    const velnor::document_analysis_interface& analysis = upstream;
    const velnor::normalization_interface& normalization = upstream;
    unsigned long stems = 0;
    for (auto _ : state) {
        std::unique_ptr<velnor::word_stemming_interface> stage(
            velnor::make_cha_stemmer(t.configuration(), analysis, normalization, nullptr));
        stems = stage->term_number_limit();
    }
    report(state, t, stems);
}
BENCHMARK(BM_CjkStemmer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

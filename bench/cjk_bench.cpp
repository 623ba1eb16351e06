// The CJK analyser over generated dictionaries of 200,000 entries: the PAT
// dictionary's load time, memory held per dictionary byte and prefix
// searches per second; the lattice's bytes per second on long Thai runs and
// its sentences per second.

#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/pat_index.h"
#include "kit/cjk/tag_table.h"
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

// A language's tables and a PAT dictionary of 200,000 generated words,
// with a tokenizer over them: a flat one-state matrix, one generic
// connection row per tag.
struct analyser {
    velnor_test::resource_tree tree;
    std::vector<cjk_test::pat_entry> entries;
    std::unique_ptr<velnor::tag_table> tags;
    std::unique_ptr<velnor::matrix_table> matrix;
    std::unique_ptr<velnor::conjugation_table> conjugations;
    std::unique_ptr<velnor::pat_index> index;
    std::unique_ptr<velnor::simple_pat_spec_lookup> words;
    std::unique_ptr<velnor::cha_morph_tokenizer> tokenizer;

    analyser(const char* language, std::uint32_t first, unsigned stock) {
        const std::vector<cjk_test::pos_class> grammar = {
            {"Nn", {{"Nn+G", {}}, {"Nn-Ascii", {}}, {"Nn+Unk", {}}, {"Nn+Kata", {}}}},
            {"Punct", {{"Punct+Space", {}}}},
            {"Verb", {{"Verb+Act", {}}}}};
        const int tag_count = 9;
        std::vector<cjk_test::connection_entry> rows;
        for (int t = 0; t < tag_count; ++t)
            rows.push_back(cjk_test::full_entry(0, 0, t));
        entries = cjk_test::generated_dictionary(200000, tag_count, 7, first, stock);
        const cjk_test::pat_files pat = cjk_test::write_pat(entries);
        const std::string l = language;
        const std::string g = tree.write(l + "-b.grammar", cjk_test::grammar_file(grammar));
        const std::string m = tree.write(l + "-b.matrix", cjk_test::flat_matrix_file(1, 1, {0, 1}));
        const std::string t = tree.write(l + "-b.matrix-table", cjk_test::connection_file(rows));
        const std::string c = tree.write(
            l + "-b.cforms", cjk_test::conjugation_file({{"V", {{"STEMFORM", "", "", "", false, false}}}}, language));
        const std::string p = tree.write(l + "-b.pat", pat.text);
        const std::string i = tree.write(l + "-b.index", pat.index);
        tags.reset(new velnor::tag_table(g.c_str(), language));
        matrix.reset(new velnor::matrix_table(m.c_str(), t.c_str()));
        conjugations.reset(new velnor::conjugation_table(c.c_str(), language));
        index.reset(new velnor::pat_index(p.c_str(), i.c_str()));
        words.reset(new velnor::simple_pat_spec_lookup(*index, *conjugations));
        tokenizer.reset(new velnor::cha_morph_tokenizer(*words, *tags, *matrix, language, nullptr));
    }

    // Dictionary words with now and then a character that no word holds,
    // from a stock of `variety` bytes repeated: the same words at every
    // length, so that the cache sees the same dictionary paths.
    std::string text(std::size_t bytes, std::uint32_t unknown, std::size_t variety = 10 << 10) const {
        std::string stock;
        for (std::size_t k = 0; stock.size() < variety; ++k) {
            stock += entries[(k * 7919) % entries.size()].key;
            if (k % 5 == 4)
                stock += cjk_test::utf8_of(unknown);
        }
        std::string out;
        while (out.size() < bytes)
            out += stock;
        // Whole characters only: cut after the last complete one.
        std::size_t end = bytes < out.size() ? bytes : out.size();
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
        return out;
    }
};

analyser& thai() {
    static analyser a("thai", 0x0E01, 47);
    return a;
}

analyser& chinese() {
    static analyser a("simplified-chinese", 0x4E00, 3000);
    return a;
}

// One run over a Thai text without sentence ends: the time per byte stays
// flat from 1 KB to 100 KB. Every length draws on the same words (a stock
// of 10 KB): the 1 KB rows take the stock's runs of 1 KB in turn, so that
// the dictionary paths in the cache are the same at every length and only
// the run's length differs.
void BM_CjkLatticeThaiRun(benchmark::State& state) {
    analyser& a = thai();
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    const std::string stock = a.text(10 << 10, 0x0E4F);
    std::vector<std::string> runs;
    if (length >= stock.size()) {
        runs.push_back(a.text(length, 0x0E4F));
    } else {
        // Whole characters only: each run ends before a lead byte.
        for (std::size_t at = 0; at + length <= stock.size();) {
            std::size_t end = at + length;
            while (end > at && (static_cast<unsigned char>(stock[end]) & 0xC0) == 0x80)
                --end;
            runs.push_back(stock.substr(at, end - at));
            at = end;
        }
    }
    std::size_t words = 0, bytes = 0, k = 0;
    for (auto _ : state) {
        const std::string& text = runs[k++ % runs.size()];
        a.tokenizer->tokenize(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false);
        words = a.tokenizer->chosen_morphs().size();
        bytes += text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["words"] = static_cast<double>(words);
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CjkLatticeThaiRun)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

// Sentences of about 20 ideographs, one lattice each.
void BM_CjkLatticeSentences(benchmark::State& state) {
    analyser& a = chinese();
    const std::string text = a.text(64 << 10, 0x9FA0);
    std::vector<unsigned long> starts;
    for (std::size_t at = 0; at + 60 <= text.size(); at += 60)
        starts.push_back(at);
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t k = 0;
    for (auto _ : state) {
        const unsigned long start = starts[k++ % starts.size()];
        const unsigned long end = start + 60;
        a.tokenizer->tokenize(t, start, end, &end, 1);
        benchmark::DoNotOptimize(a.tokenizer->hmm().best());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 60));
}
BENCHMARK(BM_CjkLatticeSentences);

}  // namespace

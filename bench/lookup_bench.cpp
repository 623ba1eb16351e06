// Word lookups in a 102,000-word acceptor and a word-to-stem transducer,
// both written by the test writer with and without dense arc tables, beside
// a std::unordered_map probe of the same words: the time per lookup and its
// ratio to the probe (words found, and non-words).

#include "bench/heap_counter.h"

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using termkit_bench::cpu_now;
using termkit_bench::heap_now;
using termkit_bench::heap_since;

const char* const tag_names[] = {"Noun", "Verb", "Adj", "Adv", "Plural", "Past", "Prep", "Det"};
const std::size_t word_count = 102000;

// English-like words from syllables, each with one to three tags, and for
// the transducer a stem (the word less a common ending).
struct word_list {
    std::vector<std::string> words;
    std::map<std::string, std::vector<std::string>> tags;
    std::map<std::string, std::string> stems;
    std::vector<std::string> non_words;
};

const word_list& words() {
    static const word_list list = [] {
        static const char* const onsets[] = {"b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s",
                                             "t", "v", "w", "st", "tr", "pl", "gr", "ch", "sh", "th", "br", ""};
        static const char* const nuclei[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "ee", "oo"};
        static const char* const codas[] = {"", "n", "r", "t", "s", "l", "nd", "st", "ck", "m", "ng"};
        static const char* const endings[] = {"", "s", "ed", "ing", "er", "ly", "ness", "ion"};
        word_list out;
        std::set<std::string> seen;
        std::uint32_t state = 2024;
        auto next = [&](std::uint32_t n) {
            state = state * 1103515245u + 12345u;
            return (state >> 8) % n;
        };
        while (out.words.size() < word_count) {
            std::string stem;
            for (std::uint32_t s = 0, n = 1 + next(3); s < n; ++s)
                stem += std::string(onsets[next(24)]) + nuclei[next(10)] + codas[next(11)];
            const std::string w = stem + endings[next(8)];
            if (w.size() < 2 || !seen.insert(w).second)
                continue;
            out.words.push_back(w);
            std::vector<std::string>& t = out.tags[w];
            for (std::uint32_t k = 0, n = 1 + next(3); k < n; ++k) {
                const std::string tag = tag_names[next(8)];
                if (std::find(t.begin(), t.end(), tag) == t.end())
                    t.push_back(tag);
            }
            out.stems[w] = stem;
        }
        // Non-words: a letter changed, added or dropped.
        for (std::size_t i = 0; out.non_words.size() < 20000; i += 5) {
            std::string w = out.words[i % out.words.size()];
            switch (i % 3) {
            case 0: w[w.size() / 2] = static_cast<char>('a' + (w[w.size() / 2] - 'a' + 7) % 26); break;
            case 1: w += "q"; break;
            default: w.erase(w.size() / 2, 1); break;
            }
            if (!seen.count(w))
                out.non_words.push_back(w);
        }
        return out;
    }();
    return list;
}

std::string acceptor_description(const char* layout) {
    std::string d = "special *TAGSEP* EOS\nalphabet abcdefghijklmnopqrstuvwxyz\ntag";
    for (const char* t : tag_names)
        d += std::string(" ") + t;
    d += "\n";
    d += layout;
    for (const std::string& w : words().words) {
        d += "word " + w + " ->";
        for (const std::string& t : words().tags.at(w))
            d += " " + t;
        d += "\n";
    }
    return d;
}

std::string transducer_description(const char* layout) {
    std::string d =
        "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\nspecial EOS *TAGSEP*\n"
        "alphabet abcdefghijklmnopqrstuvwxyz\ntag Noun\n";
    d += layout;
    for (const std::string& w : words().words) {
        const std::string& stem = words().stems.at(w);
        d += "path";
        for (std::size_t i = 0; i < w.size(); ++i)
            d += std::string(" ") + w[i] + ":" + (i < stem.size() ? std::string(1, stem[i]) : "0");
        d += " EOS:0\n";
    }
    return d;
}

struct loaded {
    std::unique_ptr<velnor::fsmindex> index;
    std::size_t image_bytes;
};

const loaded& image(bool transducer, bool dense) {
    static std::map<int, loaded> cache;
    const int key = (transducer ? 2 : 0) + (dense ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Dense tables for the states with four arcs or more, as compilers
        // make them for the busy states near the start.
        const char* layout = dense ? "layout wide\ndense 4\n" : "layout wide\n";
        const lexicon_test::fsm_image img = lexicon_test::write_fsm_image(
            transducer ? transducer_description(layout) : acceptor_description(layout));
        it = cache.emplace(key, loaded{lexicon_test::load_index(img), img.bytes.size()}).first;
    }
    return it->second;
}

// The words' characters one after the other, as a segment holds them, and
// where each word starts.
struct character_words {
    std::vector<velnor::character> chars;
    std::vector<std::size_t> starts;  // one more than the words
};

character_words as_characters(const std::vector<std::string>& list) {
    character_words out;
    for (const std::string& w : list) {
        out.starts.push_back(out.chars.size());
        out.chars.insert(out.chars.end(), w.begin(), w.end());
    }
    out.starts.push_back(out.chars.size());
    return out;
}

// The floor: the same words looked up in a std::unordered_map of the list,
// the results read. Processor seconds per probe over one round of the keys.
double probe_seconds(const std::vector<std::string>& keys, bool transducer) {
    static std::unordered_map<std::string, std::vector<std::string>> tags_by_word;
    static std::unordered_map<std::string, std::string> stems_by_word;
    if (tags_by_word.empty()) {
        for (const auto& t : words().tags)
            tags_by_word.emplace(t.first, t.second);
        for (const auto& s : words().stems)
            stems_by_word.emplace(s.first, s.second);
    }
    std::size_t found = 0;
    const auto start = cpu_now();
    for (const std::string& k : keys) {
        if (transducer) {
            auto it = stems_by_word.find(k);
            found += it != stems_by_word.end() ? it->second.size() : 0;
        } else {
            auto it = tags_by_word.find(k);
            found += it != tags_by_word.end() ? it->second.size() : 0;
        }
    }
    const double d = cpu_now() - start;
    benchmark::DoNotOptimize(found);
    return d / keys.size();
}

// fsm_lexicon::lookup of every word of the list in turn (the path the
// analysis stages take: coding, the walk, results in the caller's arena),
// beside the map probe. Counters: ns per lookup, the ratio to the probe,
// results per lookup, heap allocations per lookup.
void lookup_bench(benchmark::State& state, bool transducer, bool dense, bool present) {
    const loaded& l = image(transducer, dense);
    const std::vector<std::string>& keys = present ? words().words : words().non_words;
    static std::map<bool, character_words> chars;
    if (!chars.count(present))
        chars[present] = as_characters(keys);
    const auto& list = chars[present];
    double floor = 1e9;

    velnor::new_delete_memory_allocator memory;
    velnor::fsm_lexicon lexicon(memory, *l.index, 1024, 1024, 100);
    alignas(16) static char scratch[1 << 16];
    std::size_t results = 0, lookups = 0;
    double best = 1e9;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // The probe runs beside each round, so that both see the same
        // machine; the least of each is kept.
        floor = std::min(floor, probe_seconds(keys, transducer));
        const auto start = cpu_now();
        const auto before = heap_now();
        const std::size_t n = list.starts.size() - 1;
        for (std::size_t k = 0; k < n; ++k) {
            velnor::suballocator arena(scratch, sizeof scratch, 4096, 2.0f);
            velnor::sequence<velnor::text> found(arena);
            const velnor::text word(list.chars.data() + list.starts[k], list.starts[k + 1] - list.starts[k]);
            lexicon.lookup(word, 12, false, false, found.end(), arena);
            results += found.size();
        }
        allocations += heap_since(before).allocations;
        lookups += n;
        const double d = cpu_now() - start;
        best = std::min(best, d / n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(lookups));
    state.counters["ns_per_lookup"] = best * 1e9;
    state.counters["map_probe_ns"] = floor * 1e9;
    state.counters["ratio_to_map"] = best / floor;
    state.counters["results_per_lookup"] = static_cast<double>(results) / lookups;
    state.counters["heap_allocs_per_lookup"] = static_cast<double>(allocations) / lookups;
    state.counters["image_bytes"] = static_cast<double>(l.image_bytes);
}

void BM_FloorLookup(benchmark::State& state, bool transducer, bool dense, bool present) {
    lookup_bench(state, transducer, dense, present);
}
BENCHMARK_CAPTURE(BM_FloorLookup, acceptor_dense_words, false, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, acceptor_dense_non_words, false, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, acceptor_plain_words, false, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, acceptor_plain_non_words, false, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, transducer_dense_words, true, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, transducer_dense_non_words, true, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, transducer_plain_words, true, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorLookup, transducer_plain_non_words, true, false, false)->Unit(benchmark::kMillisecond);

}  // namespace

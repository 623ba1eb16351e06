// The foundation's hot paths: arena allocation, arena hash maps, the trie's
// prefix search and the conversion of input bytes into characters.

#include "bench/heap_counter.h"

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/trie.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using termkit_bench::heap_now;
using termkit_bench::heap_since;

// Deterministic pseudo-words from a small syllable set, so runs compare.
std::vector<std::string> make_words(std::size_t count) {
    static const char* const syllables[] = {"ka", "ter", "mo", "lin", "es", "ra", "vu", "sen",
                                            "do", "pri", "al", "nu", "ge", "tho", "ir", "bel"};
    std::vector<std::string> words;
    words.reserve(count);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        std::string w;
        unsigned parts = 1 + (state >> 16) % 4;
        for (unsigned p = 0; p < parts; ++p) {
            state = state * 1103515245u + 12345u;
            w += syllables[(state >> 16) % 16];
        }
        w += std::to_string(i % 97);
        words.push_back(w);
    }
    return words;
}

const unsigned long arena_batch = 4096;

// Allocation is a pointer increment in the common case: a batch of
// same-sized allocations inside a warm caller-owned block, so that neither
// block growth nor fresh pages are timed.
void BM_ArenaAllocate(benchmark::State& state) {
    const unsigned long size = static_cast<unsigned long>(state.range(0));
    static std::vector<char> block(arena_batch * 64 + 64);
    std::fill(block.begin(), block.end(), 0);
    auto before = heap_now();
    for (auto _ : state) {
        velnor::suballocator arena(block.data(), block.size(), 4096, 2.0f);
        for (unsigned long i = 0; i < arena_batch; ++i)
            benchmark::DoNotOptimize(arena.allocate(size));
    }
    auto heap = heap_since(before);
    const double allocations = static_cast<double>(state.iterations()) * arena_batch;
    state.SetItemsProcessed(static_cast<int64_t>(allocations));
    state.counters["heap_allocs_per_alloc"] = heap.allocations / allocations;
}
BENCHMARK(BM_ArenaAllocate)->Arg(1)->Arg(8)->Arg(24)->Arg(64);

// The same batch from a fresh (4096, 2.0) arena, blocks growing by the
// factor: the arena's bytes per allocation show what doubling costs in
// memory (at most about twice the bytes asked for, plus alignment), and
// the heap blocks per allocation that growth stays rare.
void BM_ArenaAllocateGrowing(benchmark::State& state) {
    const unsigned long size = static_cast<unsigned long>(state.range(0));
    unsigned long arena_bytes = 0;
    auto before = heap_now();
    for (auto _ : state) {
        velnor::suballocator arena(4096, 2.0f);
        for (unsigned long i = 0; i < arena_batch; ++i)
            benchmark::DoNotOptimize(arena.allocate(size));
        arena_bytes = arena.get_bytes_allocated();
    }
    auto heap = heap_since(before);
    const double allocations = static_cast<double>(state.iterations()) * arena_batch;
    state.SetItemsProcessed(static_cast<int64_t>(allocations));
    state.counters["arena_bytes_per_alloc"] = static_cast<double>(arena_bytes) / arena_batch;
    state.counters["heap_allocs_per_alloc"] = heap.allocations / allocations;
}
BENCHMARK(BM_ArenaAllocateGrowing)->Arg(8)->Arg(64);

struct string_equal {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};
typedef velnor::hash_map<const char*, unsigned long, velnor::hash<const char*>, string_equal> word_map;

// Insertion with growth through the prime list: the load factor stays at
// most 1 (buckets_per_element >= 1) and nodes live in the arena (arena
// bytes per element; no heap allocation beyond the arena's blocks).
void BM_ArenaHashMapInsert(benchmark::State& state) {
    const auto words = make_words(static_cast<std::size_t>(state.range(0)));
    double buckets_per_element = 0, arena_bytes_per_element = 0;
    auto before = heap_now();
    for (auto _ : state) {
        velnor::suballocator arena(16384, 2.0f);
        word_map map(arena);
        for (std::size_t i = 0; i < words.size(); ++i)
            map.insert(word_map::value_type(words[i].c_str(), i));
        buckets_per_element = static_cast<double>(map.bucket_count()) / map.size();
        arena_bytes_per_element = static_cast<double>(arena.get_bytes_allocated()) / map.size();
        benchmark::DoNotOptimize(map.size());
    }
    auto heap = heap_since(before);
    const double inserts = static_cast<double>(state.iterations()) * words.size();
    state.SetItemsProcessed(static_cast<int64_t>(inserts));
    state.counters["buckets_per_element"] = buckets_per_element;
    state.counters["arena_bytes_per_element"] = arena_bytes_per_element;
    state.counters["heap_allocs_per_insert"] = heap.allocations / inserts;
}
BENCHMARK(BM_ArenaHashMapInsert)->Arg(1000)->Arg(100000);

// A find walks one chain of a table kept at load factor <= 1; present and
// absent keys alternate. A find allocates nothing.
void BM_ArenaHashMapFind(benchmark::State& state) {
    const auto words = make_words(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> absent;
    for (const auto& w : words) absent.push_back(w + "#");
    velnor::suballocator arena(16384, 2.0f);
    word_map map(arena);
    for (std::size_t i = 0; i < words.size(); ++i)
        map.insert(word_map::value_type(words[i].c_str(), i));
    std::size_t i = 0, found = 0;
    auto before = heap_now();
    for (auto _ : state) {
        const std::string& key = (i & 1) ? absent[i % absent.size()] : words[i % words.size()];
        found += map.find(key.c_str()) != map.end();
        ++i;
    }
    auto heap = heap_since(before);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
    state.counters["heap_allocs_per_find"] = heap.allocations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArenaHashMapFind)->Arg(1000)->Arg(100000);

// `number` finds every dictionary word starting at a position in one walk,
// here at each word start of a text made of dictionary words. The trie
// costs one node per distinct (prefix, symbol) pair: heap bytes per node.
void BM_TrieNumber(benchmark::State& state) {
    const auto words = make_words(static_cast<std::size_t>(state.range(0)));
    std::set<std::string> prefixes;
    for (const auto& w : words)
        for (std::size_t n = 1; n <= w.size(); ++n) prefixes.insert(w.substr(0, n));

    auto before_build = heap_now();
    auto trie = std::make_unique<velnor::Trie<unsigned char>>();
    for (const auto& w : words)
        trie->put(reinterpret_cast<const unsigned char*>(w.data()), w.size());
    auto built = heap_since(before_build);

    std::string text;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < words.size(); i += 7) {
        starts.push_back(text.size());
        text += words[(i * 31) % words.size()];
        text += ' ';
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    velnor::resizable_array<unsigned long> out;
    out.push_back(0);  // keeps the reused result array's capacity out of the loop
    std::size_t k = 0, matches = 0;
    auto before = heap_now();
    for (auto _ : state) {
        out.erase(out.begin(), out.end());
        const std::size_t s = starts[k++ % starts.size()];
        trie->number(bytes + s, text.size() - s, out);
        matches += out.size() / 2;
    }
    auto heap = heap_since(before);
    state.SetItemsProcessed(state.iterations());
    state.counters["matches_per_search"] = static_cast<double>(matches) / state.iterations();
    state.counters["heap_bytes_per_node"] = static_cast<double>(built.bytes) / (prefixes.size() + 1);
    state.counters["heap_allocs_per_search"] = heap.allocations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrieNumber)->Arg(20000);

// Western European prose with accents in both encodings, about 1 MB.
std::string european_utf8(std::size_t target) {
    static const char sentence[] =
        "Le caf\xC3\xA9 de la soci\xC3\xA9t\xC3\xA9 na\xC3\xAFve \xC3\xA0 Z\xC3\xBCrich, "
        "f\xC3\xBCr gro\xC3\x9F" "e Stra\xC3\x9F" "en \xE2\x80\x94 se\xC3\xB1or, \xE2\x82\xAC" "12 "
        "and plain ASCII words that make up most of a typical page of text.\n";
    std::string out;
    while (out.size() < target) out += sentence;
    return out;
}

std::string european_cp1252(std::size_t target) {
    static const unsigned char sentence[] = {
        'L', 'e', ' ', 'c', 'a', 'f', 0xE9, ' ', 'd', 'e', ' ', 'l', 'a', ' ', 's', 'o', 'c', 'i', 0xE9, 't',
        0xE9, ' ', 'n', 'a', 0xEF, 'v', 'e', ' ', 0xE0, ' ', 'Z', 0xFC, 'r', 'i', 'c', 'h', ',', ' ', 'f', 0xFC,
        'r', ' ', 'g', 'r', 'o', 0xDF, 'e', ' ', 'S', 't', 'r', 'a', 0xDF, 'e', 'n', ' ', 0x97, ' ', 's', 'e',
        0xF1, 'o', 'r', ',', ' ', 0x80, '1', '2', ' '};
    static const char tail[] = "and plain ASCII words that make up most of a typical page of text.\n";
    std::string one(reinterpret_cast<const char*>(sentence), sizeof sentence);
    one += tail;
    std::string out;
    while (out.size() < target) out += one;
    return out;
}

// Bytes to normalised characters through the input buffer, the way the
// generators read a document: each block is converted once, consumed by
// index, and its offsets handed over. Throughput per MB of input, with the
// heap allocations per 4 KB block and the heap bytes per character (offsets
// are kept as compact 32-bit values: about 4).
void BM_Convert(benchmark::State& state, const char* encoding, const char* language) {
    static const std::string cp1252 = european_cp1252(1 << 20);
    static const std::string utf8 = european_utf8(1 << 20);
    const std::string& input = std::strcmp(encoding, "cp_1252") == 0 ? cp1252 : utf8;
    const unsigned long block = 4096;
    velnor::suballocator arena(65536, 2.0f);
    velnor::vector<unsigned long> offsets(arena);
    unsigned long characters = 0, blocks = 0;
    auto before = heap_now();
    for (auto _ : state) {
        velnor::byte_array_byte_stream stream(input.data(), input.size());
        velnor::bstream_unicode_buffer buffer(stream, block, nullptr, 0, encoding);
        if (language)
            buffer.set_language(language);
        while (buffer.refill_more()) {
            ++blocks;
            characters += buffer.character_count;
            benchmark::DoNotOptimize(buffer.characters()[buffer.character_count - 1]);
            buffer.position = buffer.character_count;
            buffer.get_offsets(offsets, buffer.character_count);
        }
    }
    auto heap = heap_since(before);
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(iterations * input.size()));
    state.counters["chars_per_byte"] = characters / (iterations * input.size());
    state.counters["heap_allocs_per_block"] = blocks ? heap.allocations / static_cast<double>(blocks) : 0;
    state.counters["heap_bytes_per_char"] = characters ? heap.bytes / static_cast<double>(characters) : 0;
}
// A European language keeps the normalisation on the table path, off ICU.
BENCHMARK_CAPTURE(BM_Convert, cp_1252_french, "cp_1252", "french")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, utf_8_french, "utf_8", "french")->Unit(benchmark::kMillisecond);

}  // namespace

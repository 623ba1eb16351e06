// Document intake beside its floor: the plain-text generator read to the end
// and the character source alone (bstream_unicode_buffer), each against ICU
// in-process (ucnv_toUnicode with offsets, then unorm2_normalize) on the
// same bytes, in the same 4,096-byte blocks. About 20 MB per document:
// English in utf_8 and cp_1252 (NFD), Japanese in shift_jis (NFKC).
// Counters: the time ratio to the floor, heap allocations per 1,000
// characters once the generator is warm, and the bytes of offsets kept per
// character by the segments and by the character source.

#include "bench/heap_counter.h"

#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/converter.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/segment.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using termkit_bench::cpu_now;
using termkit_bench::heap_now;
using termkit_bench::heap_since;

const std::size_t document_bytes = 20u << 20;
const unsigned long block = 4096;

struct document {
    const char* encoding;  // the kit's name
    const char* icu_name;  // the same table, for the floor
    const char* language;
    bool nfkc;
    std::string bytes;
};

// Lines of about 70 characters, paragraphs of five lines.
std::u32string english_text(std::size_t characters) {
    static const char32_t* const words[] = {U"the", U"caf\u00e9", U"of", U"documents", U"and", U"na\u00efve",
                                            U"r\u00e9sum\u00e9", U"analysis", U"\u2014", U"system", U"reads",
                                            U"every", U"page", U"\u20ac12", U"with", U"its", U"offsets"};
    std::u32string out;
    std::uint32_t state = 7;
    std::size_t line = 0, lines = 0;
    while (out.size() < characters) {
        state = state * 1103515245u + 12345u;
        const std::u32string w = words[(state >> 16) % 17];
        if (line + w.size() > 70) {
            out += U'\n';
            line = 0;
            if (++lines % 5 == 0)
                out += U"\nThe next paragraph begins here.\n";
        }
        if (line > 0) {
            out += U' ';
            ++line;
        }
        out += w;
        line += w.size();
    }
    return out;
}

std::u32string japanese_text(std::size_t characters) {
    static const char32_t* const phrases[] = {U"\u65e5\u672c\u8a9e\u306e", U"\u6587\u66f8\u3092", U"\u8aad\u307f\u307e\u3059\u3002",
                                              U"\u30b7\u30b9\u30c6\u30e0\u306f", U"\u5168\u3066\u306e", U"\u9801\u3092",
                                              U"\u89e3\u6790\u3057\u3001", U"\uff11\uff12\u5186", U"\u3068"};
    std::u32string out;
    std::uint32_t state = 11;
    std::size_t line = 0;
    while (out.size() < characters) {
        state = state * 1103515245u + 12345u;
        const std::u32string p = phrases[(state >> 16) % 9];
        out += p;
        line += p.size();
        if (line > 35) {
            out += U'\n';
            line = 0;
        }
    }
    return out;
}

std::string encode(const std::u32string& text, const char* encoding) {
    velnor::unicode_to_x_converter out(encoding);
    std::string bytes;
    const std::size_t piece = 4096;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        std::vector<velnor::character> chars(text.begin() + at, text.begin() + std::min(text.size(), at + piece));
        const velnor::text t(chars.data(), chars.size());
        std::vector<unsigned char> b(out.byte_string_size(t));
        const unsigned long n = out.convert_unicode_string(t, b.data(), false, false);
        bytes.append(reinterpret_cast<const char*>(b.data()), n);
    }
    return bytes;
}

const document& the_document(const std::string& name) {
    static std::map<std::string, document> documents;
    auto it = documents.find(name);
    if (it != documents.end())
        return it->second;
    document d;
    if (name == "utf_8") {
        d = {"utf_8", "UTF-8", "english", false, ""};
        d.bytes = encode(english_text(document_bytes), "utf_8");
    } else if (name == "cp_1252") {
        d = {"cp_1252", "windows-1252", "english", false, ""};
        d.bytes = encode(english_text(document_bytes), "cp_1252");
    } else {
        d = {"shift_jis", "ibm-943_P15A-2003", "japanese", true, ""};
        d.bytes = encode(japanese_text(document_bytes / 2), "shift_jis");
    }
    d.bytes.resize(std::min(d.bytes.size(), document_bytes));
    return documents.emplace(name, std::move(d)).first->second;
}

// The floor: ICU converts each block with offsets and normalises what it
// gives; the processor seconds of one run over the document. Each benchmark
// runs it beside its own runs, so that both see the same machine, and takes
// the least of each.
double icu_floor_run(const document& d) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(d.icu_name, &status);
    const UNormalizer2* normalizer = d.nfkc ? unorm2_getNFKCInstance(&status) : unorm2_getNFDInstance(&status);
    static std::vector<UChar> units(4 * block + 16), normalized(16 * block + 16);
    static std::vector<int32_t> offsets(units.size());
    std::uint64_t check = 0;
    const double start = cpu_now();
    for (std::size_t at = 0; at < d.bytes.size(); at += block) {
        const char* source = d.bytes.data() + at;
        const char* limit = d.bytes.data() + std::min(d.bytes.size(), at + block);
        UChar* target = units.data();
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, limit, offsets.data(),
                       limit == d.bytes.data() + d.bytes.size(), &status);
        const int32_t n = static_cast<int32_t>(target - units.data());
        status = U_ZERO_ERROR;
        const int32_t m = unorm2_normalize(normalizer, units.data(), n, normalized.data(),
                                           static_cast<int32_t>(normalized.size()), &status);
        check += static_cast<std::uint64_t>(m) + (n ? offsets[n - 1] : 0);
    }
    const double elapsed = cpu_now() - start;
    benchmark::DoNotOptimize(check);
    ucnv_close(converter);
    return elapsed;
}

double icu_floor_seconds(const document& d) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round)
        best = std::min(best, icu_floor_run(d));
    return best;
}

void BM_FloorIcu(benchmark::State& state, const char* name) {
    const document& d = the_document(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(icu_floor_seconds(d));
    state.counters["floor_ms"] = icu_floor_seconds(d) * 1e3;
    state.counters["MB"] = d.bytes.size() / 1048576.0;
}
BENCHMARK_CAPTURE(BM_FloorIcu, utf_8, "utf_8")->Iterations(1);
BENCHMARK_CAPTURE(BM_FloorIcu, cp_1252, "cp_1252")->Iterations(1);
BENCHMARK_CAPTURE(BM_FloorIcu, shift_jis, "shift_jis")->Iterations(1);

// The character source alone: each block converted, consumed by index and
// its offsets handed over, as the generators use it.
void BM_FloorCharacterSource(benchmark::State& state, const char* name) {
    const document& d = the_document(name);
    double floor = 1e9;
    velnor::suballocator arena(65536, 2.0f);
    velnor::vector<unsigned long> offsets(arena);
    double best = 1e9;
    unsigned long characters = 0;
    termkit_bench::heap_snapshot source_heap{0, 0};
    unsigned long held = 0;
    for (auto _ : state) {
        floor = std::min(floor, icu_floor_run(d));
        characters = 0;
        const auto start = cpu_now();
        velnor::byte_array_byte_stream stream(d.bytes.data(), d.bytes.size());
        velnor::bstream_unicode_buffer buffer(stream, block, nullptr, 0, d.encoding);
        buffer.set_language(d.language);
        const auto before = heap_now();
        while (buffer.refill_more()) {
            characters += buffer.character_count;
            benchmark::DoNotOptimize(buffer.characters()[buffer.character_count - 1]);
            buffer.position = buffer.character_count;
            buffer.get_offsets(offsets, buffer.character_count);
        }
        source_heap = heap_since(before);
        held = std::max(held, buffer.offset_bytes_held());
        const double elapsed = cpu_now() - start;
        best = std::min(best, elapsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
    state.counters["ratio_to_icu"] = best / floor;
    state.counters["chars_per_byte"] = static_cast<double>(characters) / d.bytes.size();
    // What the source allocates per character while reading: the offsets it
    // keeps until they are asked for.
    state.counters["heap_bytes_per_char"] = static_cast<double>(source_heap.bytes) / characters;
    state.counters["heap_allocs_per_1000_chars"] = 1000.0 * source_heap.allocations / characters;
    // The offsets waiting in the source: its one queue, sized while the
    // first block is read and reused, per byte of a block (a block of bytes
    // gives at most as many characters as it has bytes).
    state.counters["source_offset_bytes_per_block_byte"] = static_cast<double>(held) / block;
}
BENCHMARK_CAPTURE(BM_FloorCharacterSource, utf_8, "utf_8")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_CAPTURE(BM_FloorCharacterSource, cp_1252, "cp_1252")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_CAPTURE(BM_FloorCharacterSource, shift_jis, "shift_jis")->Unit(benchmark::kMillisecond)->Iterations(8);

// Resources of the plain-text generator that allocate nothing per call: a
// list-item lexicon that knows "*" and "-", and one word list.
class bench_list_items : public velnor::list_item_lookup_interface {
public:
    velnor::sequence<velnor::text>::iterator lookup(const velnor::text& word,
                                                    velnor::sequence<velnor::text>::iterator position,
                                                    velnor::suballocator& arena) override {
        if (word.length() == 1 && (word[0].code() == '*' || word[0].code() == '-')) {
            static const velnor::character tag[] = {velnor::character(0xFFFFFFFE), velnor::character('L'),
                                                    velnor::character('I'), velnor::character(0xFFFFFFFF)};
            (void)arena;
            return position.insert_before(velnor::text(tag, 4));
        }
        return position;
    }
};

class bench_word_lists : public velnor::paragraph_word_lists, public velnor::paragraph_word_list_source {
public:
    bool is_sentence_ending_punct(const velnor::text& t) const override {
        return t.length() == 1 && (t[0].code() == '.' || t[0].code() == '!' || t[0].code() == '?');
    }
    bool is_uncapitalized_title_word(const velnor::text& t) const override {
        return t.length() == 2 && t[0].code() == 'o' && t[1].code() == 'f';
    }
    const velnor::paragraph_word_lists* word_lists(const char*) override { return this; }
};

// The plain-text generator read to the end, segments made and destroyed by
// the client loop. One generator reads the document again and again, as a
// host reuses it; the first run warms it up and is not counted.
void BM_FloorPlainTextGenerator(benchmark::State& state, const char* name) {
    const document& d = the_document(name);
    double floor = 1e9;
    velnor::file_accessor accessor("/nonexistent-bench-resources");
    velnor::platform platform(accessor, velnor::single_threading_option);
    velnor::plaintext_resources resources;
    resources.paragraphs_in_segment = 0;  // segments of the largest size
    resources.list_item_lookup.reset(new bench_list_items());
    resources.word_list_source.reset(new bench_word_lists());
    velnor::byte_array_byte_stream stream(d.bytes.data(), d.bytes.size());
    velnor::plain_text_generator_implementation generator(platform, stream, std::move(resources));

    double best = 1e9;
    unsigned long characters = 0, segments = 0, counted_characters = 0;
    double list_bytes = 0;
    std::uint64_t allocations = 0;
    bool warm = false;
    for (auto _ : state) {
        floor = std::min(floor, icu_floor_run(d));
        for (int run = warm ? 1 : 0; run < 2; ++run) {
            characters = 0;
            segments = 0;
            list_bytes = 0;
            const auto start = cpu_now();
            const auto before = heap_now();
            stream.reset(d.bytes.data(), d.bytes.size());
            generator.reset();
            generator.set_language(d.language);
            generator.set_encoding(d.encoding);
            while (generator.more()) {
                velnor::segment s(generator);
                const auto& offsets = s.get_offset_list();
                characters += offsets.size() - 1;
                list_bytes += static_cast<double>(offsets.capacity()) * sizeof(offsets[0]);
                ++segments;
            }
            const double elapsed = cpu_now() - start;
            if (run == 1) {
                allocations += heap_since(before).allocations;
                counted_characters += characters;
                best = std::min(best, elapsed);
            }
        }
        warm = true;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
    state.counters["ratio_to_icu"] = best / floor;
    state.counters["heap_allocs_per_1000_chars"] = 1000.0 * allocations / counted_characters;
    state.counters["segment_offset_bytes_per_char"] = list_bytes / characters;
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK_CAPTURE(BM_FloorPlainTextGenerator, utf_8, "utf_8")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FloorPlainTextGenerator, cp_1252, "cp_1252")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FloorPlainTextGenerator, shift_jis, "shift_jis")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

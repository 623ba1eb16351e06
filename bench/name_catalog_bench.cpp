// Name catalogs: document lookup against a hash probe per token start,
// catalog loading, and the wildcard filters at both block-hash widths.

#include "entities/resources/name_catalog_lookup.h"
#include "entities/resources/wildcard_name_catalog.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/resources/hand_segment.h"
#include "tests/support/resources/name_catalog_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Five-letter words over a few letters: prefixes between variants occur
// only at whole words, followed by a blank, as the writer needs.
std::string word(std::mt19937& random) {
    // The size of letters counts the closing NUL, so the draw below takes it less one, 13, and
    // picks only letters.
    static const char letters[] = "BCDFGKLMNPRST";
    std::string w;
    for (int k = 0; k < 5; ++k)
        w += letters[random() % (sizeof letters - 1)];
    return w;
}

// One temporary directory for the whole run; every file written through write is listed so that
// the destructor can remove it.
struct catalog_files {
    std::string directory;
    catalog_files() {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; the name
        // it gives is copied into directory.
        char pattern[] = "/tmp/termkit-bench-XXXXXX";
        directory = mkdtemp(pattern);
    }
    // The files go first, since rmdir removes only an empty directory.
    ~catalog_files() {
        for (const std::string& f : written)
            std::remove(f.c_str());
        ::rmdir(directory.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = directory + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        written.push_back(path);
        return path;
    }
    std::vector<std::string> written;
};

// A function-local static: the directory is made on first use and removed at program exit.
catalog_files& files() {
    static catalog_files f;
    return f;
}

// A catalog of n variants of one to three words, and their texts.
const std::string& catalog_path(long n, std::vector<std::string>* variants = nullptr) {
    // Made catalogs by n, with their path and variant texts, so that benchmarks and arguments with
    // the same n write the file once.
    static std::map<long, std::pair<std::string, std::vector<std::string>>> made;
    auto found = made.find(n);
    if (found == made.end()) {
        // Seeded by n, so one n always gives the same variants.
        std::mt19937 random(static_cast<unsigned>(n));
        velnor_test::catalog_description d;
        std::vector<std::string> texts;
        std::set<std::string> seen;
        while (static_cast<long>(texts.size()) < n) {
            std::string v = word(random);
            // random() % 3 extra words gives zero to two, so each variant has one to three words.
            for (unsigned extra = random() % 3; extra > 0; --extra)
                v += " " + word(random);
            // Duplicate variants are skipped, so the loop runs until there are n distinct ones.
            if (!seen.insert(v).second)
                continue;
            texts.push_back(v);
            velnor_test::catalog_line l;
            l.canonical = "C" + v;
            l.variant = v;
            l.category = random() % 2 ? "PERSON" : "PLACE";
            d.lines.push_back(l);
        }
        const std::string path =
            files().write("v" + std::to_string(n) + ".nc", velnor_test::write_name_catalog(d));
        found = made.emplace(n, std::make_pair(path, texts)).first;
    }
    // Copied out only when asked for; the path alone is enough for loading.
    if (variants)
        *variants = found->second.second;
    return found->second.first;
}

// About 256 KiB of words, one in eight the start of a variant.
std::string document(const std::vector<std::string>& variants) {
    // A fixed seed, so the same variants always give the same document.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < 256 * 1024) {
        // About one token in eight is a whole variant, which may itself hold up to three words.
        text += random() % 8 == 0 ? variants[random() % variants.size()] : word(random);
        // About one separator in ten ends a sentence.
        text += random() % 10 == 0 ? ". " : " ";
    }
    return text;
}

// Members start in declaration order, so accessor exists before platform is built on it; lookup
// carries its deleter and starts empty.
struct lookup_fixture {
    velnor::file_accessor accessor{"/tmp"};
    std::unique_ptr<velnor::platform> platform{new velnor::platform(accessor, velnor::multithreading_option)};
    std::vector<std::string> variants;
    std::unique_ptr<name_catalog_lookup, void (*)(name_catalog_lookup*)> lookup{nullptr, delete_name_catalog_lookup};
    std::unique_ptr<velnor_test::hand_segment> doc;
    std::string text;

    // catalog_path fills variants before document draws from them.
    explicit lookup_fixture(long n) {
        lookup.reset(make_name_catalog_lookup(catalog_path(n, &variants).c_str(), nullptr));
        text = document(variants);
        doc.reset(new velnor_test::hand_segment(*platform));
        doc->unit(text);
        doc->get();
    }
};

void BM_NameCatalogDocumentLookup(benchmark::State& state) {
    lookup_fixture f(state.range(0));
    // One buffer built before the loop and reused by every lookup.
    nc_lookup_buffer buffer(f.lookup->configuration(), f.lookup->case_insensitive());
    std::size_t found = 0;
    for (auto _ : state) {
        // A new arena and sequence each round, so matches do not pile up; found keeps the last
        // round's count.
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        f.lookup->getCanonicals(f.doc->get(), matches, buffer);
        found = matches.size();
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_NameCatalogDocumentLookup)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same buffer and token starts, each start probed in a hash map for
// the texts of one, two and three tokens: what the trie replaces.
void BM_UnorderedMapProbePerTokenStart(benchmark::State& state) {
    lookup_fixture f(state.range(0));
    // Keys are string_views into f.variants, which outlive the map.
    std::unordered_map<std::string_view, int> map;
    for (const std::string& v : f.variants)
        map.emplace(v, 1);
    name_catalog_segmenter segmenter(f.lookup->configuration(), true);
    std::size_t found = 0;
    for (auto _ : state) {
        const char* text = reinterpret_cast<const char*>(segmenter.convert(f.doc->get()));
        const unsigned long length = segmenter.length();
        found = 0;
        // From each token start, end moves over up to three tokens; for "BCDFG KLMNP" it probes
        // "BCDFG", steps past the blank to 6, then probes "BCDFG KLMNP".
        for (unsigned long start : segmenter.token_starts()) {
            unsigned long end = start;
            for (int tokens = 0; tokens < 3 && end < length; ++tokens) {
                while (end < length && text[end] != ' ' && text[end] != '.')
                    ++end;
                found += map.count(std::string_view(text + start, end - start));
                // Steps over the separator that stopped the scan.
                ++end;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_UnorderedMapProbePerTokenStart)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NameCatalogLoad(benchmark::State& state) {
    // The catalog is written before the loop, so only loading and deleting are timed.
    const std::string path = catalog_path(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<name_catalog_lookup, void (*)(name_catalog_lookup*)> lookup(
            make_name_catalog_lookup(path.c_str(), nullptr), delete_name_catalog_lookup);
        benchmark::DoNotOptimize(lookup.get());
    }
}
BENCHMARK(BM_NameCatalogLoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The filters and the verifier over about 64 KiB of group text, for catalogs
// of n patterns "WORD*" and "WORD * WORD".
void BM_WildcardFilters(benchmark::State& state) {
    const long n = state.range(0);
    std::mt19937 random(static_cast<unsigned>(n));
    velnor_test::catalog_description d;
    std::set<std::string> seen;
    while (static_cast<long>(d.lines.size()) < n) {
        // Either "WORD*" or "WORD * WORD", seeded by n like the variant catalogs.
        std::string p = word(random) + (random() % 2 ? "*" : " * " + word(random));
        if (!seen.insert(p).second)
            continue;
        velnor_test::catalog_line l;
        l.canonical = p;
        l.variant = p;
        l.category = "THING";
        d.lines.push_back(l);
    }
    const std::string path = files().write("w" + std::to_string(n) + ".nc", velnor_test::write_name_catalog(d));
    std::unique_ptr<name_catalog_lookup, void (*)(name_catalog_lookup*)> lookup(
        make_name_catalog_lookup(path.c_str(), nullptr), delete_name_catalog_lookup);
    wildcard_name_catalog wildcards(path.c_str(), lookup.get());
    // The text starts with two blanks and keeps two blanks between words.
    std::string text = "  ";
    while (text.size() < 64 * 1024)
        text += word(random) + "  ";
    // The length is taken before the padding, so the window() + 3 NUL bytes added next are neither
    // passed as text nor counted as bytes processed.
    const unsigned long length = text.size();
    text.append(wildcards.window() + 3, '\0');
    std::size_t hits = 0;
    for (auto _ : state) {
        // A fresh vector each round, so hits reports one pass.
        std::vector<match_info> found;
        wildcards.match_patterns(found, reinterpret_cast<const unsigned char*>(text.data()), length);
        hits = found.size();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_WildcardFilters)->Arg(100)->Arg(500)->Arg(501)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

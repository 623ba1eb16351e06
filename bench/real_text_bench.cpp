// The plug-in's requests on real text (bench/real_text.h), through
// libtermkit.so loaded with dlopen as the host loads it, over the sample
// installation (samples/termkit/resources compiled by compile_resources)
// and over the test installation (bench/plugin_resources.h). Each row runs,
// in the same process and in turns, three things over the same bytes and
// keeps the least processor time of each:
// - the request and freeList (or freeList2);
// - the floor: ICU's conversion of the bytes to UTF-16 plus its word break
//   iterator;
// - the record list alone: the request's list made again with the same
//   mallocs (a record and its three buffers of the same sizes; a group
//   node per group) and released the same way.
// Counters: ratio_to_floor (request / floor), records_to_floor (record list
// / floor), analysis_ratio ((request − record list) / floor), and
// peak_bytes_per_record (the peak resident memory the request adds while
// its list is alive, per record).
//
// BM_RealTextPieces sets one 10 MB document beside the same bytes in ten
// documents of about 1 MB: one_vs_pieces is the ratio of their times
// (1 when a byte costs the same in both).
//
//   scripts/bench --benchmark_filter=RealText

#include "bench/heap_counter.h"
#include "bench/plugin_resources.h"
#include "bench/real_text.h"
#include "bench/record_list_shape.h"

#include "plugin/termkit.h"

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/ucnv.h>

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using termkit_bench::cpu_now;

const std::size_t megabyte = 1u << 20;

// libtermkit.so and its entry points, found by name as the host finds them.
struct library {
    void* handle = nullptr;
    createResources_fn create = nullptr;
    deleteResources_fn destroy = nullptr;
    term_request_fn stemming_tag = nullptr;
    term_request_fn no_stemming_no_tag = nullptr;
    term_request_fn max_groups = nullptr;
    freeList_fn free_list = nullptr;
    freeList_fn free_list2 = nullptr;
    std::string installation;  // the one whose resources are made

    library() {
        handle = dlopen(TERMKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "dlopen %s: %s\n", TERMKIT_LIBRARY, dlerror());
            std::abort();
        }
        create = reinterpret_cast<createResources_fn>(dlsym(handle, "createResources"));
        destroy = reinterpret_cast<deleteResources_fn>(dlsym(handle, "deleteResources"));
        stemming_tag = reinterpret_cast<term_request_fn>(dlsym(handle, "StemmingTag"));
        no_stemming_no_tag = reinterpret_cast<term_request_fn>(dlsym(handle, "NoStemmingNoTag"));
        max_groups = reinterpret_cast<term_request_fn>(dlsym(handle, "MaxGroups"));
        free_list = reinterpret_cast<freeList_fn>(dlsym(handle, "freeList"));
        free_list2 = reinterpret_cast<freeList_fn>(dlsym(handle, "freeList2"));
    }

    // Makes the resources of `dir` unless they are the ones in use.
    void use(const std::string& dir) {
        if (dir == installation)
            return;
        if (!installation.empty())
            free_list(destroy());
        char* failure = create(nullptr, const_cast<char*>("english"), const_cast<char*>("utf_8"),
                               const_cast<char*>(dir.c_str()), nullptr);
        if (failure) {
            std::fprintf(stderr, "createResources %s: %s\n", dir.c_str(), reinterpret_cast<RETURN_INFO*>(failure)->tag);
            std::abort();
        }
        installation = dir;
    }
};

library& termkit() {
    static library l;
    return l;
}

// The sample installation, compiled from its readable sources.
const std::string& sample_installation() {
    static const std::string dir = [] {
        const std::string d = std::string(TERMKIT_BINARY_DIR) + "/bench/real-text/sample-installation";
        const std::string command = "rm -rf '" + d + "' && " + TERMKIT_COMPILE_RESOURCES + " " + TERMKIT_SOURCE_DIR +
                                    "/samples/termkit/resources '" + d + "' >/dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not compile the sample installation: %s\n", command.c_str());
            std::abort();
        }
        return d;
    }();
    return dir;
}

const std::string& test_installation() {
    static plugin_test::installation dir;
    static const std::string root = [] {
        termkit_bench::write_test_installation(dir);
        return std::string(dir.root());
    }();
    return root;
}

enum request_kind { stemming_tag, no_stemming_no_tag, max_groups };

struct row {
    bool sample;
    bool japanese;
    request_kind request;
    std::size_t megabytes;
};

const std::string& document(bool japanese, std::size_t bytes) {
    return japanese ? termkit_bench::real_japanese(bytes).bytes : termkit_bench::real_english(bytes).bytes;
}

std::size_t found_bytes(bool japanese, std::size_t bytes) {
    return japanese ? termkit_bench::real_japanese(bytes).found : termkit_bench::real_english(bytes).found;
}

// What one request asks of the library.
struct request {
    term_request_fn call;
    freeList_fn release;
    const char* language;
    int flags;
    bool groups;

    request(const row& r) {
        library& l = termkit();
        language = r.japanese ? "japanese" : "english";
        const int multiword = r.japanese ? 0 : TERMKIT_MULTIWORD;
        groups = r.request == max_groups;
        release = groups ? l.free_list2 : l.free_list;
        switch (r.request) {
        case stemming_tag:
            call = l.stemming_tag;
            flags = TERMKIT_TAGS | multiword;
            break;
        case no_stemming_no_tag:
            call = l.no_stemming_no_tag;
            flags = multiword;
            break;
        default:
            call = l.max_groups;
            flags = 0;
            break;
        }
    }

    char* operator()(const std::string& text) const {
        return call(const_cast<char*>(text.data()), static_cast<int>(text.size()), const_cast<char*>(language),
                    const_cast<char*>("utf_8"), flags);
    }

    // Processor seconds of the request and the release of its list.
    double seconds(const std::string& text) const {
        const double start = cpu_now();
        char* list = (*this)(text);
        benchmark::DoNotOptimize(list);
        release(list);
        return cpu_now() - start;
    }
};

// The floor: ICU's conversion of the bytes to UTF-16 and its word break
// iterator over them, in processor seconds.
double floor_seconds(const std::string& text, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &status);
    UBreakIterator* words = ubrk_open(UBRK_WORD, locale, nullptr, 0, &status);
    if (U_FAILURE(status))
        return 0;
    static std::vector<UChar> units;
    units.resize(text.size() + 1);
    unsigned long found = 0;
    const double start = cpu_now();
    const int32_t n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
    ubrk_setText(words, units.data(), n, &status);
    for (int32_t b = ubrk_first(words); (b = ubrk_next(words)) != UBRK_DONE;)
        if (ubrk_getRuleStatus(words) != UBRK_WORD_NONE)
            ++found;
    const double elapsed = cpu_now() - start;
    benchmark::DoNotOptimize(found);
    ubrk_close(words);
    ucnv_close(converter);
    return elapsed;
}

long status_kilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// The peak resident memory that one request adds while its list is alive,
// in bytes: the resident size before it (freed memory given back first)
// against the peak the kernel counts from then on.
double peak_bytes(const request& q, const std::string& text) {
    malloc_trim(0);
    const long before = status_kilobytes("VmRSS:");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    char* list = q(text);
    const long peak = status_kilobytes("VmHWM:");
    q.release(list);
    return before < 0 || peak < before ? 0 : 1024.0 * static_cast<double>(peak - before);
}

void use_installation(const row& r) {
    termkit().use(r.sample ? sample_installation() : test_installation());
}

void BM_RealText(benchmark::State& state, row r) {
    use_installation(r);
    const std::string& text = document(r.japanese, r.megabytes * megabyte);
    const request q(r);
    // The first request reads the resources; its list gives the shape.
    char* first = q(text);
    if (first && reinterpret_cast<RETURN_INFO*>(first)->term_l == -1) {
        state.SkipWithError(reinterpret_cast<RETURN_INFO*>(first)->tag);
        termkit().free_list(first);
        return;
    }
    const termkit_bench::list_shape shape(first, q.groups);
    q.release(first);
    const char* locale = r.japanese ? "ja" : "en";
    double best = 1e9, floor = 1e9, records = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, floor_seconds(text, locale));
        const double start = cpu_now();
        shape.remake_and_release(q.release);
        records = std::min(records, cpu_now() - start);
        best = std::min(best, q.seconds(text));
    }
    const double peak = peak_bytes(q, text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / megabyte;
    state.counters["found_MB"] = static_cast<double>(found_bytes(r.japanese, r.megabytes * megabyte)) / megabyte;
    state.counters["records"] = static_cast<double>(shape.records());
    state.counters["request_ms"] = best * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio_to_floor"] = best / floor;
    state.counters["records_to_floor"] = records / floor;
    state.counters["analysis_ratio"] = (best - records) / floor;
    state.counters["MB_per_s"] = static_cast<double>(text.size()) / megabyte / best;
    state.counters["peak_MB"] = peak / megabyte;
    if (shape.records() > 0)
        state.counters["peak_bytes_per_record"] = peak / static_cast<double>(shape.records());
}

// One 10 MB document beside the same bytes cut into ten documents at line
// ends.
void BM_RealTextPieces(benchmark::State& state, row r) {
    use_installation(r);
    const std::string& whole = document(r.japanese, 10 * megabyte);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < whole.size();) {
        std::string piece = termkit_bench::first_lines(whole.substr(at), at + 2 * megabyte > whole.size()
                                                                               ? whole.size() - at
                                                                               : megabyte);
        at += piece.size();
        pieces.push_back(std::move(piece));
    }
    const request q(r);
    char* first = q(whole);
    if (first && reinterpret_cast<RETURN_INFO*>(first)->term_l == -1) {
        state.SkipWithError(reinterpret_cast<RETURN_INFO*>(first)->tag);
        termkit().free_list(first);
        return;
    }
    q.release(first);
    double one = 1e9, ten = 1e9;
    for (auto _ : state) {
        one = std::min(one, q.seconds(whole));
        double sum = 0;
        for (const std::string& p : pieces)
            sum += q.seconds(p);
        ten = std::min(ten, sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * whole.size() * 2));
    state.counters["pieces"] = static_cast<double>(pieces.size());
    state.counters["one_ms"] = one * 1e3;
    state.counters["pieces_ms"] = ten * 1e3;
    state.counters["one_vs_pieces"] = one / ten;
}

const char* const request_names[] = {"StemmingTag", "NoStemmingNoTag", "MaxGroups"};

// The rows: each installation and language, each request, 1 and 10 MB.
const bool registered = [] {
    for (bool sample : {true, false})
        for (bool japanese : {false, true})
            for (request_kind k : {stemming_tag, no_stemming_no_tag, max_groups})
                for (std::size_t mb : {1, 10}) {
                    const row r{sample, japanese, k, mb};
                    const std::string name = std::string("BM_RealText/") + (sample ? "sample" : "test") + "/" +
                                             (japanese ? "japanese" : "english") + "/" + request_names[k] + "/" +
                                             std::to_string(mb) + "MB";
                    benchmark::RegisterBenchmark(name.c_str(), BM_RealText, r)
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(mb == 1 ? 7 : 3);
                }
    for (bool sample : {true, false})
        for (bool japanese : {false, true}) {
            const row r{sample, japanese, stemming_tag, 10};
            const std::string name = std::string("BM_RealTextPieces/") + (sample ? "sample" : "test") + "/" +
                                     (japanese ? "japanese" : "english") + "/StemmingTag";
            benchmark::RegisterBenchmark(name.c_str(), BM_RealTextPieces, r)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    return true;
}();

}  // namespace

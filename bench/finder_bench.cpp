// Documents through a finder's find over the English test installation:
// the example sentence, and a page (about 4 KB) of the generated English
// text with the sentence in front, on 1 and 4 threads sharing one finder.

#include "bench/english_text.h"
#include "entities/engine/pq_finder.h"
#include "entities/resources/pq_name_catalog.h"
#include "tests/support/engine/english_fixture.h"
#include "tests/support/platform/resource_tree.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A single fixture, built once and shared by both benchmarks through installed(), writes the
// English installation into a resource tree, opens one finder and one name catalog on that root,
// and builds the page text. Every thread therefore calls find on the same finder and catalog. Each
// iteration runs find on one document into new entity and alias lists, and the counters report
// documents per second and the document's size in bytes.
struct installed_finder {
    velnor_test::resource_tree tree;
    std::unique_ptr<PQ_Finder> finder;
    std::unique_ptr<PQ_NameCatalog> catalog;
    std::string page;

    installed_finder() {
        velnor_test::write_english_installation(tree.root());
        finder.reset(new PQ_Finder(tree.root().c_str()));
        catalog.reset(new PQ_NameCatalog((tree.root() + "/english.nc").c_str(), tree.root().c_str(), true));
        page = velnor_test::english_document;
        for (const std::string& p : termkit_bench::english_paragraphs()) {
            // The size is checked before a paragraph is added, so the page stops just past 4096
            // bytes: over the limit by less than one paragraph plus its newline, unless the
            // paragraphs run out first.
            if (page.size() > 4096)
                break;
            page += "\n" + p;
        }
    }
};

installed_finder& installed() {
    // C++ initialises a function-local static once even when several threads arrive together, so
    // the 4-thread runs build one installation.
    static installed_finder f;
    return f;
}

void find_documents(benchmark::State& state, bool page) {
    installed_finder& f = installed();
    // The conditional yields a temporary string, and binding it to a const reference keeps it
    // alive for the whole function.
    const std::string& text = page ? f.page : std::string(velnor_test::english_document);
    const PQ_String document(text.data(), text.size());
    PQ_StringList none("utf_8");
    for (auto _ : state) {
        // The lists are made new each iteration, so every find starts from empty outputs.
        PQ_EntityList entities;
        PQ_AliasList aliases;
        f.finder->find(document, false, *f.catalog, none, true, entities, aliases, "english", "cp_1252", true, true,
                       nullptr, nullptr, false, true);
        benchmark::DoNotOptimize(entities.first_entity());
    }
    // kIsRate makes the library divide the iteration count by the measured time.
    state.counters["documents/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_FinderFindSentence(benchmark::State& state) { find_documents(state, false); }
void BM_FinderFindPage(benchmark::State& state) { find_documents(state, true); }

}  // namespace

BENCHMARK(BM_FinderFindSentence)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_FinderFindPage)->Threads(1)->Threads(4)->UseRealTime();

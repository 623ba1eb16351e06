// The plug-in's requests through their C entry points over about a megabyte
// of English and of Japanese, beside the floor that any analysis of the
// same bytes pays: ICU's conversion of the bytes to UTF-16 plus its word
// break iterator. The installation is the test writers' (tests/support/
// plugin): for English every common word of the text is in the tagger and
// stem-tag lexicons; for Japanese the text is made of the words of a
// generated 200,000-entry dictionary, in sentences of eight words ended by
// U+3002 (the generated phrase-unit transducer knows no such sentence, so
// each sentence is one unit and one term, and there are no noun groups).

#include "bench/english_text.h"
#include "bench/heap_counter.h"
#include "bench/plugin_resources.h"
#include "bench/record_list_shape.h"

#include "plugin/termkit.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/engine/english_fixture.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/plugin/plugin_installation.h"

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using termkit_bench::heap_now;
using termkit_bench::heap_since;

// Paragraphs of about 1,800 bytes of dictionary words until the size is
// reached, one blank line between them.
std::string japanese_text(const std::vector<cjk_test::pat_entry>& entries, std::size_t wanted = 1 << 20) {
    const std::string stop = cjk_test::utf8_of(0x3002);
    std::string text, paragraph;
    for (std::size_t k = 0; text.size() < wanted; ++k) {
        paragraph += entries[(k * 7919) % entries.size()].key;
        if (k % 8 == 7) {
            paragraph += stop;
            if (paragraph.size() >= 1800) {
                text += paragraph + "\n\n";
                paragraph.clear();
            }
        }
    }
    return text;
}

struct plugin_setup {
    plugin_test::installation dir;
    std::string english;
    std::string japanese;

    plugin_setup() {
        const std::vector<cjk_test::pat_entry> dictionary = termkit_bench::write_test_installation(dir);
        for (const std::string& p : termkit_bench::english_paragraphs())
            english += p + "\n\n";
        japanese = japanese_text(dictionary);
        char* failure = createResources(nullptr, const_cast<char*>("english"), const_cast<char*>("utf_8"),
                                        dir.root(), nullptr);
        if (failure) {
            std::fprintf(stderr, "createResources: %s\n", reinterpret_cast<RETURN_INFO*>(failure)->tag);
            std::abort();
        }
    }
    ~plugin_setup() { freeList(deleteResources()); }
};

plugin_setup& setup() {
    static plugin_setup s;
    return s;
}

struct list_counts {
    unsigned long records = 0;
    unsigned long mallocs = 0;  // records and their buffers
};

void count(const RETURN_INFO* r, list_counts& c) {
    for (; r; r = r->next) {
        ++c.records;
        c.mallocs += 1 + (r->tag != nullptr) + (r->term != nullptr) + (r->pterm != nullptr);
    }
}

void request_loop(benchmark::State& state, term_request_fn request, const std::string& document,
                  const char* language, int flags, bool groups) {
    char* text = const_cast<char*>(document.data());
    const int length = static_cast<int>(document.size());
    char* lang = const_cast<char*>(language);
    char* encoding = const_cast<char*>("utf_8");
    // The first request reads the resources.
    char* first = request(text, length, lang, encoding, flags);
    const RETURN_INFO* head = reinterpret_cast<RETURN_INFO*>(first);
    if (head && head->term_l == -1) {
        state.SkipWithError(head->tag);
        freeList(first);
        return;
    }
    // Every request gives the same list: it is counted once, here, so that the
    // timed loop holds only what the host pays (the request and freeList).
    list_counts counts;
    if (groups) {
        for (const GROUP_INFO* g = reinterpret_cast<GROUP_INFO*>(first); g; g = g->next)
            count(g->members, counts);
        freeList2(first);
    } else {
        count(head, counts);
        freeList(first);
    }
    const auto before = heap_now();
    for (auto _ : state) {
        char* list = request(text, length, lang, encoding, flags);
        benchmark::DoNotOptimize(list);
        groups ? freeList2(list) : freeList(list);
    }
    const auto heap = heap_since(before);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * counts.records));
    state.counters["records"] = static_cast<double>(counts.records);
    // Memory taken with malloc for the records themselves, and with new
    // by the analysis behind them.
    if (counts.records > 0) {
        state.counters["record_mallocs_per_record"] = static_cast<double>(counts.mallocs) / counts.records;
        state.counters["kit_news_per_record"] =
            static_cast<double>(heap.allocations) / (static_cast<double>(counts.records) * state.iterations());
    } else {
        state.counters["kit_news_per_request"] = static_cast<double>(heap.allocations) / state.iterations();
    }
}

void BM_PluginStemmingTagEnglish(benchmark::State& state) {
    request_loop(state, StemmingTag, setup().english, "english", TERMKIT_TAGS | TERMKIT_MULTIWORD, false);
}
BENCHMARK(BM_PluginStemmingTagEnglish)->Unit(benchmark::kMillisecond);

void BM_PluginNoStemmingTagEnglish(benchmark::State& state) {
    request_loop(state, NoStemmingTag, setup().english, "english", TERMKIT_TAGS | TERMKIT_MULTIWORD, false);
}
BENCHMARK(BM_PluginNoStemmingTagEnglish)->Unit(benchmark::kMillisecond);

void BM_PluginMaxGroupsEnglish(benchmark::State& state) {
    request_loop(state, MaxGroups, setup().english, "english", 0, true);
}
BENCHMARK(BM_PluginMaxGroupsEnglish)->Unit(benchmark::kMillisecond);

void BM_PluginStemmingTagJapanese(benchmark::State& state) {
    request_loop(state, StemmingTag, setup().japanese, "japanese", TERMKIT_TAGS, false);
}
BENCHMARK(BM_PluginStemmingTagJapanese)->Unit(benchmark::kMillisecond);

void BM_PluginNoStemmingTagJapanese(benchmark::State& state) {
    request_loop(state, NoStemmingTag, setup().japanese, "japanese", TERMKIT_TAGS, false);
}
BENCHMARK(BM_PluginNoStemmingTagJapanese)->Unit(benchmark::kMillisecond);

void BM_PluginMaxGroupsJapanese(benchmark::State& state) {
    request_loop(state, MaxGroups, setup().japanese, "japanese", 0, true);
}
BENCHMARK(BM_PluginMaxGroupsJapanese)->Unit(benchmark::kMillisecond);

// The floor: the same bytes converted to UTF-16 by ICU and cut into words
// by its word break iterator.
void icu_floor(benchmark::State& state, const std::string& document, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &status);
    UBreakIterator* words = ubrk_open(UBRK_WORD, locale, nullptr, 0, &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU converter or word break iterator");
        return;
    }
    std::vector<UChar> units(document.size() + 1);
    unsigned long found = 0;
    for (auto _ : state) {
        const int32_t n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), document.data(),
                                        static_cast<int32_t>(document.size()), &status);
        ubrk_setText(words, units.data(), n, &status);
        for (int32_t b = ubrk_first(words); (b = ubrk_next(words)) != UBRK_DONE;)
            if (ubrk_getRuleStatus(words) != UBRK_WORD_NONE)
                ++found;
    }
    ubrk_close(words);
    ucnv_close(converter);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    state.SetItemsProcessed(static_cast<int64_t>(found));
}

// Entity requests over the engine's English installation: the example
// sentence, and a page (about 4 KB) of the English text with the sentence
// in front; beside StemmingTag on the same bytes (over the kit installation
// above).
struct entity_setup {
    velnor_test::resource_tree tree;
    std::string sentence = velnor_test::english_document;
    std::string page = sentence;

    entity_setup() {
        velnor_test::write_english_installation(tree.root());
        for (const std::string& p : termkit_bench::english_paragraphs()) {
            if (page.size() > 4096)
                break;
            page += "\n" + p;
        }
        char* failure =
            loadFinder(const_cast<char*>("english"), const_cast<char*>(tree.root().c_str()), nullptr);
        if (failure) {
            std::fprintf(stderr, "loadFinder: %s\n", reinterpret_cast<RETURN_INFO*>(failure)->tag);
            std::abort();
        }
    }
    ~entity_setup() { freeFinder(); }
};

entity_setup& entities() {
    static entity_setup s;
    return s;
}

void pellquist_loop(benchmark::State& state, const std::string& document) {
    std::string text = document;
    unsigned long records = 0;
    for (auto _ : state) {
        char* list = pellquist(&text[0], static_cast<long>(text.size()), 0, 0, nullptr, nullptr,
                               const_cast<char*>("english"), const_cast<char*>("cp_1252"), 0);
        const RETURN_INFO* head = reinterpret_cast<RETURN_INFO*>(list);
        if (head && head->term_l == -1) {
            state.SkipWithError(head->tag);
            freeList(list);
            return;
        }
        for (const RETURN_INFO* r = head; r; r = r->next)
            ++records;
        freeList(list);
    }
    state.counters["documents/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["records"] = static_cast<double>(records / state.iterations());
    state.counters["bytes"] = static_cast<double>(document.size());
}

void stemming_loop(benchmark::State& state, const std::string& document) {
    setup();
    std::string text = document;
    for (auto _ : state) {
        char* list = StemmingTag(&text[0], static_cast<int>(text.size()), const_cast<char*>("english"),
                                 const_cast<char*>("utf_8"), TERMKIT_TAGS | TERMKIT_MULTIWORD);
        benchmark::DoNotOptimize(list);
        freeList(list);
    }
    state.counters["documents/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PluginPellquistSentence(benchmark::State& state) { pellquist_loop(state, entities().sentence); }
BENCHMARK(BM_PluginPellquistSentence);
void BM_PluginPellquistPage(benchmark::State& state) { pellquist_loop(state, entities().page); }
BENCHMARK(BM_PluginPellquistPage);
void BM_PluginStemmingTagSentence(benchmark::State& state) { stemming_loop(state, entities().sentence); }
BENCHMARK(BM_PluginStemmingTagSentence);
void BM_PluginStemmingTagPage(benchmark::State& state) { stemming_loop(state, entities().page); }
BENCHMARK(BM_PluginStemmingTagPage);

// The records alone: the list StemmingTag gives for the English text, made
// again with the same mallocs (a record and three buffers of the sizes the
// plug-in took) and released with freeList. Any analysis returning that
// list pays this on top of the floor above.
void BM_RecordListEnglish(benchmark::State& state) {
    char* text = const_cast<char*>(setup().english.data());
    char* model = StemmingTag(text, static_cast<int>(setup().english.size()), const_cast<char*>("english"),
                              const_cast<char*>("utf_8"), TERMKIT_TAGS | TERMKIT_MULTIWORD);
    const termkit_bench::list_shape shape(model, false);
    freeList(model);
    for (auto _ : state)
        shape.remake_and_release(freeList);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup().english.size()));
}
BENCHMARK(BM_RecordListEnglish)->Unit(benchmark::kMillisecond);

void BM_IcuConvertAndBreakEnglish(benchmark::State& state) { icu_floor(state, setup().english, "en"); }
BENCHMARK(BM_IcuConvertAndBreakEnglish)->Unit(benchmark::kMillisecond);

void BM_IcuConvertAndBreakJapanese(benchmark::State& state) { icu_floor(state, setup().japanese, "ja"); }
BENCHMARK(BM_IcuConvertAndBreakJapanese)->Unit(benchmark::kMillisecond);

}  // namespace

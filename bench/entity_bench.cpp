// The post-processor: conjecture then aliasing over synthetic entities of a
// document (persons, companies, uncertain surnames, acronyms), as the finder
// runs them on the merged entity vector.

#include "entities/engine/pq_post_processor.h"
#include "tests/support/engine/entity_maker.h"
#include "tests/support/resources/aliasing_tables.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const aliasing_config& aliasing() {
    // Read once and kept for the program's life, and every iteration's post-processor shares it.
    // The generated text meets its tables: companies end in "Corp" and one mention kind is "IBM".
    static std::unique_ptr<aliasing_config> config = velnor_test::read_aliasing(
        {{{"titles", {{"mr"}, {"mrs"}, {"dr"}}},
          {"skip-words", {{"the"}, {"of"}}},
          {"abbreviations", {{"corp.", std::string("Corporation")}}},
          {"acronyms", {{"ibm", std::string("International Business Machines")}}},
          {"entity-types", {{"person"}}},
          {"company-descriptors", {{"inc"}, {"corp"}}}}});
    return *config;
}

// Joins random syllables from the 20 parts and raises the first letter: "bel" then "cor" gives
// "Belcor".
std::string name(std::mt19937& random, int syllables) {
    static const char* const parts[] = {"an", "bel", "cor", "dan", "el", "fen", "gar", "hol", "is", "jor",
                                        "kel", "lin", "mor", "nat", "or", "pel", "quin", "ros", "sel", "tam"};
    std::string n;
    for (int k = 0; k < syllables; ++k)
        n += parts[random() % 20];
    n[0] = static_cast<char>(n[0] - 'a' + 'A');
    return n;
}

// A document's worth of entities: about a third full person names, a third
// uncertain mentions of their surnames, the rest companies and acronyms.
void make_entities(velnor_test::entity_maker& make, int n, std::vector<CVPQ_Entity*>& out) {
    // With a fixed seed, a given n gives the same entities every time.
    std::mt19937 random(7);
    std::vector<std::string> first, last;
    for (int k = 0; k < 40; ++k)
        first.push_back(name(random, 2));
    // n/8 + 10 surnames (135 for n = 1000) serve n mentions, so surnames recur across full names,
    // bare mentions and companies.
    for (int k = 0; k < n / 8 + 10; ++k)
        last.push_back(name(random, 3));
    unsigned long offset = 0;
    for (int i = 0; i < n; ++i) {
        std::string text, category;
        // Six cases: 0 and 1 are full person names, 2 and 3 bare surnames split between PROP_MISC
        // and PROP_DROP, 4 companies and 5 the acronym.
        switch (random() % 6) {
        case 0:
        case 1:
            text = first[random() % first.size()] + " " + last[random() % last.size()];
            category = "PERSON";
            break;
        case 2:
        case 3:
            text = last[random() % last.size()];
            category = random() % 2 ? "PROP_MISC" : "PROP_DROP";
            break;
        case 4:
            text = last[random() % last.size()] + " Corp";
            category = "COMPANY";
            break;
        default:
            text = "IBM";
            category = "PROP_MISC";
            break;
        }
        // Each start offset lies five bytes past the previous text's end, and the last argument
        // rises by one every 20 entities.
        out.push_back(make.group_entity(text, category, offset, static_cast<unsigned long>(i / 20)));
        offset += text.size() + 5;
    }
}

void BM_ConjectureAndAliasing(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::size_t groups_made = 0;
    for (auto _ : state) {
        // Building the entities and destroying the maker are untimed. The post-processor's
        // construction, conjecture, aliasing and the destructors at the end of the body are timed.
        state.PauseTiming();
        auto make = std::make_unique<velnor_test::entity_maker>();
        std::vector<CVPQ_Entity*> entities;
        make_entities(*make, n, entities);
        state.ResumeTiming();
        pq_post_processor post(aliasing(), make->record, "english");
        // Conjecture runs first, on the same vector that aliasing then reads.
        post.perform_conjecture(entities);
        std::vector<pq_post_processor::entity_vector> groups;
        post.perform_aliasing(entities, groups);
        benchmark::DoNotOptimize(groups.data());
        groups_made = groups.size();
        state.PauseTiming();
        make.reset();
        state.ResumeTiming();
    }
    // Items are entities, so items per second count the entities handled.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["alias_groups"] = static_cast<double>(groups_made);
}
BENCHMARK(BM_ConjectureAndAliasing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

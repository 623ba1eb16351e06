// Lexicon lookup trees: union, priority union and composition over
// finite-state and client-dictionary leaves, sorted and de-duplicated
// results, the refusals of leaves and the return of pooled lexicons.
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/lexicon/lexicon.h"
#include "kit/lexicon/spec_lookup.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lexicon_test::as_text;
using lexicon_test::dictionary_markup;
using lexicon_test::show;
using lexicon_test::word_chars;
using strings = std::vector<std::string>;
using velnor::file_spec;
using velnor::lexicon_spec;

// A finite-state lexicon that answers from a table; counts its lookups.
class table_fsm : public velnor::fsm_word_lookup_interface {
public:
    std::map<std::string, strings> answers;
    bool analyzer_valid = true;
    int lookups = 0;

    bool valid_function_code(velnor::start_state_code code) const override {
        return code == 12 && analyzer_valid;
    }
    velnor::sequence<velnor::text>::iterator lookup(const velnor::text& word, velnor::start_state_code code,
                                                    bool inverse, bool first_only,
                                                    velnor::sequence<velnor::text>::iterator position,
                                                    velnor::suballocator& arena) override {
        EXPECT_EQ(code, 12);
        EXPECT_FALSE(inverse);
        EXPECT_FALSE(first_only);
        ++lookups;
        velnor::sequence<velnor::text>::iterator first = position;
        bool any = false;
        auto found = answers.find(show(word));
        if (found == answers.end())
            return position;
        for (const std::string& r : found->second) {
            std::vector<velnor::character> chars = word_chars(r);
            velnor::character* copy =
                static_cast<velnor::character*>(arena.allocate(chars.size() * sizeof(velnor::character) + 1));
            std::copy(chars.begin(), chars.end(), copy);
            auto at = position.insert_before(velnor::text(copy, chars.size()));
            if (!any) first = at;
            any = true;
        }
        return first;
    }
};

// Resources by file type: finite-state tables, dictionaries from markup.
class table_resources : public velnor::lexicon_resources_interface {
public:
    std::map<std::string, table_fsm> fsms;
    std::map<std::string, std::string> dictionary_files;
    std::map<std::string, int> out;  // pooled lexicons handed out and not back
    std::string failing_dictionary;

    velnor::memory_allocator_interface& get_memory_allocator() const override { return memory; }
    const velnor::dictionary& get_dictionary(const velnor::resource_spec_interface& spec, const char*,
                                             const char*) override {
        std::string type = type_of(spec);
        if (type == failing_dictionary)
            throw velnor::resource_absent("no such dictionary", type.c_str());
        std::unique_ptr<velnor::dictionary>& d = dictionaries[type];
        if (!d) d = lexicon_test::load_dictionary(platform.get(), dictionary_files.at(type));
        return *d;
    }
    velnor::fsm_word_lookup_interface& get_fsm_lexicon(const velnor::resource_spec_interface& spec,
                                                       const char*, const char*) override {
        std::string type = type_of(spec);
        ++out[type];
        return fsms[type];
    }
    void release_fsm_lexicon(velnor::fsm_word_lookup_interface& lexicon, const velnor::resource_spec_interface& spec,
                             const char*, const char*) override {
        std::string type = type_of(spec);
        EXPECT_EQ(&lexicon, &fsms[type]);
        --out[type];
    }
    const char* get_spec_identification(const velnor::resource_spec_interface& spec, const char* language,
                                        const char*) override {
        identification = std::string(language) + "-std." + type_of(spec);
        return identification.c_str();
    }
    int total_out() const {
        int n = 0;
        for (const auto& o : out) n += o.second;
        return n;
    }

private:
    static std::string type_of(const velnor::resource_spec_interface& spec) {
        return dynamic_cast<const file_spec&>(spec).type();
    }
    mutable velnor::new_delete_memory_allocator memory;
    lexicon_test::quiet_platform platform;
    std::map<std::string, std::unique_ptr<velnor::dictionary>> dictionaries;
    std::string identification;
};

// Looks a word up through a lexicon before a marker; checks the returned
// iterator is the first result.
strings lexicon_lookup(velnor::lexicon& lex, const std::string& word) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    std::vector<velnor::character> marker_chars = word_chars("~marker");
    results.push_back(as_text(marker_chars));
    auto marker = results.begin();
    std::vector<velnor::character> w = word_chars(word);
    auto first = lex.lookup(as_text(w), marker, arena);
    EXPECT_TRUE(first == results.begin()) << word;
    strings shown;
    for (auto i = results.begin(); i != marker; ++i) shown.push_back(show(*i));
    return shown;
}

// The same through the tree's root alone: the order the nodes give.
strings tree_lookup(velnor::spec_lookup& root, const std::string& word) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    std::vector<velnor::character> marker_chars = word_chars("~marker");
    results.push_back(as_text(marker_chars));
    auto marker = results.begin();
    std::vector<velnor::character> w = word_chars(word);
    auto first = root.lookup(marker, arena, as_text(w));
    EXPECT_TRUE(first == results.begin()) << word;
    strings shown;
    for (auto i = results.begin(); i != marker; ++i) shown.push_back(show(*i));
    return shown;
}

const file_spec fsm_a("std", "a"), fsm_b("std", "b"), fsm_c("std", "c");
const file_spec dict_d("std", "d-cd");

TEST(LexiconTree, SimpleUnionPutsEachChildInFrontAndTheLexiconSortsAndDeduplicates) {
    table_resources r;
    r.fsms["a"].answers = {{"x", {"a", "zz"}}};
    r.fsms["b"].answers = {{"x", {"bc"}}};
    r.fsms["c"].answers = {{"x", {"a"}}, {"y", {"only"}}};
    lexicon_spec spec(lexicon_spec::simple_union, fsm_a, fsm_b);
    spec.add(fsm_c);
    velnor::lexicon lex(r, spec, "english", nullptr, nullptr, false, false);

    std::unique_ptr<velnor::spec_lookup> tree(lex.create_spec_lookup(spec, false, false));
    EXPECT_EQ(tree_lookup(*tree, "x"), (strings{"a", "bc", "a", "zz"}));
    EXPECT_EQ(lexicon_lookup(lex, "x"), (strings{"a", "bc", "zz"}));
    EXPECT_EQ(lexicon_lookup(lex, "y"), strings{"only"});
    EXPECT_EQ(lexicon_lookup(lex, "none"), strings{});
    EXPECT_EQ(lex.get_lexicon_spec(), spec);
    EXPECT_STREQ(lex.language(), "english");
    EXPECT_STREQ(lex.directory(), "");
}

TEST(LexiconTree, PriorityUnionStopsAtTheFirstChildThatFindsAnything) {
    table_resources r;
    r.fsms["a"].answers = {{"w", {"first"}}};
    r.fsms["b"].answers = {{"x", {"x2", "x1"}}, {"w", {"second"}}};
    r.fsms["c"].answers = {{"x", {"third"}}};
    lexicon_spec spec(lexicon_spec::priority_union, fsm_a, fsm_b);
    spec.add(fsm_c);
    velnor::lexicon lex(r, spec, "english", "sub", nullptr, false, false);

    EXPECT_EQ(lexicon_lookup(lex, "x"), (strings{"x1", "x2"}));
    EXPECT_EQ(r.fsms["c"].lookups, 0);
    EXPECT_EQ(lexicon_lookup(lex, "w"), strings{"first"});
    EXPECT_EQ(r.fsms["b"].lookups, 1);
    EXPECT_EQ(lexicon_lookup(lex, "none"), strings{});
    EXPECT_EQ(r.fsms["c"].lookups, 1);
}

TEST(LexiconTree, CompositionFeedsEveryFormToTheNextChild) {
    table_resources r;
    r.dictionary_files["d-cd"] =
        dictionary_markup().list("explicit-pair-list").item("went", "analysis", "go").item("goes", "analysis", "go").str();
    r.fsms["b"].answers = {{"go", {"goes", "go"}}};
    r.fsms["a"].answers = {{"ran", {"run", "runt"}}, {"run", {"run[V]"}}, {"rom", {"r1", "r2"}}, {"r2", {"out"}}};
    r.fsms["c"].answers = {{"run[V]", {"RUN"}}};

    lexicon_spec dict_then_fsm(lexicon_spec::composition, dict_d, fsm_b);
    velnor::lexicon lex(r, dict_then_fsm, "english", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(lex, "went"), (strings{"go", "goes"}));
    EXPECT_EQ(lexicon_lookup(lex, "go"), strings{});  // the first step has no form

    // ran -> run, runt; only run goes on, yet it is not the last form.
    lexicon_spec twice(lexicon_spec::composition, fsm_a, fsm_a);
    velnor::lexicon lex2(r, twice, "english", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(lex2, "ran"), strings{"run[V]"});
    // rom -> r1, r2; the last form goes on.
    EXPECT_EQ(lexicon_lookup(lex2, "rom"), strings{"out"});

    twice.add(fsm_c);
    velnor::lexicon lex3(r, twice, "english", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(lex3, "ran"), strings{"RUN"});
    EXPECT_EQ(lexicon_lookup(lex3, "rom"), strings{});
}

TEST(LexiconTree, CompositionMemoryDoesNotBuildUpOverLookups) {
    table_resources r;
    r.fsms["a"].answers = {{"x", {"y1", "y2", "y3"}}, {"y1", {"z"}}, {"y2", {"z"}}, {"y3", {"z"}}};
    lexicon_spec spec(lexicon_spec::composition, fsm_a, fsm_a);
    velnor::lexicon lex(r, spec, "english", nullptr, nullptr, false, false);
    std::unique_ptr<velnor::spec_lookup> tree(lex.create_spec_lookup(spec, false, false));
    auto& composition = dynamic_cast<velnor::composition_spec_lookup&>(*tree);

    EXPECT_EQ(tree_lookup(composition, "x"), (strings{"z", "z", "z"}));
    unsigned long after_one = composition.working_memory();
    for (int i = 0; i < 2000; ++i) tree_lookup(composition, "x");
    EXPECT_EQ(composition.working_memory(), after_one);
}

TEST(LexiconTree, DictionaryLeavesAndFsmLeavesMixInOneTree) {
    table_resources r;
    r.dictionary_files["d-cd"] = dictionary_markup()
                                     .list("tag-stem-list")
                                     .item("saw[Verb]", "stem", "see")
                                     .list("multiword-list")
                                     .item("New York")
                                     .str();
    r.fsms["a"].answers = {{"saw<Verb>", {"saw"}}, {"New", {"new"}}};
    lexicon_spec spec(lexicon_spec::simple_union, dict_d, fsm_a);
    velnor::lexicon lex(r, spec, "english", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(lex, "saw<Verb>"), (strings{"saw", "see"}));
    EXPECT_EQ(lexicon_lookup(lex, "New"), (strings{"new", "<Prefix>"}));
    EXPECT_EQ(lexicon_lookup(lex, "New York"), strings{"<Complete>"});
}

TEST(LexiconTree, LeavesThatCannotAnswerWordLookupsAreRefused) {
    class odd_spec : public velnor::resource_spec_interface {
    public:
        resource_type get_type() const override { return static_cast<resource_type>(7); }
        resource_spec_interface* make_copy(velnor::memory_allocator_interface&) const override {
            return new odd_spec();
        }
        bool operator==(const resource_spec_interface& o) const override {
            return dynamic_cast<const odd_spec*>(&o) != nullptr;
        }
    };
    const std::string expected = "Only client dictionaries and fsm_lexicons are valid types for lexicon_spec";
    file_spec config("std", "config");
    odd_spec odd;
    const velnor::resource_spec_interface* leaves[] = {&config, &odd};
    for (const velnor::resource_spec_interface* leaf : leaves) {
        table_resources r;
        lexicon_spec spec(lexicon_spec::simple_union, fsm_a, *leaf);
        try {
            velnor::lexicon lex(r, spec, "english", nullptr, nullptr, false, false);
            ADD_FAILURE() << "built";
        } catch (const velnor::assertion_failure& e) {
            EXPECT_EQ(e.what(), expected);
        }
        // The finite-state leaf built before the refusal gave its lexicon back.
        EXPECT_EQ(r.total_out(), 0);
    }
}

TEST(LexiconTree, AnIndexWithoutAnalyzerIsMangledAndItsLexiconGoesBack) {
    table_resources r;
    r.fsms["b"].analyzer_valid = false;
    lexicon_spec spec(lexicon_spec::composition, fsm_a, fsm_b);
    try {
        velnor::lexicon lex(r, spec, "german", "dir", nullptr, false, false);
        ADD_FAILURE() << "built";
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.what(), "All resources must  be valid with the  start_state_code of \"analyzer\" ");
        EXPECT_STREQ(e.resource_name(), "german-std.b");
    }
    EXPECT_EQ(r.out["a"], 0);
    EXPECT_EQ(r.out["b"], 0);
}

TEST(LexiconTree, PooledLexiconsAreHeldForTheTreesLifeAndGivenBackOnAnyFailure) {
    table_resources r;
    r.dictionary_files["d-cd"] = dictionary_markup().list("explicit-pair-list").item("k").str();
    {
        lexicon_spec spec(lexicon_spec::simple_union, fsm_a, fsm_b);
        spec.add(lexicon_spec(dict_d));
        lexicon_spec inner(lexicon_spec::priority_union, fsm_a, fsm_c);
        spec.add(inner);
        velnor::lexicon lex(r, spec, "english", nullptr, nullptr, false, false);
        EXPECT_EQ(r.out["a"], 2);
        EXPECT_EQ(r.out["b"], 1);
        EXPECT_EQ(r.out["c"], 1);
    }
    EXPECT_EQ(r.total_out(), 0);

    r.failing_dictionary = "d-cd";
    lexicon_spec spec(lexicon_spec::composition, fsm_a, fsm_b);
    spec.add(lexicon_spec(dict_d));
    EXPECT_THROW(velnor::lexicon(r, spec, "english", nullptr, nullptr, false, false), velnor::resource_absent);
    EXPECT_EQ(r.total_out(), 0);
}

TEST(LexiconTree, MorphologicalLanguagesNeedTheirAnalyserUnlessAlphabeticOnly) {
    for (const char* language : {"simplified-chinese", "traditional-chinese", "japanese", "thai"}) {
        table_resources r;
        r.fsms["a"].answers = {{"x", {"y"}}};
        lexicon_spec spec(fsm_a);
        try {
            velnor::lexicon lex(r, spec, language, nullptr, nullptr, false, false);
            ADD_FAILURE() << language;
        } catch (const velnor::language_not_supported& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The morphological analyser for the language ") + language + " is not installed");
        }
        EXPECT_EQ(r.total_out(), 0);
        velnor::lexicon lex(r, spec, language, nullptr, nullptr, true, true);
        EXPECT_EQ(lexicon_lookup(lex, "x"), strings{"y"}) << language;
    }
    table_resources r;
    r.fsms["a"].answers = {{"x", {"y"}}};
    velnor::lexicon korean(r, lexicon_spec(fsm_a), "korean", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(korean, "x"), strings{"y"});
}

TEST(LexiconCase, SimpleMappingsLeaveUnmappedCharactersAlone) {
    struct case_row {
        std::uint32_t c, lower, upper;
    } rows[] = {
        {'A', 'a', 'A'}, {'z', 'z', 'Z'}, {0xC9, 0xE9, 0xC9}, {0x3A3, 0x3C3, 0x3A3},
        {0xDF, 0xDF, 0xDF}, {'7', '7', '7'}, {0x4E00, 0x4E00, 0x4E00}, {0x130, 0x69, 0x130},
    };
    for (const case_row& row : rows) {
        EXPECT_EQ(velnor::to_lower_case(velnor::character(row.c)).code(), row.lower) << row.c;
        EXPECT_EQ(velnor::to_upper_case(velnor::character(row.c)).code(), row.upper) << row.c;
    }
}

}  // namespace

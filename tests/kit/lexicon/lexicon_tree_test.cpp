// Lexicon lookup trees: union, priority union and composition over
// finite-state and client-dictionary leaves, sorted and de-duplicated
// results, the refusals of leaves and the return of pooled lexicons.
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"
#include "kit/lexicon/lookup_tree.h"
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

// A node that answers from a table and counts its lookups; stands for any
// child of the inner nodes.
class table_lookup : public velnor::spec_lookup {
public:
    explicit table_lookup(std::map<std::string, strings> a) : answers(std::move(a)) {}
    // Results keyed by the shown form of the looked-up word; a word with no key gets nothing
    // inserted.
    std::map<std::string, strings> answers;
    // Counts every call, misses included, so a test can tell whether an inner node asked this
    // child at all.
    int lookups = 0;

    // Inserts each answer for the word before `position`, in table order, and returns the first
    // inserted, or `position` unchanged on a miss. For example, answers {"x": {"a", "zz"}} with
    // `position` at a marker give a, zz, marker, and the returned iterator is at "a".
    velnor::sequence<velnor::text>::iterator lookup(velnor::sequence<velnor::text>::iterator position,
                                                    velnor::suballocator& arena,
                                                    const velnor::text& word) override {
        ++lookups;
        velnor::sequence<velnor::text>::iterator first = position;
        bool any = false;
        auto found = answers.find(show(word));
        if (found == answers.end())
            return position;
        for (const std::string& r : found->second) {
            std::vector<velnor::character> chars = word_chars(r);
            // The characters are copied into the arena so the text stays valid after the local
            // vector goes out of scope.
            auto* copy = static_cast<velnor::character*>(arena.allocate(chars.size() * sizeof(velnor::character) + 1));
            std::copy(chars.begin(), chars.end(), copy);
            auto at = position.insert_before(velnor::text(copy, chars.size()));
            // Only the first insertion is recorded, so the caller gets the front of this child's
            // results rather than the last one added.
            if (!any) first = at;
            any = true;
        }
        return first;
    }
    // A fixed size per child, so a node over three of these can be checked for a total of 30.
    unsigned long get_bytes_allocated() const override { return 10; }
};

// Resources by file type: finite-state indexes written from descriptions,
// dictionaries from markup. Every finite-state lexicon handed out is a new
// one and is counted until it comes back.
class table_resources : public velnor::lexicon_resources_interface {
public:
    // Finite-state descriptions keyed by file type; each is written and loaded as an index on the
    // first request for that type.
    std::map<std::string, std::string> fsm_images;
    // Dictionary markup keyed by file type, loaded once and then served from the cache.
    std::map<std::string, std::string> dictionary_files;
    // Per type, the lexicons handed out and not yet released; a type that was never requested
    // reads 0.
    std::map<std::string, int> out;
    // A file type whose dictionary request throws resource_absent, to fail a tree part-way through
    // building.
    std::string failing_dictionary;

    velnor::memory_allocator_interface& get_memory_allocator() const override { return memory; }
    // Unknown types make `at` throw std::out_of_range; known types are loaded once, and the same
    // dictionary reference is returned on every later call.
    const velnor::dictionary& get_dictionary(const velnor::resource_spec_interface& spec, const char*,
                                             const char*) override {
        std::string type = type_of(spec);
        if (type == failing_dictionary)
            throw velnor::resource_absent("no such dictionary", type.c_str());
        // A reference into the map, so the loaded dictionary is stored in place and found again on
        // the next request.
        std::unique_ptr<velnor::dictionary>& d = dictionaries[type];
        if (!d) d = lexicon_test::load_dictionary(platform.get(), dictionary_files.at(type));
        return *d;
    }
    // The index is cached per type, but every call builds a new lexicon. So two leaves of the same
    // type raise that type's count to 2, and each lexicon must come back separately.
    velnor::fsm_lexicon& get_fsm_lexicon(const velnor::resource_spec_interface& spec, const char*,
                                         const char*) override {
        std::string type = type_of(spec);
        std::unique_ptr<velnor::fsmindex>& index = indexes[type];
        if (!index) index = lexicon_test::load_index(lexicon_test::write_fsm_image(fsm_images.at(type)));
        lexicons.emplace_back(new velnor::fsm_lexicon(memory, *index, 1024, 1024, 100));
        owners[lexicons.back().get()] = type;
        ++out[type];
        return *lexicons.back();
    }
    // Checks that the lexicon comes back under the spec type it was handed out for, then only
    // lowers the count. The lexicon itself stays owned by `lexicons`.
    void release_fsm_lexicon(velnor::fsm_lexicon& lexicon, const velnor::resource_spec_interface& spec,
                             const char*, const char*) override {
        EXPECT_EQ(owners.at(&lexicon), type_of(spec));
        --out[type_of(spec)];
    }
    // Builds language + "-std." + type. For example, "german" with type "b" gives "german-std.b",
    // the resource name expected in a mangled-index failure. The pointer is valid only until the
    // next call.
    const char* get_spec_identification(const velnor::resource_spec_interface& spec, const char* language,
                                        const char*) override {
        identification = std::string(language) + "-std." + type_of(spec);
        return identification.c_str();
    }
    // Zero means every lexicon handed out has been released.
    int total_out() const {
        int n = 0;
        for (const auto& o : out) n += o.second;
        return n;
    }

private:
    // The reference cast throws std::bad_cast if the spec is not a file_spec.
    static std::string type_of(const velnor::resource_spec_interface& spec) {
        return dynamic_cast<const file_spec&>(spec).type();
    }
    // Mutable because the const getter returns a non-const reference to it.
    mutable velnor::new_delete_memory_allocator memory;
    lexicon_test::quiet_platform platform;
    std::map<std::string, std::unique_ptr<velnor::dictionary>> dictionaries;
    std::map<std::string, std::unique_ptr<velnor::fsmindex>> indexes;
    // Keeps every lexicon alive until the resources object is destroyed, so the addresses stored
    // in `owners` stay valid after release.
    std::vector<std::unique_ptr<velnor::fsm_lexicon>> lexicons;
    std::map<const velnor::fsm_lexicon*, std::string> owners;
    // Backs the C string returned by get_spec_identification.
    std::string identification;
};

// An acceptor index: words with their tags.
std::string acceptor(const std::string& words) {
    // The header allows only lowercase letters, so a word such as "X!" cannot match. The tags
    // listed are the only ones the word lines may use.
    return "special *TAGSEP* EOS\nalphabet abcdefghijklmnopqrstuvwxyz\ntag A BC Z Only Verb\n" + words;
}

// Looks a word up through a lexicon before a marker; checks the returned
// iterator is the first result.
strings lexicon_lookup(velnor::lexicon& lex, const std::string& word) {
    velnor::suballocator arena(1024, 2.0f);
    // The marker is pushed first and results are inserted before it. Everything from begin up to
    // the marker is therefore exactly what the lookup added.
    velnor::sequence<velnor::text> results(arena);
    std::vector<velnor::character> marker_chars = word_chars("~marker");
    results.push_back(as_text(marker_chars));
    auto marker = results.begin();
    std::vector<velnor::character> w = word_chars(word);
    auto first = lex.lookup(as_text(w), marker, arena);
    // On a miss nothing is inserted, so the returned iterator must be the marker itself, which is
    // also begin.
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

// These types name the entries of fsm_images; the two below name entries of dictionary_files.
const file_spec fsm_a("std", "a"), fsm_b("std", "b"), fsm_c("std", "c");
const file_spec dict_d("std", "d-cd"), dict_e("std", "e-cd");

// The inner nodes over table children, each child owned by its node.
struct node_with_children {
    std::unique_ptr<velnor::spec_lookup> node;
    std::vector<table_lookup*> children;
    node_with_children(velnor::spec_lookup* n, std::vector<std::map<std::string, strings>> tables) : node(n) {
        for (auto& t : tables) {
            children.push_back(new table_lookup(t));
            node->add(children.back());
        }
    }
};

TEST(LookupNodes, SimpleUnionPutsEachChildInFrontOfThoseBefore) {
    // Each child inserts in front of what the earlier children put in. Child 1 gives [a, zz],
    // child 2 makes it [bc, a, zz], and child 3 makes it [a, bc, a, zz]. The duplicate "a" is
    // kept.
    node_with_children u(new velnor::simple_union_spec_lookup(),
                         {{{"x", {"a", "zz"}}}, {{"x", {"bc"}}}, {{"x", {"a"}}, {"y", {"only"}}}});
    EXPECT_EQ(tree_lookup(*u.node, "x"), (strings{"a", "bc", "a", "zz"}));
    EXPECT_EQ(tree_lookup(*u.node, "y"), strings{"only"});
    EXPECT_EQ(tree_lookup(*u.node, "none"), strings{});
    // Three table children at 10 each.
    EXPECT_EQ(u.node->get_bytes_allocated(), 30u);
}

TEST(LookupNodes, PriorityUnionStopsAtTheFirstChildThatFindsAnything) {
    // For "x", child 1 misses, child 2 answers, and child 3 is never asked.
    node_with_children p(new velnor::priority_union_spec_lookup(),
                         {{{"w", {"first"}}}, {{"x", {"x2", "x1"}}, {"w", {"second"}}}, {{"x", {"third"}}}});
    EXPECT_EQ(tree_lookup(*p.node, "x"), (strings{"x2", "x1"}));
    EXPECT_EQ(p.children[2]->lookups, 0);
    // Child 1 answers "w", so child 2's count stays at the 1 left by the lookup of "x".
    EXPECT_EQ(tree_lookup(*p.node, "w"), strings{"first"});
    EXPECT_EQ(p.children[1]->lookups, 1);
    // A word nobody knows is passed through all three children, so child 3 is finally asked once.
    EXPECT_EQ(tree_lookup(*p.node, "none"), strings{});
    EXPECT_EQ(p.children[2]->lookups, 1);
}

TEST(LookupNodes, CompositionFeedsEveryFormToTheNextChild) {
    struct composition_case {
        std::vector<std::map<std::string, strings>> steps;
        const char* word;
        strings expected;
    } cases[] = {
        {{{{"went", {"go"}}}, {{"go", {"go", "goes"}}}}, "went", {"go", "goes"}},
        {{{{"went", {"go"}}}, {{"go", {"go", "goes"}}}}, "go", {}},
        // Only the first form goes on through the second step.
        {{{{"ran", {"run", "runt"}}}, {{"run", {"run-v"}}}}, "ran", {"run-v"}},
        {{{{"rom", {"r1", "r2"}}}, {{"r2", {"out"}}}}, "rom", {"out"}},
        {{{{"ran", {"run", "runt"}}}, {{"run", {"a", "b"}}, {"runt", {"c"}}}, {{"b", {"B"}}, {"c", {"C"}}}},
         "ran", {"B", "C"}},
        {{{{"ran", {"run"}}}, {{"run", {"a"}}}, {{"b", {"B"}}}}, "ran", {}},
        {{{{"x", {"x"}}}}, "x", {"x"}},
    };
    for (const composition_case& c : cases) {
        node_with_children n(new velnor::composition_spec_lookup(), c.steps);
        EXPECT_EQ(tree_lookup(*n.node, c.word), c.expected) << c.word;
    }
    // A composition with no steps gives no results.
    velnor::composition_spec_lookup empty;
    EXPECT_EQ(tree_lookup(empty, "x"), strings{});
}

// The three intermediate forms y1, y2, y3 use working memory. After 2000 more lookups the figure
// must still equal the one after the first.
TEST(LookupNodes, CompositionMemoryDoesNotBuildUpOverLookups) {
    auto* composition = new velnor::composition_spec_lookup();
    node_with_children n(composition, {{{"x", {"y1", "y2", "y3"}}}, {{"y1", {"z"}}, {"y2", {"z"}}, {"y3", {"z"}}}});
    EXPECT_EQ(tree_lookup(*composition, "x"), (strings{"z", "z", "z"}));
    unsigned long after_one = composition->working_memory();
    for (int i = 0; i < 2000; ++i) tree_lookup(*composition, "x");
    EXPECT_EQ(composition->working_memory(), after_one);
}

TEST(LexiconTree, LookupsAreSortedShorterFirstAndWithoutDuplicates) {
    table_resources r;
    r.fsm_images["a"] = acceptor("word x -> A Z\n");
    r.fsm_images["b"] = acceptor("word x -> BC\n");
    r.fsm_images["c"] = acceptor("word x -> A\nword y -> Only\n");
    lexicon_spec spec(lexicon_spec::simple_union, fsm_a, fsm_b);
    spec.add(fsm_c);
    velnor::lexicon lex(r, spec, "english", nullptr, nullptr, false, false);

    std::unique_ptr<velnor::spec_lookup> tree(lex.create_spec_lookup(spec, false, false));
    // The raw tree keeps child order and the duplicate "<A>".
    EXPECT_EQ(tree_lookup(*tree, "x"), (strings{"<A>", "<BC>", "<A>", "<Z>"}));
    // The lexicon de-duplicates and sorts shorter first: "<A>" and "<Z>" (3 characters) come
    // before "<BC>" (4), and "<A>" comes before "<Z>".
    EXPECT_EQ(lexicon_lookup(lex, "x"), (strings{"<A>", "<Z>", "<BC>"}));
    EXPECT_EQ(lexicon_lookup(lex, "y"), strings{"<Only>"});
    EXPECT_EQ(lexicon_lookup(lex, "none"), strings{});
    EXPECT_EQ(lexicon_lookup(lex, "X!"), strings{});  // outside the alphabet
    EXPECT_TRUE(lex.get_lexicon_spec() == spec);
    EXPECT_STREQ(lex.language(), "english");
    // Built with a null directory, the lexicon reports an empty one.
    EXPECT_STREQ(lex.directory(), "");
}

TEST(LexiconTree, DictionaryAndFsmLeavesInUnionsAndCompositions) {
    table_resources r;
    r.dictionary_files["d-cd"] = dictionary_markup()
                                     .list("tag-stem-list")
                                     .item("saw[Verb]", "stem", "see")
                                     .list("explicit-pair-list")
                                     .item("went", "analysis", "go")
                                     .list("multiword-list")
                                     .item("new york")
                                     .str();
    r.dictionary_files["e-cd"] =
        dictionary_markup().list("explicit-pair-list").item("go", "analysis", "goes").item("go").str();
    r.fsm_images["a"] = acceptor("word saw -> Verb\nword new -> Only\nword go -> Verb\n");

    lexicon_spec either(lexicon_spec::simple_union, dict_d, fsm_a);
    velnor::lexicon lex(r, either, "english", nullptr, nullptr, false, false);
    // "saw<Verb>" matches the tag-stem item and gives its stem; plain "saw" is answered only by
    // the finite-state leaf.
    EXPECT_EQ(lexicon_lookup(lex, "saw<Verb>"), strings{"see"});
    EXPECT_EQ(lexicon_lookup(lex, "saw"), strings{"<Verb>"});
    // "new" is tagged by the finite-state leaf and marked as the start of the multiword entry "new
    // york".
    EXPECT_EQ(lexicon_lookup(lex, "new"), (strings{"<Only>", "<Prefix>"}));
    EXPECT_EQ(lexicon_lookup(lex, "new york"), strings{"<Complete>"});

    lexicon_spec then(lexicon_spec::composition, dict_d, dict_e);
    velnor::lexicon composed(r, then, "english", nullptr, nullptr, false, false);
    // went → go in the first dictionary, then go → go, goes in the second.
    EXPECT_EQ(lexicon_lookup(composed, "went"), (strings{"go", "goes"}));
    EXPECT_EQ(lexicon_lookup(composed, "go"), strings{});

    // A third finite-state step maps "go" to <Verb>; "goes" is not in that index, so a single
    // result remains.
    then.add(fsm_a);
    velnor::lexicon to_tags(r, then, "english", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(to_tags, "went"), strings{"<Verb>"});
}

TEST(LexiconTree, LeavesThatCannotAnswerWordLookupsAreRefused) {
    class odd_spec : public velnor::resource_spec_interface {
    public:
        // A type number that is neither a client dictionary nor an fsm_lexicon.
        resource_type get_type() const override { return static_cast<resource_type>(7); }
        // Returns a new odd_spec and ignores the allocator.
        resource_spec_interface* make_copy(velnor::memory_allocator_interface&) const override {
            return new odd_spec();
        }
        // Any two odd_specs compare equal.
        bool operator==(const resource_spec_interface& o) const override {
            return dynamic_cast<const odd_spec*>(&o) != nullptr;
        }
    };
    const std::string expected = "Only client dictionaries and fsm_lexicons are valid types for lexicon_spec";
    file_spec config("std", "config");
    odd_spec odd;
    // One file_spec of an unaccepted type and one spec of a foreign class. Each is placed after
    // fsm_a, so a lexicon is already out when the refusal comes.
    const velnor::resource_spec_interface* leaves[] = {&config, &odd};
    for (const velnor::resource_spec_interface* leaf : leaves) {
        table_resources r;
        r.fsm_images["a"] = acceptor("word x -> A\n");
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

// Leaf a loads, then leaf b is refused. The error names b through get_spec_identification, and
// both counts must be back at 0.
TEST(LexiconTree, AnIndexWithoutAnalyzerIsMangledAndItsLexiconGoesBack) {
    table_resources r;
    r.fsm_images["a"] = acceptor("word x -> A\n");
    // An index whose only machine is the grouper's.
    r.fsm_images["b"] = acceptor("machine grouper\nword x -> A\n");
    lexicon_spec spec(lexicon_spec::composition, fsm_a, fsm_b);
    try {
        velnor::lexicon lex(r, spec, "german", "dir", nullptr, false, false);
        ADD_FAILURE() << "built";
    } catch (const velnor::resource_mangled& e) {
        // The doubled spaces are part of the message and must match exactly.
        EXPECT_STREQ(e.what(), "All resources must  be valid with the  start_state_code of \"analyzer\" ");
        EXPECT_STREQ(e.resource_name(), "german-std.b");
    }
    EXPECT_EQ(r.out["a"], 0);
    EXPECT_EQ(r.out["b"], 0);
}

// Type a appears twice, in the outer union and in the inner priority union, so two separate
// lexicons of type a are out. Dictionaries are not counted.
TEST(LexiconTree, PooledLexiconsAreHeldForTheTreesLifeAndGivenBackOnAnyFailure) {
    table_resources r;
    r.dictionary_files["d-cd"] = dictionary_markup().list("explicit-pair-list").item("k").str();
    for (const char* type : {"a", "b", "c"}) r.fsm_images[type] = acceptor("word x -> A\n");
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
    // Leaving the scope destroys the lexicon, which releases all four.
    EXPECT_EQ(r.total_out(), 0);

    r.failing_dictionary = "d-cd";
    lexicon_spec spec(lexicon_spec::composition, fsm_a, fsm_b);
    spec.add(lexicon_spec(dict_d));
    // a and b are already handed out when the dictionary request throws, and both must be given
    // back.
    EXPECT_THROW(velnor::lexicon(r, spec, "english", nullptr, nullptr, false, false), velnor::resource_absent);
    EXPECT_EQ(r.total_out(), 0);
}

TEST(LexiconTree, MorphologicalLanguagesNeedTheirAnalyserUnlessAlphabeticOnly) {
    // With the last two arguments false, each of these languages is refused, and no lexicon may be
    // left out.
    for (const char* language : {"simplified-chinese", "traditional-chinese", "japanese", "thai"}) {
        table_resources r;
        r.fsm_images["a"] = acceptor("word x -> A\n");
        lexicon_spec spec(fsm_a);
        try {
            velnor::lexicon lex(r, spec, language, nullptr, nullptr, false, false);
            ADD_FAILURE() << language;
        } catch (const velnor::language_not_supported& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The morphological analyser for the language ") + language + " is not installed");
        }
        EXPECT_EQ(r.total_out(), 0);
        // With the last two arguments true, the same spec builds and answers lookups.
        velnor::lexicon lex(r, spec, language, nullptr, nullptr, true, true);
        EXPECT_EQ(lexicon_lookup(lex, "x"), strings{"<A>"}) << language;
    }
    table_resources r;
    r.fsm_images["a"] = acceptor("word x -> A\n");
    // Korean is accepted with both arguments false.
    velnor::lexicon korean(r, lexicon_spec(fsm_a), "korean", nullptr, nullptr, false, false);
    EXPECT_EQ(lexicon_lookup(korean, "x"), strings{"<A>"});
}

// Each row gives a character with its expected lower and upper case. A row whose expected value
// equals the character itself in one or both directions checks that a character without a simple
// mapping there is left unchanged.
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

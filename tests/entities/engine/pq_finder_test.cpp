// The finder end to end over the English installation of the test tree,
// and the pipeline's own steps: detection, groupers, sentence numbers of
// catalog matches.

#include "entities/engine/pq_finder.h"

#include "entities/engine/kit_failures.h"
#include "entities/engine/pq_finder_impl.h"
#include "entities/engine/pq_groupers.h"
#include "entities/resources/pq_name_catalog.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "tests/entities/resources/engine_files_fixture.h"
#include "tests/support/analysis/on_threads.h"
#include "tests/support/engine/english_fixture.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> strings;

// Copies by length rather than up to a terminating zero, and shows "NULL" for an absent string or
// one without data, so that a row still prints when a field is empty.
std::string text_of(const PQ_String* s) { return s && s->data() ? std::string(s->data(), s->length()) : "NULL"; }

// "text CATEGORY method confidence offset+length "canonical"... {sub-entity}..."
strings rows(const PQ_EntityList& list) {
    strings out;
    for (const PQ_Entity* e = list.first_entity(); e != list.last_entity(); e = e->next()) {
        std::string row = text_of(e->first_pqRecord()->entityName) + " " +
                          text_of(e->first_pqRecord()->entityCategory) + " " + std::to_string(e->method()) + " " +
                          std::to_string(e->confidence()) + " " + std::to_string(e->offset()) + "+" +
                          std::to_string(e->length());
        // Each name-catalog record adds its entity name in quotes after the fixed fields.
        for (const PQ_EntityPair* p = e->first_nameCatalogRecord(); p; p = p->next())
            row += " \"" + text_of(p->entityName) + "\"";
        // Sub-entities are rendered by the same function and wrapped in braces, which gives the
        // "{Mr PERSON_POS 0 0 0+2}" inside the first expected row.
        for (const std::string& sub : rows(*e->sub_entities()))
            row += " {" + sub + "}";
        out.push_back(row);
    }
    return out;
}

// Each alias group as its members' texts joined by "|".
strings groups(const PQ_AliasList& aliases) {
    strings out;
    // Walks the alias lists, and each list's members, by next() until null; a group is its members
    // in list order.
    for (const PQ_EntityList* l = aliases.first_entity_list(); l; l = l->next()) {
        std::string g;
        for (const PQ_Entity* e = l->first_entity(); e; e = e->next())
            g += (g.empty() ? "" : "|") + text_of(e->first_pqRecord()->entityName);
        out.push_back(g);
    }
    return out;
}

// The example's entities, methods 0 entity, 1 conjectured, 2 name catalog.
const strings english_rows = {"Mr John Smith PERSON 0 10 0+13 {Mr PERSON_POS 0 0 0+2}",
                              "IBM COMPANY 2 20 18+3 \"International Business Machines\"",
                              "Boston CITY 2 20 25+6 \"Boston\"",
                              "2011-12-25 DATE 0 10 35+10",
                              "Smith PERSON 1 6 47+5",
                              "Acme Widgets COMPANY 2 20 58+12 \"Acme Widgets\"",
                              "The deal NOUN_GROUP 0 10 72+8"};
// Aliasing puts the conjectured "Smith" with "Mr John Smith", and every other entity forms a group
// of its own, in document order.
const strings english_groups = {"Mr John Smith|Smith", "IBM", "Boston", "2011-12-25", "Acme Widgets", "The deal"};

class Finder : public ::testing::Test {
protected:
    // Each test starts from a freshly written English installation, and the finder and the name
    // catalog both read from that directory.
    Finder() {
        velnor_test::write_english_installation(tree.root());
        finder.reset(new PQ_Finder(tree.root().c_str()));
        catalog.reset(new PQ_NameCatalog((tree.root() + "/english.nc").c_str(), tree.root().c_str(), true));
    }

    // The long form with conjecture and aliasing on.
    void find(const std::string& document, PQ_EntityList& entities, PQ_AliasList& aliases,
              const char* language = "english", const char* encoding = "cp_1252", const PQ_StringList* wanted = nullptr,
              bool relevance = false) {
        // An empty list means no wanted categories, under which every category is reported, as
        // english_rows shows.
        PQ_StringList none("utf_8");
        finder->find(PQ_String(document.data(), document.size()), false, *catalog, wanted ? *wanted : none, true,
                     entities, aliases, language, encoding, true, true, nullptr, nullptr, false, relevance);
    }

    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
    std::unique_ptr<PQ_Finder> finder;
    std::unique_ptr<PQ_NameCatalog> catalog;
};

// Each case gives a language and an encoding as a caller might; the finder reports the canonical
// names it used through the two out-pointers, which must be released with free_output_strings.
TEST_F(Finder, TheExampleWithNamedAndDetectedLanguagesAndEncodings) {
    // Names given are mapped to the configuration's canonical names; "auto"
    // is detected.
    const struct {
        const char* language;
        const char* encoding;
        const char* used_encoding;
    } cases[] = {{"en", "cp_1252", "cp_1252"}, {"en", "utf_8", "utf_8"},  {"en", "windows-1252", "cp_1252"},
                 {"auto", "auto", "cp_1252"},  {"auto", "utf_8", "utf_8"}, {"english", "auto", "cp_1252"}};
    // "en" maps to english and "windows-1252" to cp_1252; with encoding "auto" this document is
    // detected as cp_1252, while an explicit utf_8 is kept.
    for (const auto& c : cases) {
        const std::string shown = std::string(c.language) + " " + c.encoding;
        PQ_EntityList entities;
        PQ_AliasList aliases;
        char* language = nullptr;
        char* encoding = nullptr;
        PQ_StringList none("utf_8");
        finder->find(PQ_String(velnor_test::english_document), false, *catalog, none, true, entities, aliases,
                     c.language, c.encoding, true, true, &language, &encoding, false, false);
        EXPECT_EQ(rows(entities), english_rows) << shown;
        EXPECT_EQ(groups(aliases), english_groups) << shown;
        EXPECT_STREQ(language, "english") << shown;
        EXPECT_STREQ(encoding, c.used_encoding) << shown;
        PQ_Finder::free_output_strings(language);
        PQ_Finder::free_output_strings(encoding);
        // Not ranked without asking.
        EXPECT_EQ(entities.first_entity()->relevance_score(), -1) << shown;
    }
}

// The groupers are set up in format 2.0, once without and once with the remapper; both runs give
// the first six example rows, without the NOUN_GROUP row "The deal".
TEST_F(Finder, TheTokenizationPipelineOfFormat2) {
    // The groupers read the kit's own tagger's tags, or the retagged ones
    // with the remapper (which here knows nothing).
    for (const char* remapper : {"no", "yes"}) {
        velnor_test::category_description d;
        d.format_version = "2.0";
        d.use_remapper = remapper;
        d.lists = {{"PERSON", "", {velnor_test::grouper_item("person", true), velnor_test::grouper_item("title")}},
                   {"PROP_MISC", "", {velnor_test::grouper_item("propmisc")}},
                   {"DATE", "", {velnor_test::grouper_item("date")}}};
        files.categories("english", d);
        // A new finder is built so that it reads the category file just written.
        finder.reset(new PQ_Finder(tree.root().c_str()));
        PQ_EntityList entities;
        PQ_AliasList aliases;
        find(velnor_test::english_document, entities, aliases);
        EXPECT_EQ(rows(entities), (strings{english_rows[0], english_rows[1], english_rows[2], english_rows[3],
                                           english_rows[4], english_rows[5]}))
            << remapper;
    }
}

// Naming one wanted category keeps only its entities and only the alias groups made of them: CITY
// leaves Boston, DATE the date.
TEST_F(Finder, WantedCategoriesSelectEntitiesAndAliasGroups) {
    const struct {
        const char* category;
        strings rows;
        strings groups;
    } cases[] = {{"CITY", {english_rows[2]}, {"Boston"}},
                 {"DATE", {english_rows[3]}, {"2011-12-25"}}};
    for (const auto& c : cases) {
        PQ_StringList wanted("utf_8");
        wanted.insert(c.category);
        PQ_EntityList entities;
        PQ_AliasList aliases;
        find(velnor_test::english_document, entities, aliases, "english", "cp_1252", &wanted);
        EXPECT_EQ(rows(entities), c.rows) << c.category;
        EXPECT_EQ(groups(aliases), c.groups) << c.category;
    }
}

// The first find clears both lists. The short form then appends IBM with an offset counted within
// its own document, 0, and leaves the alias list alone, since it is given none.
TEST_F(Finder, ResultsAppendUnlessCleared) {
    PQ_EntityList entities;
    PQ_AliasList aliases;
    find("Boston.", entities, aliases);
    PQ_StringList none("utf_8");
    // The short form: appended, no aliasing.
    finder->find(PQ_String("IBM."), false, *catalog, none, false, entities, "english", "cp_1252", false, nullptr,
                 nullptr, false);
    EXPECT_EQ(rows(entities), (strings{"Boston CITY 2 20 0+6 \"Boston\"",
                                       "IBM COMPANY 2 20 0+3 \"International Business Machines\""}));
    EXPECT_EQ(groups(aliases), strings{"Boston"});
}

// The second argument marks the document as HTML, and offsets count the markup: Boston starts at
// byte 15, three bytes of "<p>" plus twelve of "They met in ".
TEST_F(Finder, HtmlDocumentsKeepTheirByteOffsets) {
    PQ_EntityList entities;
    PQ_AliasList aliases;
    PQ_StringList none("utf_8");
    finder->find(PQ_String("<p>They met in Boston.</p>"), true, *catalog, none, true, entities, aliases, "english",
                 "cp_1252", true, true, nullptr, nullptr, false, false);
    EXPECT_EQ(rows(entities), strings{"Boston CITY 2 20 15+6 \"Boston\""});
}

// With the last argument set, every entity gets a relevance score from 1 to 100; an unranked run
// reports -1.
TEST_F(Finder, RelevanceRanksOnlyWithAliasing) {
    PQ_EntityList entities;
    PQ_AliasList aliases;
    find(velnor_test::english_document, entities, aliases, "english", "cp_1252", nullptr, true);
    for (const PQ_Entity* e = entities.first_entity(); e; e = e->next()) {
        EXPECT_GE(e->relevance_score(), 1);
        EXPECT_LE(e->relevance_score(), 100);
    }
}

// An empty document still reports a language and an encoding: english and cp_1252, even though
// utf_8 was named, and it yields no entity.
TEST_F(Finder, AnEmptyDocumentIsEnglishInCp1252) {
    PQ_EntityList entities;
    PQ_AliasList aliases;
    char* language = nullptr;
    char* encoding = nullptr;
    PQ_StringList none("utf_8");
    finder->find(PQ_String(""), false, *catalog, none, true, entities, aliases, "auto", "utf_8", true, true,
                 &language, &encoding, false, false);
    EXPECT_STREQ(language, "english");
    EXPECT_STREQ(encoding, "cp_1252");
    EXPECT_EQ(entities.first_entity(), nullptr);
    PQ_Finder::free_output_strings(language);
    PQ_Finder::free_output_strings(encoding);
}

TEST_F(Finder, NullArguments) {
    // A null resource directory is refused by the constructor with code 248, the unsigned-char
    // form of -8.
    expect_pq_error([] { PQ_Finder f(nullptr); }, "NULL is not a valid value for aLexDir", 248);
    PQ_EntityList entities;
    PQ_AliasList aliases;
    find("Boston.", entities, aliases);
    PQ_StringList none("utf_8");
    // Refused before the lists are touched, even when asked to clear them.
    for (int which = 0; which < 2; ++which)
        expect_pq_error(
            [&] {
                finder->find(PQ_String("IBM."), false, *catalog, none, true, entities, aliases,
                             which ? "english" : nullptr, which ? nullptr : "cp_1252", true, true, nullptr, nullptr,
                             false, false);
            },
            "NULL is not a valid value for aLanguage or aEncoding", 248);
    // The one row left by the earlier find shows that the refused calls did not clear the list,
    // though clearing was asked for.
    EXPECT_EQ(rows(entities).size(), 1u);
    // A wanted list made without an encoding is refused with its own message and the same code.
    PQ_StringList no_encoding(nullptr);
    no_encoding.insert("CITY");
    expect_pq_error([&] { find("IBM.", entities, aliases, "english", "cp_1252", &no_encoding); },
                 "NULL is not a valid value for character_encoding", 248);
}

TEST_F(Finder, LanguageNamesUnfitForFileNamesAreRefused) {
    // "x/y" is made a canonical name by the configuration, so that the
    // check after mapping is what refuses it.
    files.language_encoding({{{"english", {"en"}}, {"x/y", {"slashed"}}}, {{"cp_1252", {}}}});
    finder.reset(new PQ_Finder(tree.root().c_str()));
    // Each name contains a path separator, is a relative directory name, holds a control character
    // or is unknown; all are refused with the same text.
    const char* names[] = {"slashed", "../english", "a\\b", ".", "..", "en\x01", "klingon"};
    for (const char* name : names) {
        PQ_EntityList entities;
        PQ_AliasList aliases;
        // "slashed" is mapped before the check, so the message names its canonical form "x/y".
        const std::string shown = std::string(name) == "slashed" ? "x/y" : name;
        expect_pq_error([&] { find("Boston.", entities, aliases, name); },
                     "Language \"" + shown + "\" is not supported.", 248);
        // The detection's lock was given back.
        find("Boston.", entities, aliases);
        // Exactly one row: the refused call left the fresh list empty, and the retry found Boston.
        EXPECT_EQ(rows(entities).size(), 1u) << name;
    }
}

// Removing the engine configuration makes find throw a PQ_Error of 253, the unsigned-char form of
// -3, whose text names the file.
TEST_F(Finder, FailuresOfTheKitAndTheResourcesBecomeMinus3) {
    PQ_EntityList entities;
    PQ_AliasList aliases;
    std::remove((tree.root() + "/english-pq.config").c_str());
    try {
        find("Boston.", entities, aliases);
        ADD_FAILURE();
    } catch (const PQ_Error& e) {
        EXPECT_EQ(e.errnum(), 253);
        EXPECT_NE(std::string(e.what()).find("english-pq.config"), std::string::npos) << e.what();
    }
    // Each missing file fails with its own text, the normaliser's
    // installation check with the engine's.
    const struct {
        const char* file;
        std::string message;
    } cases[] = {{"english-pq.segmenter", "In file_byte_stream, the file \"" + tree.root() +
                                              "/english-pq.segmenter\" could not be opened"},
                 {"english-pq-date.grouper", "In file_byte_stream, the file \"" + tree.root() +
                                                 "/english-pq-date.grouper\" could not be opened"},
                 {"english-pq-nr.config", "Support for english is not currently installed."}};
    for (const auto& c : cases) {
        // Each case starts again from a full installation and a new finder and then removes one
        // file, so that only that file's absence is seen.
        velnor_test::write_english_installation(tree.root());
        finder.reset(new PQ_Finder(tree.root().c_str()));
        std::remove((tree.root() + "/" + c.file).c_str());
        expect_pq_error([&] { find(velnor_test::english_document, entities, aliases); }, c.message, 253);
    }
}

// Unlike failures inside find, these are not turned into PQ_Error: the constructor, and the
// conversion of the wanted list, let velnor::failure through.
TEST_F(Finder, OutsideTheDocumentsRunKitFailuresPassUnchanged) {
    // A finder that cannot read its configurations is not made (and leaves
    // nothing behind); the kit's failure reaches the caller as it is.
    std::remove((tree.root() + "/pq.relevance-config").c_str());
    try {
        PQ_Finder f(tree.root().c_str());
        ADD_FAILURE();
    } catch (const velnor::failure& e) {
        EXPECT_NE(std::string(e.what()).find("pq.relevance-config"), std::string::npos) << e.what();
    }
    // Wanted categories in an encoding the kit does not know.
    PQ_EntityList entities;
    PQ_AliasList aliases;
    PQ_StringList wanted("ebcdic-x");
    wanted.insert("CITY");
    EXPECT_THROW(find("Boston.", entities, aliases, "english", "cp_1252", &wanted), velnor::failure);
}

// As the cases show, kit_failures_as_pq_errors turns velnor::resource_absent and velnor::failure
// into PQ_Error 253 with the same text. Internal assertion failures, PQ_Errors, bad_alloc, other
// standard exceptions and non-standard types pass unchanged.
TEST(FinderFailures, OnlyTheKitsFailuresBecomeMinus3) {
    struct not_standard {};
    // What reaches the caller: the kind and, for a PQ_Error, its code.
    auto outcome = [](void (*raise)()) -> std::string {
        try {
            kit_failures_as_pq_errors(raise);
            return "nothing";
        } catch (const PQ_Error& e) {
            return "PQ_Error " + std::to_string(e.errnum()) + " " + e.what();
        } catch (const velnor::internal_assertion_failure& e) {
            return std::string("assertion ") + e.what();
        } catch (const std::bad_alloc&) {
            return "bad_alloc";
        } catch (const std::exception& e) {
            return std::string("standard ") + e.what();
        } catch (const not_standard&) {
            return "not standard";
        }
    };
    const struct {
        void (*raise)();
        const char* reaches;
    } cases[] = {
        {[] {}, "nothing"},
        {[] { throw velnor::resource_absent("no such file"); }, "PQ_Error 253 no such file"},
        {[] { throw velnor::failure("kit"); }, "PQ_Error 253 kit"},
        {[] { throw velnor::internal_assertion_failure("assertion failed (x) in y"); },
         "assertion assertion failed (x) in y"},
        {[] { throw PQ_Error("Language \"x\" is not supported.", static_cast<unsigned char>(-8)); },
         "PQ_Error 248 Language \"x\" is not supported."},
        {[] { throw std::bad_alloc(); }, "bad_alloc"},
        {[] { throw std::out_of_range("index"); }, "standard index"},
        {[] { throw not_standard(); }, "not standard"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.raise), c.reaches);
}

// An encoding name the configuration does not know is refused here with 248, while the same name
// on a wanted list raises velnor::failure.
TEST_F(Finder, AnUnknownEncodingIsRefused) {
    PQ_EntityList entities;
    PQ_AliasList aliases;
    expect_pq_error([&] { find("Boston.", entities, aliases, "english", "ebcdic-x"); },
                 "Character encoding \"ebcdic-x\" is not supported.", 248);
}


// Eight threads share one finder and agree with one thread.
class FinderConcurrency : public Finder {};

// run covers both language modes with ranking off and on, and renders every row with the first
// entity's relevance score plus every alias group. last_answers_on_threads runs it on several
// threads sharing this finder, and each answer must match the single-thread one.
TEST_F(FinderConcurrency, EightThreadsAgreeWithOne) {
    // Named and detected languages, with and without ranking.
    auto run = [this] {
        std::string out;
        for (const char* language : {"english", "auto"})
            for (bool relevance : {false, true}) {
                PQ_EntityList entities;
                PQ_AliasList aliases;
                find(velnor_test::english_document, entities, aliases, language, "cp_1252", nullptr, relevance);
                for (const std::string& r : rows(entities))
                    out += r + " " + std::to_string(entities.first_entity()->relevance_score()) + "\n";
                for (const std::string& g : groups(aliases))
                    out += g + "\n";
            }
        return out;
    };
    const std::string one = run();
    for (const std::string& answer : velnor_test::last_answers_on_threads(run))
        EXPECT_EQ(answer, one);
}

// ---- the pipeline's steps ----

TEST(FinderSteps, CatalogMatchesTakeTheSentenceTheyStartIn) {
    // Entries of sentence_end_table pair a sentence's end offset with its number, and are pushed
    // here in increasing order of end.
    velnor::suballocator arena(1024, 2.0f);
    PQ_Finder_Impl::sentence_end_table ends(arena);
    // Sentences end at bytes 10 (number 0), 20 (1) and 30 (2).
    for (unsigned long s = 0; s < 3; ++s)
        ends.push_back(velnor::pair<unsigned long, unsigned long>(10 * (s + 1), s));
    velnor::sequence<pq_nc_match> matches(arena);
    for (unsigned long start : {0ul, 9ul, 10ul, 25ul})
        matches.push_back(pq_nc_match{99, start, start + 1, CvPQString("A"), CvPQString("A"), CvPQString("A")});
    // Each match gets the number of the first sentence whose end lies beyond its start: 0 and 9 go
    // to sentence 0, 10 to 1 and 25 to 2.
    PQ_Finder_Impl::update_nc_sent_id(ends, matches);
    std::vector<unsigned long> numbers;
    for (const pq_nc_match& m : matches)
        numbers.push_back(m.sentence);
    // A match where the first sentence ends belongs to the second.
    EXPECT_EQ(numbers, (std::vector<unsigned long>{0, 0, 1, 2}));

    // A match starting at 30 has no sentence ending beyond it, so the lookup runs off the table
    // and fails an internal assertion.
    matches.push_back(pq_nc_match{99, 30, 31, CvPQString("A"), CvPQString("A"), CvPQString("A")});
    try {
        PQ_Finder_Impl::update_nc_sent_id(ends, matches);
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (sent_id_iter != offset_to_sent_id_map.end()) in PQ_Finder_Impl");
    }
    // No sentences: nothing changes.
    PQ_Finder_Impl::sentence_end_table none(arena);
    // With an empty table the call changes nothing, so the first match keeps the 0 given by the
    // earlier run.
    PQ_Finder_Impl::update_nc_sent_id(none, matches);
    EXPECT_EQ(matches.begin()->sentence, 0u);
}

TEST(FinderSteps, GroupersAreMadeOncePerName) {
    // The registry holds the pq-nonv grouper from the start, without disambiguation.
    pq_groupers registry;
    const pq_grouper_file_configuration* nonv = registry.get_nonv_grouper();
    EXPECT_STREQ(nonv->name(), "pq-nonv");
    EXPECT_FALSE(nonv->disambiguate());
    const pq_grouper_file_configuration* person = registry.add_grouper(CvPQCString("pq-person"), true);
    EXPECT_TRUE(person->disambiguate());
    // The flag of a later request is ignored.
    EXPECT_EQ(registry.add_grouper(CvPQCString("pq-person"), false), person);
    // pq-nonv is looked up like any other name, so the flag true does not change it.
    EXPECT_EQ(registry.add_grouper(CvPQCString("pq-nonv"), true), nonv);
}

// Every resource of a grouper is named after it. Tagger files and the HMM go by their own type,
// and all lexicons point to the .grouper file. All configuration specs point to a .config file
// read for any language, and the stemmer specs throw.
TEST(FinderSteps, AGrouperNamesItsOwnFiles) {
    pq_grouper_file_configuration c("pq-person", false);
    // Renders a spec as variant.type, marking one that ignores the language; the reference cast
    // throws std::bad_cast if a spec is not a file_spec.
    auto spec = [](const velnor::resource_spec_interface& r) {
        const velnor::file_spec& f = dynamic_cast<const velnor::file_spec&>(r);
        return std::string(f.variant()) + "." + f.type() + (f.ignore_language() ? " (any language)" : "");
    };
    EXPECT_EQ(spec(c.tagger_lexicon().get_simple_spec()), "pq-person.tagger-lexicon");
    EXPECT_EQ(spec(c.tagger_guesser().get_simple_spec()), "pq-person.tagger-guesser");
    EXPECT_EQ(spec(c.hmm()), "pq-person.hmm");
    for (const velnor::lexicon_spec* l : {&c.grouper(), &c.segmenter(), &c.remapper(), &c.stem_tag_lexicon()})
        EXPECT_EQ(spec(l->get_simple_spec()), "pq-person.grouper");
    for (const velnor::resource_spec_interface* f :
         {&c.unsupported_config(), &c.analysis_language_config(), &c.cj_bunsetu_spec(), &c.code_table()})
        EXPECT_EQ(spec(*f), "pq-person.config (any language)");
    EXPECT_ANY_THROW(c.tagged_stemmer());
    EXPECT_ANY_THROW(c.cj_tagged_stemmer_spec());
}

class FinderGroupers : public ::testing::Test {
protected:
    // Three categories share groupers: PERSON uses pq-person with disambiguation plus pq-title,
    // TITLE uses pq-title, and DATE uses pq-date.
    FinderGroupers() {
        files.language_independent();
        files.normaliser("english", {{{"PERSON", "", {}}}});
        velnor_test::category_description d;
        d.lists = {{"PERSON", "", {velnor_test::grouper_item("person", true), velnor_test::grouper_item("title")}},
                   {"TITLE", "", {velnor_test::grouper_item("title")}},
                   {"DATE", "", {velnor_test::grouper_item("date")}}};
        files.categories("english", d);
        finder.reset(new PQ_Finder_Impl(tree.root().c_str()));
    }
    // Sorted so that the expectation does not depend on the order in which get_groupers fills its
    // list; a trailing + marks a grouper that disambiguates.
    strings names(const std::set<CvPQString>& wanted, const PQ_NameCatalogImpl* catalog) {
        PQ_Finder_Impl::grouper_list out;
        finder->get_groupers(finder->resource_cache().get_category_config("english"), wanted, catalog, out);
        strings n;
        for (const pq_grouper_file_configuration* g : out)
            n.push_back(std::string(g->name()) + (g->disambiguate() ? "+" : ""));
        std::sort(n.begin(), n.end());
        return n;
    }

    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
    std::unique_ptr<PQ_Finder_Impl> finder;
};

TEST_F(FinderGroupers, TheWantedCategoriesChooseTheGroupersOnce) {
    // No wanted category takes every listed grouper, pq-title only once although two categories
    // name it.
    EXPECT_EQ(names({}, nullptr), (strings{"pq-date", "pq-person+", "pq-title"}));
    EXPECT_EQ(names({CvPQString("PERSON"), CvPQString("TITLE")}, nullptr), (strings{"pq-person+", "pq-title"}));
    EXPECT_EQ(names({CvPQString("DATE")}, nullptr), (strings{"pq-date"}));
    // A catalog accepts any category, an empty one too.
    PQ_NameCatalogImpl empty;
    EXPECT_EQ(names({CvPQString("COMPANY")}, &empty), strings{});
    try {
        names({CvPQString("COMPANY")}, nullptr);
        FAIL();
    } catch (const PQ_Error& e) {
        EXPECT_STREQ(e.what(), "The Entity Category, COMPANY, could not be located in the name catalog and is not a "
                               "valid Pellquist primitive category.");
        EXPECT_EQ(e.errnum(), 252);
    }
}

}  // namespace


// The entity entry points over a finder of the test's own (through the
// finder table): loading and freeing, the host's category names both ways,
// entity records with their sub-entities and canonical names, and bad
// calls.
#include "entities/engine/pq_entity.h"
#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/pq_string.h"
#include "kit/foundation/internal_assertion.h"
#include "plugin/entity_requests.h"
#include "plugin/finder_calls.h"
#include "plugin/termkit.h"
#include "tests/plugin/plugin_requests.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace termkit;
using plugin_test::failure_of;
using strings = std::vector<std::string>;

// What the test's finder saw and what it answers.
struct fake_world {
    // Count of fake finders made minus released; the tests read it to see that loads replace and
    // frees delete.
    int live = 0;
    // Makes fake_make throw a non-standard exception, for the loader's catch-all path.
    bool fail_make = false;
    // Makes fake_release throw after it has already deleted the finder.
    bool fail_release = false;
    // Category names the last find received, in order, replaced on every find.
    strings wanted;
    // The document, language and encoding of the last find; a null document is kept as empty.
    std::string document, language, encoding;
    bool html = false;
    // Fills the entity list of each find.
    std::function<void(PQ_EntityList&)> answer = [](PQ_EntityList&) {};
};
// Global because the finder table holds plain functions with no context argument; the fixture
// points it at its own fake_world for the length of each test.
fake_world* world = nullptr;

// Only a token whose address stands behind PQ_Finder*; it is never read.
struct fake_finder {};

PQ_Finder* fake_make(const char*) {
    // An int is thrown so that only a catch-all handler can catch it.
    if (world->fail_make)
        throw 42;
    ++world->live;
    return reinterpret_cast<PQ_Finder*>(new fake_finder);
}

void fake_release(PQ_Finder* f) {
    // The count drops and the finder is deleted before the optional throw, so a failing release
    // still leaves nothing alive.
    --world->live;
    delete reinterpret_cast<fake_finder*>(f);
    if (world->fail_release)
        throw std::runtime_error("mutex destruction failed");
}

void fake_find(PQ_Finder&, const PQ_String& document, bool html, const PQ_NameCatalog&, const PQ_StringList& wanted,
               PQ_EntityList& entities, PQ_AliasList&, const char* language, const char* encoding) {
    // Same message as the entry point's own null check, so a null language yields the same record
    // whichever layer catches it.
    if (language == nullptr || encoding == nullptr)
        throw PQ_Error("NULL is not a valid value for aLanguage or aEncoding", static_cast<unsigned char>(-8));
    world->wanted.clear();
    // Names are copied with their lengths, so a name with an embedded NUL would arrive whole.
    for (const PQ_String* s = wanted.first_string(); s; s = s->next())
        world->wanted.emplace_back(s->data(), s->length());
    world->document.assign(document.data() ? document.data() : "", document.length());
    world->language = language;
    world->encoding = encoding;
    world->html = html;
    // Whatever the test installed fills the list; exceptions it throws pass straight out to the
    // entry point.
    world->answer(entities);
}

// Pairs for an entity: name/category, chained.
PQ_EntityPair* pairs(const strings& names_and_categories) {
    // Elements are taken in pairs; an unpaired last element is ignored, and an empty vector gives
    // a null chain.
    PQ_EntityPair* first = nullptr;
    PQ_EntityPair* last = nullptr;
    for (std::size_t i = 0; i + 1 < names_and_categories.size(); i += 2) {
        PQ_EntityPair* p = new PQ_EntityPair(new PQ_String(names_and_categories[i].c_str()),
                                             new PQ_String(names_and_categories[i + 1].c_str()));
        (last ? last->set_next(p) : void(first = p));
        last = p;
    }
    return first;
}

PQ_Entity* entity(const std::string& name, const std::string& category, unsigned long offset,
                  const strings& catalog = {}, const strings& alternatives = {}) {
    // The name/category pair leads; empty catalog or alternatives give null chains, and the
    // entity's length is the name's byte count.
    return new PQ_Entity(pairs({name, category}), nullptr, pq_entity, 10, pairs(catalog), nullptr, offset,
                         name.size(), pairs(alternatives), nullptr);
}

void append(PQ_EntityList& list, PQ_Entity* e) {
    // Walks to the current tail on each call, so entities keep insertion order.
    PQ_Entity* last = list.first_entity();
    while (last && last->next())
        last = last->next();
    (last ? last->set_next(e) : list.set_first(e));
}

// Each record as "term|tag|pterm|attr|offset", checking the NULs and lengths.
strings entity_rows(char* list) {
    strings rows;
    const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(list);
    // A term_l of -1 marks a failure record whose tag carries the message; it is reported and
    // freed instead of read as entities.
    if (r && r->term_l == -1) {
        ADD_FAILURE() << r->tag;
        freeList(list);
        return rows;
    }
    for (; r; r = r->next) {
        // Each term must end in a NUL at term_l, the tag's length must match tag_l, and a missing
        // pterm must have length 0.
        EXPECT_EQ(r->term[r->term_l], '\0');
        EXPECT_EQ(static_cast<int>(std::strlen(r->tag)), r->tag_l);
        if (r->pterm)
            EXPECT_EQ(r->pterm[r->pterm_l], '\0');
        else
            EXPECT_EQ(r->pterm_l, 0);
        rows.push_back(std::string(r->term, r->term_l) + "|" + r->tag + "|" +
                       (r->pterm ? std::string(r->pterm, r->pterm_l) : "-") + "|" + std::to_string(r->attr) + "|" +
                       std::to_string(r->offset));
    }
    // The list is freed here, so callers must not touch it afterwards.
    freeList(list);
    return rows;
}

class Entities : public ::testing::Test {
protected:
    Entities() {
        world = &w;
        // The real finder table is saved before the fakes go in and restored in the destructor.
        saved = finder_operations();
        finder_operations() = finder_calls{fake_make, fake_release, fake_find};
    }
    ~Entities() override {
        // Cleared so that teardown's freeFinder releases the last finder without a throw.
        w.fail_release = false;
        // Runs while the fakes and world are still installed, so any finder still loaded is
        // deleted through fake_release.
        freeFinder();
        finder_operations() = saved;
        world = nullptr;
    }

    // loadFinder over the test's directory; NULL or a failure record.
    char* load(const char* language) {
        // The C entry point takes non-const char*, hence the casts; loading reads from the test's
        // directory.
        return loadFinder(const_cast<char*>(language), const_cast<char*>(dir.root().c_str()), nullptr);
    }
    // Italian has no name catalog, so this load reads no file and must succeed.
    void load_italian() { ASSERT_EQ(load("italian"), nullptr); }

    // pellquist over a std::string document with the given selection.
    char* find(const std::string& document, const strings& selection = {}, int flags = 0,
               const char* encoding = "utf_8") {
        return plugin_test::ask_entities(document, selection, "english", encoding, flags);
    }

    fake_world w;
    finder_calls saved;
    velnor_test::resource_tree dir;
};

TEST(EntityLanguages, TheLanguagesWithANameCatalog) {
    for (const char* yes : {"english", "english-mtf", "french-x", "german", "spanish", "simplified-chinese"})
        EXPECT_TRUE(hasNC(yes)) << yes;
    for (const char* no : {"italian", "engl", "traditional-chinese", "English", ""})
        EXPECT_FALSE(hasNC(no)) << no;
    EXPECT_FALSE(hasNC(nullptr));
}

TEST_F(Entities, LoadingNamesTheLanguagesCatalogFile) {
    // A language with a catalog reads <dir>/<language>.nc; the missing file
    // leaves the finder made, which freeFinder removes.
    for (const char* language : {"english", "french-x"}) {
        // The expected text carries two spaces and a newline as the loader writes them; the finder
        // has already been made, so live is 1 while finds still report nothing loaded.
        EXPECT_EQ(failure_of(load(language)), "cannot open file  " + dir.root() + "/" + language + ".nc\n");
        EXPECT_EQ(w.live, 1);
        EXPECT_EQ(failure_of(find("x")), "Finder is not loaded: call loadFinder first");
        EXPECT_EQ(freeFinder(), 0);
        EXPECT_EQ(w.live, 0);
    }
    // Any other language gets an empty catalog and reads no file.
    load_italian();
    EXPECT_EQ(find("nothing here"), nullptr);
    EXPECT_EQ(w.document, "nothing here");
}

TEST_F(Entities, ASecondLoadReplacesTheFirstAndFreeingRemovesBoth) {
    load_italian();
    // A second load releases the first finder before keeping its own, so one stays live.
    load_italian();
    EXPECT_EQ(w.live, 1);
    EXPECT_EQ(freeFinder(), 0);
    EXPECT_EQ(w.live, 0);
    // Freeing with nothing loaded still returns 0.
    EXPECT_EQ(freeFinder(), 0);
    // A failure while deleting the finder is caught and both are gone.
    load_italian();
    w.fail_release = true;
    // The release throws after deleting; freeFinder swallows it and still forgets the finder.
    EXPECT_EQ(freeFinder(), 0);
    EXPECT_EQ(w.live, 0);
    EXPECT_EQ(failure_of(find("x")), "Finder is not loaded: call loadFinder first");
}

TEST_F(Entities, BadLoadsGiveFailureRecordsAndKeepWhatIsLoaded) {
    load_italian();
    struct {
        const char* language;
        const char* directory;
        std::string message;
    } cases[] = {
        {nullptr, "/x", "NULL is not a valid value for language"},
        {"english/../x", "/x", "Language \"english/../x\" is not supported."},
        {"a\\b", "/x", "Language \"a\\b\" is not supported."},
        {"engl\tish", "/x", "Language \"engl\tish\" is not supported."},
        {".", "/x", "Language \".\" is not supported."},
        {"..", "/x", "Language \"..\" is not supported."},
        {"english", nullptr, "NULL is not a valid value for aLexDir"},
    };
    // Every bad load leaves the Italian finder in place: live stays 1 and a find returns null
    // instead of the not-loaded record.
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of(loadFinder(const_cast<char*>(c.language), const_cast<char*>(c.directory), nullptr)),
                  c.message);
        EXPECT_EQ(w.live, 1);
        EXPECT_EQ(find("x"), nullptr);
    }
    // An exception outside the standard hierarchy.
    w.fail_make = true;
    char* list = load("italian");
    ASSERT_NE(list, nullptr);
    const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(list);
    EXPECT_EQ(r->term_l, -1);
    EXPECT_STREQ(r->tag, "Unknown error in loadFinder");
    // 27 is the byte length of "Unknown error in loadFinder".
    EXPECT_EQ(r->tag_l, 27);
    freeList(list);
}

TEST_F(Entities, BadRequestsGiveFailureRecords) {
    EXPECT_EQ(failure_of(find("x")), "Finder is not loaded: call loadFinder first");
    load_italian();
    char text[] = "text", names[] = "DATE";
    // Each array is one offset/length pair passed as itemsP; a negative value in either slot is
    // named in the record.
    std::int32_t good[] = {0, 4}, negative_offset[] = {-1, 4}, negative_length[] = {0, -2};
    char* english = const_cast<char*>("english");
    char* utf_8 = const_cast<char*>("utf_8");
    struct {
        char* buffer;
        long size;
        long n;
        char* s;
        void* p;
        char* language;
        std::string message;
    } cases[] = {
        {nullptr, 4, 0, nullptr, nullptr, english, "NULL is not a valid value for buffer"},
        {text, -3, 0, nullptr, nullptr, english, "-3 is not a valid value for bufferSize"},
        {text, 4, 1, nullptr, good, english, "NULL is not a valid value for itemsS"},
        {text, 4, 1, names, nullptr, english, "NULL is not a valid value for itemsP"},
        {text, 4, 1, names, negative_offset, english, "-1 is not a valid value for itemsP"},
        {text, 4, 1, names, negative_length, english, "-2 is not a valid value for itemsP"},
        {text, 4, -1, names, good, english, "-1 is not a valid value for itemsN"},
        {text, 4, 1, names, good, nullptr, "NULL is not a valid value for aLanguage or aEncoding"},
    };
    // Arguments are buffer, size, an unused 0, item count, names, pairs, language, encoding and
    // flags; each case breaks exactly one of them.
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(pellquist(c.buffer, c.size, 0, c.n, c.s, static_cast<char*>(c.p), c.language, utf_8, 0)),
                  c.message);
    // A NULL buffer of size 0 is an empty document.
    EXPECT_EQ(pellquist(nullptr, 0, 0, 0, nullptr, nullptr, english, utf_8, 0), nullptr);
    // The finder's failures.
    w.answer = [](PQ_EntityList&) { throw PQ_Error("Support for english is not currently installed.", 253); };
    // The finder's PQ_Error text reaches the host unchanged, as does an internal assertion's,
    // while anything else becomes the generic pellquist record.
    EXPECT_EQ(failure_of(find("x")), "Support for english is not currently installed.");
    w.answer = [](PQ_EntityList&) { throw velnor::internal_assertion_failure("assertion failed (x) in y"); };
    EXPECT_EQ(failure_of(find("x")), "assertion failed (x) in y");
    w.answer = [](PQ_EntityList&) { throw 7; };
    EXPECT_EQ(failure_of(find("x")), "Unknown error in pellquist");
}

TEST_F(Entities, TheHostsCategoryNamesBecomeTheEnginesCategories) {
    load_italian();
    const struct {
        strings selection;
        strings wanted;
    } cases[] = {
        {{}, {}},
        {{"DATE"}, {"DATE", "DAY", "HOLIDAY", "MONTH", "YEAR"}},
        {{"LOCATION"}, {"CITY", "COUNTRY", "PLACE_OTHER", "PLACE_POLIT", "PLACE_REGION", "STATE"}},
        {{"INTERNET", "TITLE"}, {"ADDRESS_INTERNET", "PERSON_POS"}},
        {{"MEASURE"}, {"MEASURE", "MISC-NUMERIC"}},
        {{"PERSON", "date", "CITY"}, {"PERSON", "date", "CITY"}},
        // A name ends early at a NUL.
        {{std::string("TITLE\0xx", 8)}, {"PERSON_POS"}},
    };
    // An empty selection sends no names; a host group name expands to engine categories, and names
    // with no mapping, lowercase "date" among them, pass through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(find("x", c.selection), nullptr);
        EXPECT_EQ(w.wanted, c.wanted);
    }
    // TERMKIT_HTML reaches the finder as its html flag, and the encoding is passed through as
    // given.
    find("x", {}, TERMKIT_HTML, "cp_1252");
    EXPECT_TRUE(w.html);
    EXPECT_EQ(w.language, "english");
    EXPECT_EQ(w.encoding, "cp_1252");
}

TEST_F(Entities, EachEntityThenItsSubEntitiesWithHostNamesAndCanonicalNames) {
    load_italian();
    w.answer = [](PQ_EntityList& list) {
        PQ_Entity* person = entity("Mr John Smith", "PERSON", 0);
        append(*person->sub_entities(), entity("Mr", "PERSON_POS", 0));
        PQ_Entity* john = entity("John", "PERSON", 3);
        append(*john->sub_entities(), entity("J", "PERSON", 3));  // too deep: not reported
        append(*person->sub_entities(), john);
        append(list, person);
        append(list, entity("IBM", "COMPANY", 18, {"International Business Machines", "COMPANY"}));
        append(list, entity("Boston", "CITY", 25, {"Boston", "CITY"}));
        append(list, entity("12/25/2011", "DAY", 35));
        append(list, entity("Smith", "PERSON", 47, {}, {"Smith", "PERSON", "John Smith", "PERSON", "Mr J Smith", "PERSON"}));
        append(list, entity("Acme Widgets", "COMPANY", 58, {}, {"Acme", "COMPANY"}));
        append(list, entity("The deal", "NOUN_GROUP", 72));
        append(list, entity("www.x.org", "ADDRESS_INTERNET", 90));
    };
    // Records come parent first, then its direct sub-entities, then the next entity; categories
    // show under host names (PERSON_POS as TITLE, CITY as LOCATION, DAY as DATE, ADDRESS_INTERNET
    // as INTERNET), and a catalog name fills pterm.
    EXPECT_EQ(entity_rows(find("document")), (strings{
                                                 "Mr John Smith|PERSON|-|8|0",
                                                 "Mr|TITLE|-|8|0",
                                                 "John|PERSON|-|8|3",
                                                 "IBM|COMPANY|International Business Machines|8|18",
                                                 "Boston|LOCATION|Boston|8|25",
                                                 "12/25/2011|DATE|-|8|35",
                                                 "Smith|PERSON|John Smith|8|47",
                                                 "Acme Widgets|COMPANY|-|8|58",
                                                 "The deal|NOUN_GROUP|-|8|72",
                                                 "www.x.org|INTERNET|-|8|90",
                                             }));
    // With TERMKIT_KIT_TAGS the same ten records carry the kit's own tags.
    const strings kit = entity_rows(find("document", {}, TERMKIT_KIT_TAGS));
    ASSERT_EQ(kit.size(), 10u);
    EXPECT_EQ(kit[8], "The deal|PQ_NOUN_GROUP|-|8|72");
}

TEST_F(Entities, LongNamesAreCutWithoutSplittingACharacter) {
    load_italian();
    std::string long_name;
    // 100 characters of three bytes each make 300 bytes; the 255-byte limit falls after 85 whole
    // characters.
    for (int i = 0; i < 100; ++i)
        long_name += "\xe6\x97\xa5";  // three bytes each
    w.answer = [&](PQ_EntityList& list) { append(list, entity(long_name, "PLACE", 0, {long_name, "PLACE"})); };
    char* result = find("x");
    const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(result);
    ASSERT_NE(r, nullptr);
    // Name and canonical name are cut to the same 255-byte limit, each still followed by a NUL.
    EXPECT_EQ(r->term_l, 255);
    EXPECT_EQ(r->pterm_l, 255);
    EXPECT_EQ(std::string(r->term), long_name.substr(0, 255));
    freeList(result);
}

}  // namespace

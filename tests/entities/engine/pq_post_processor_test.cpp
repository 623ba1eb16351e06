/*
 * These tests check the engine's post processor, which turns an entity's text into a comparison
 * key, conjectures categories for uncertain entities from filed keys, and chains entities into
 * alias groups. Every test builds its entities with the fixture's entity_maker and builds
 * processors over one aliasing configuration read from small fixed tables. Conjecture runs before
 * aliasing wherever a category has to be settled first. It sorts the entities and files keys and
 * chain links on the entities themselves. Aliasing then reads those chains into groups, which
 * describe flattens to strings so the tests can compare them.
 */
#include "entities/engine/pq_post_processor.h"

#include "tests/support/analysis/term_dump.h"
#include "tests/support/engine/entity_maker.h"
#include "tests/support/resources/aliasing_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velnor_test::engine_string;
using velnor_test::entity_maker;
using velnor_test::readable;
using velnor_test::utf8;

namespace {

struct PostProcessor : ::testing::Test {
    // The tables fix every outcome below: "mr" and "dr" are titles, "the" is skipped, "&" is
    // dropped, "st." expands to "Street", "jr." expands to a blank, "ibm" and "nasa" have
    // expansions, and "person" is the only listed entity type.
    PostProcessor()
        : config(velnor_test::read_aliasing({{{"titles", {{"mr"}, {"dr"}}},
                                              {"skip-words", {{"the"}}},
                                              {"ignored-punctuations", {{"&"}}},
                                              {"abbreviations", {{"st.", std::string("Street")}, {"jr.", std::string(" ")}}},
                                              {"acronyms", {{"ibm", std::string("International Business Machines")},
                                                            {"nasa", std::string("Space Agency")}}},
                                              {"entity-types", {{"person"}}},
                                              {"company-descriptors", {{"inc"}}}}})) {}

    // The key and acronym flag of an entity.
    std::pair<std::string, bool> key_of(pq_post_processor& p, const CVPQ_Entity& e) {
        // words_of splits the entity into the word list, and the normalizing helper then builds
        // the key from those words; the helper's return value is the acronym flag.
        pq_post_processor::word_list words;
        velnor::text key;
        const bool acronym = p.get_normalized_entity_helper(p.words_of(e, words), words, e, key);
        return {readable(key), acronym};
    }

    // "text CATEGORY method" per member, one string per group.
    static std::vector<std::string> describe(const std::vector<pq_post_processor::entity_vector>& groups) {
        std::vector<std::string> out;
        for (const auto& g : groups) {
            std::string s;
            for (const CVPQ_Entity* e : g)
                s += (s.empty() ? "" : " | ") + utf8(e->m_text->first) + " " + utf8(e->m_text->second) + " " +
                     std::to_string(e->m_method);
            out.push_back(s);
        }
        return out;
    }

    // Every processor takes *config by reference, so the configuration has to outlive each
    // processor built in a test.
    std::unique_ptr<aliasing_config> config;
    entity_maker make;
};

// Each row gives a text and category, and the key and acronym flag that the normalizer must
// produce for them.
TEST_F(PostProcessor, KeysOfGroupEntities) {
    pq_post_processor p(*config, make.record, "english");
    struct row {
        const char* text;
        const char* category;
        const char* key;
        bool acronym;
    } rows[] = {
        {"Dec. 25th , 2011", "DATE", "Dec. 25th , 2011", true},  // kept as written
        {"$ 12", "CURRENCY", "$ 12", true},
        {"Mr John Smith", "PERSON", "JOHN SMITH", false},        // a title is left out
        {"Mr", "PERSON", "MR", false},                           // unless it is all there is
        {"DR", "PERSON", "DR", true},
        {"the Smith", "PERSON", "SMITH", false},
        {"Mr John Smith", "COMPANY", "MR JOHN SMITH", false},    // only for persons
        {"IBM", "COMPANY", "IBM", true},                         // one all-capital word
        {"IBM2", "COMPANY", "IBM2", false},
        {"Xyz", "COMPANY", "XYZ", false},                        // a lower-case letter
        {"XYZ", "COMPANY", "XYZ", true},
        {"Ibm", "COMPANY", "IBM", true},                         // but an acronym of the table
        {"Acme", "COMPANY", "ACME", false},
        {"Nasa", "ORGANIZATION", "NASA", true},
        {"Main St.", "PLACE", "MAIN STREET", false},             // an abbreviation expands
        {"John Jr.", "PERSON", "JOHN", false},                   // an empty expansion writes nothing
        {"A&B Inc", "COMPANY", "AB INC", false},                 // ignored punctuation is dropped
        {"A/B Inc", "COMPANY", "A B INC", false},                // other punctuation separates
        {"A/B", "COMPANY", "A B", true},                         // in an acronym too
        {"Smith .", "PERSON", "SMITH", false},                   // punctuation words are left out
        {"x-ray:1.5", "THING", "X-RAY:1.5", false},
    };
    // The streamed text names the failing row, because every row shares this one assertion.
    for (const row& r : rows)
        EXPECT_EQ(key_of(p, *make.group_entity(r.text, r.category, 0)), std::make_pair(std::string(r.key), r.acronym))
            << r.text;
}

// For a catalog entity the key comes from the canonical name, "Acme  , Main St.", and not from the
// text "the firm".
TEST_F(PostProcessor, KeysOfCatalogEntities) {
    pq_post_processor p(*config, make.record, "english");
    // The canonical name's words: a lone mark is left out, a word ending
    // in '.' looks its abbreviation up as written first.
    EXPECT_EQ(key_of(p, *make.catalog_entity("the firm", "COMPANY", "Acme  , Main St.", 0)),
              std::make_pair(std::string("ACME MAIN STREET"), false));
    // A default-constructed entity has no words, so the key is empty and the flag false.
    const CVPQ_Entity empty;
    EXPECT_EQ(key_of(p, empty), std::make_pair(std::string(""), false));
}

TEST_F(PostProcessor, ConjectureGivesAnUncertainEntityTheCategoryItMatches) {
    CVPQ_Entity* john = make.group_entity("John Smith", "PERSON", 0);
    CVPQ_Entity* smith = make.group_entity("Smith", "PROP_MISC", 40, 2);
    std::vector<CVPQ_Entity*> entities = {smith, john};
    pq_post_processor p(*config, make.record, "english");
    // Conjecture reorders the vector by offset and gives the PROP_MISC "Smith" the category of
    // "John Smith", whose key it partly matches.
    p.perform_conjecture(entities);
    EXPECT_EQ(entities, (std::vector<CVPQ_Entity*>{john, smith}));  // offset order
    EXPECT_EQ(utf8(smith->m_text->second), "PERSON");
    EXPECT_EQ(utf8(smith->m_category), "PERSON");
    EXPECT_EQ(smith->m_method, CVPQ_Entity::conjectured_partial_alias);
    // The group kind passed to the maker, 2, is left as it was.
    EXPECT_EQ(smith->m_group_kind, 2);

    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    // describe shows conjectured_partial_alias as method 5, while the filed head keeps method 0.
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"John Smith PERSON 0 | Smith PERSON 5"}));
}

// "Smith" at offset 120 matches both filed persons, and it joins "Jane Smith" at 100 rather than
// "John Smith" at 0.
TEST_F(PostProcessor, OfSeveralMatchesTheNearestFiledEntityWins) {
    CVPQ_Entity* john = make.group_entity("John Smith", "PERSON", 0);
    CVPQ_Entity* jane = make.group_entity("Jane Smith", "PERSON", 100);
    CVPQ_Entity* smith = make.group_entity("Smith", "PROP_MISC", 120);
    std::vector<CVPQ_Entity*> entities = {john, jane, smith};
    pq_post_processor p(*config, make.record, "english");
    p.perform_conjecture(entities);
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    EXPECT_EQ(describe(groups),
              (std::vector<std::string>{"John Smith PERSON 0", "Jane Smith PERSON 0 | Smith PERSON 5"}));
}

TEST_F(PostProcessor, AKeyMatchedOnceIsMatchedAlikeAfterwards) {
    CVPQ_Entity* john = make.group_entity("John Smith", "PERSON", 0);
    CVPQ_Entity* jane = make.group_entity("Jane Smith", "PERSON", 100);
    CVPQ_Entity* smith = make.group_entity("Smith", "PROP_MISC", 120);
    CVPQ_Entity* earlier = make.group_entity("Smith", "PROP_MISC", 10);
    std::vector<CVPQ_Entity*> entities = {john, jane, smith, earlier};
    pq_post_processor p(*config, make.record, "english");
    // In offset order, John at 0, the earlier Smith at 10, Jane at 100 and the later Smith at 120
    // are taken one after another; without the cache the later Smith would go to Jane, as in the
    // previous test.
    p.perform_conjecture(entities);
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    // The earlier "Smith" is conjectured first and goes with John; the
    // later one finds its key in the match cache and follows it.
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"John Smith PERSON 0 | Smith PERSON 5 | Smith PERSON 5",
                                                          "Jane Smith PERSON 0"}));
}

TEST_F(PostProcessor, EqualKeysOfOneCategoryMakeOneGroup) {
    std::vector<CVPQ_Entity*> entities = {make.group_entity("Ann Lee", "PERSON", 30),
                                          make.group_entity("Mr Ann Lee", "PERSON", 0),
                                          make.group_entity("Ann Lee", "COMPANY", 60),
                                          make.group_entity("Ann Lee", "PROP_DROP", 90)};
    pq_post_processor p(*config, make.record, "english");
    std::vector<pq_post_processor::entity_vector> groups;
    // No conjecture runs here, so each entity keeps the category it was made with.
    p.perform_aliasing(entities, groups);
    // The company is a second head under the same key; the dropped reading
    // is filed (aliasing files everything) but never reported.
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"Mr Ann Lee PERSON 0 | Ann Lee PERSON 0",
                                                          "Ann Lee COMPANY 0"}));
    // An empty key finds no head.
    const CVPQ_Entity* head = p.head_of(velnor::text());
    EXPECT_EQ(head, nullptr);
}

TEST_F(PostProcessor, AnAmbiguousEntityTakesTheCategoryOfTheFiledKey) {
    CVPQ_Entity* filed = make.group_entity("Ann Lee", "PERSON", 0);
    // The entity reads as ORGANIZATION with PERSON as an alternative, and only the alternative
    // matches the filed PERSON key.
    CVPQ_Entity* both = make.group_entity("Ann Lee", "ORGANIZATION", 50);
    make.add_alternative(both, "PERSON");
    std::vector<CVPQ_Entity*> entities = {filed, both};
    pq_post_processor p(*config, make.record, "english");
    p.perform_conjecture(entities);
    EXPECT_EQ(both->m_method, CVPQ_Entity::conjectured_full_alias);
    EXPECT_EQ(utf8(both->m_text->second), "PERSON");
    // Settling on the filed category clears the alternatives and chains the entity behind the
    // filed one.
    EXPECT_TRUE(both->m_alternatives.empty());
    EXPECT_EQ(filed->m_next_alias, both);
}

TEST_F(PostProcessor, AnAmbiguousEntityWithoutTheFiledCategoryIsFiledOnItsOwn) {
    CVPQ_Entity* filed = make.group_entity("Ann Lee", "PERSON", 0);
    CVPQ_Entity* both = make.group_entity("Ann Lee", "ORGANIZATION", 50);
    // Here the only alternative, COMPANY, differs from the filed PERSON, so the entity is marked
    // ambiguous, keeps its alternative and is not chained.
    make.add_alternative(both, "COMPANY");
    std::vector<CVPQ_Entity*> entities = {filed, both};
    pq_post_processor p(*config, make.record, "english");
    p.perform_conjecture(entities);
    EXPECT_EQ(both->m_method, CVPQ_Entity::ambiguous);
    EXPECT_EQ(both->m_alternatives.size(), 1u);
    EXPECT_EQ(filed->m_next_alias, nullptr);
}

TEST_F(PostProcessor, AnAcronymMatchesTheKeyItsExpansionFiled) {
    CVPQ_Entity* full = make.group_entity("International Business Machines", "COMPANY", 0);
    CVPQ_Entity* ibm = make.group_entity("IBM", "PROP_MISC", 60);
    std::vector<CVPQ_Entity*> entities = {full, ibm};
    pq_post_processor p(*config, make.record, "english");
    // The table expands "ibm" to the same words that the full company name filed, so "IBM" takes
    // COMPANY by a full match.
    p.perform_conjecture(entities);
    EXPECT_EQ(utf8(ibm->m_category), "COMPANY");
    EXPECT_EQ(ibm->m_method, CVPQ_Entity::conjectured_full_alias);
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    // A full-alias conjecture shows as method 4.
    EXPECT_EQ(describe(groups),
              (std::vector<std::string>{"International Business Machines COMPANY 0 | IBM COMPANY 4"}));
}

TEST_F(PostProcessor, ADroppedEntityStaysOutOfItsGroup) {
    CVPQ_Entity* first = make.group_entity("Ann Lee", "PROP_DROP", 0);
    CVPQ_Entity* second = make.group_entity("Ann Lee", "PROP_DROP", 40);
    CVPQ_Entity* john = make.group_entity("John Smith", "PERSON", 80);
    std::vector<CVPQ_Entity*> entities = {first, second, john};
    pq_post_processor p(*config, make.record, "english");
    p.perform_conjecture(entities);
    // Another dropped reading gives no category: the second keeps its own
    // and is filed in the first one's chain.
    EXPECT_EQ(utf8(second->m_text->second), "PROP_DROP");
    EXPECT_EQ(first->m_next_alias, second);
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    // Both dropped readings are chained, but neither forms a reported group.
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"John Smith PERSON 0"}));
}

TEST_F(PostProcessor, ADroppedEntityTakesTheCategoryOfAnUncertainOne) {
    CVPQ_Entity* misc = make.group_entity("Ann Lee", "PROP_MISC", 0);
    CVPQ_Entity* dropped = make.group_entity("Ann Lee", "PROP_DROP", 40);
    std::vector<CVPQ_Entity*> entities = {misc, dropped};
    pq_post_processor p(*config, make.record, "english");
    p.perform_conjecture(entities);
    // An uncertain PROP_MISC category is passed on to a dropped reading with the same key.
    EXPECT_EQ(utf8(dropped->m_text->second), "PROP_MISC");
    EXPECT_EQ(dropped->m_method, CVPQ_Entity::conjectured_full_alias);
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"Ann Lee PROP_MISC 0 | Ann Lee PROP_MISC 4"}));
}

TEST_F(PostProcessor, NothingToDoWithoutEntities) {
    std::vector<CVPQ_Entity*> entities;
    pq_post_processor p(*config, make.record, "english");
    p.perform_conjecture(entities);
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    EXPECT_TRUE(groups.empty());
}

// Simplified Chinese compares person names character by character, so "小龙" is found inside "李小龙"
// and the two make one group.
TEST_F(PostProcessor, PersonsInSimplifiedChineseCompareCharacters) {
    CVPQ_Entity* full = make.group_entity("李小龙", "PERSON", 0);
    CVPQ_Entity* part = make.group_entity("小龙", "PERSON", 20);
    std::vector<CVPQ_Entity*> entities = {full, part};
    {
        pq_post_processor p(*config, make.record, "simplified-chinese");
        std::vector<pq_post_processor::entity_vector> groups;
        p.perform_aliasing(entities, groups);
        EXPECT_EQ(groups.size(), 1u);
    }
    // The first run left chain links on the shared entities, and they are cleared so the English
    // run starts from unlinked entities.
    for (CVPQ_Entity* e : entities)
        e->m_next_alias = e->m_next_head = nullptr;
    pq_post_processor p(*config, make.record, "english");
    std::vector<pq_post_processor::entity_vector> groups;
    p.perform_aliasing(entities, groups);
    EXPECT_EQ(groups.size(), 2u);  // one word each: no token of one is the other
}

// Each row gives a category and its alternatives, and the category, keep flags and method that
// clean_special_entities must leave.
TEST_F(PostProcessor, ConjecturedCategoriesAreSettled) {
    struct row {
        const char* category;
        std::vector<const char*> alternatives;
        const char* settled;
        bool keep;
        std::vector<bool> alternatives_kept;
        int method;
    } rows[] = {
        {"ZZ_PERSON", {}, "PERSON", true, {}, 0},
        {"ZZ_PERSON", {"COMPANY"}, "ZZ_PERSON", false, {true}, 3},
        {"PERSON", {"ZZ_COMPANY"}, "PERSON", true, {false}, 0},
        {"ZZ_PERSON", {"ZZ_COMPANY"}, "PERSON", true, {false}, 0},
        {"PERSON", {"COMPANY"}, "PERSON", true, {true}, 3},
    };
    for (const row& r : rows) {
        CVPQ_Entity* e = make.group_entity("Ann", r.category, 0);
        for (const char* a : r.alternatives)
            make.add_alternative(e, a);
        // A ZZ_-prefixed category is replaced by its plain form only when no real alternative
        // competes with it. With COMPANY beside ZZ_PERSON, the entity itself is dropped and method
        // 3 is set. ZZ_-prefixed alternatives are always marked not kept.
        pq_post_processor::clean_special_entities(e);
        EXPECT_EQ(utf8(e->m_category), r.settled) << r.category;
        EXPECT_EQ(utf8(e->m_text->second), r.settled) << r.category;
        EXPECT_EQ(e->m_keep, r.keep) << r.category;
        for (std::size_t i = 0; i < r.alternatives_kept.size(); ++i)
            EXPECT_EQ(e->m_alternatives[i]->m_keep, r.alternatives_kept[i]) << r.category;
        EXPECT_EQ(e->m_method, r.method) << r.category;
    }
}

TEST_F(PostProcessor, PermissionTests) {
    pq_post_processor p(*config, make.record, "english");
    const CvPQString misc("PROP_MISC"), drop("PROP_DROP"), person("PERSON"), company("COMPANY"),
        noun("NOUN_GROUP"), date("DATE"), place("PLACE");
    // Conjecture never recategorizes an entity whose own category is certain, such as PERSON.
    EXPECT_FALSE(p.allowed_entity_type_for_conjecture(person, person, 1));  // only uncertain entities
    EXPECT_TRUE(p.allowed_entity_type_for_conjecture(misc, person, 0));
    // The third argument decides what the conjectured category may be: with 0 and with 3 PERSON is
    // allowed but NOUN_GROUP and COMPANY are not, 2 allows NOUN_GROUP, and 6 allows nothing tried
    // here.
    EXPECT_FALSE(p.allowed_entity_type_for_conjecture(misc, noun, 0));
    EXPECT_TRUE(p.allowed_entity_type_for_conjecture(misc, noun, 2));
    EXPECT_FALSE(p.allowed_entity_type_for_conjecture(misc, misc, 2));
    // A dropped reading may take PROP_MISC, whereas PROP_MISC may not take PROP_MISC.
    EXPECT_TRUE(p.allowed_entity_type_for_conjecture(drop, misc, 2));
    EXPECT_TRUE(p.allowed_entity_type_for_conjecture(misc, person, 3));
    EXPECT_FALSE(p.allowed_entity_type_for_conjecture(misc, company, 3));
    EXPECT_TRUE(p.allowed_entity_type_for_conjecture(misc, person, 4));  // an entity type of the table
    EXPECT_FALSE(p.allowed_entity_type_for_conjecture(misc, company, 4));
    EXPECT_FALSE(p.allowed_entity_type_for_conjecture(misc, person, 6));

    EXPECT_FALSE(p.allowed_entity_type_for_aliasing(person, company, 1));  // categories must agree
    // The drop-to-misc exception works in one direction only: a PROP_MISC entity may not alias
    // under PROP_DROP.
    EXPECT_TRUE(p.allowed_entity_type_for_aliasing(drop, misc, 1));
    EXPECT_FALSE(p.allowed_entity_type_for_aliasing(misc, drop, 1));
    EXPECT_TRUE(p.allowed_entity_type_for_aliasing(company, company, 2));
    EXPECT_TRUE(p.allowed_entity_type_for_aliasing(person, person, 2));  // through the entity types
    // With 2, only COMPANY and the listed PERSON entity type alias; PLACE needs 3, and DATE does
    // not alias even with 3.
    EXPECT_FALSE(p.allowed_entity_type_for_aliasing(place, place, 2));
    EXPECT_TRUE(p.allowed_entity_type_for_aliasing(place, place, 3));
    EXPECT_FALSE(p.allowed_entity_type_for_aliasing(date, date, 3));
    EXPECT_FALSE(p.allowed_entity_type_for_aliasing(noun, noun, 0));
}

}  // namespace

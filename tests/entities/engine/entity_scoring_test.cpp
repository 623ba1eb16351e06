/*
 * Checks three later steps of PQ_Finder_Impl on entities built with the fixture's maker.
 * calc_confidence sets m_confidence, and apply_category_filter clears m_keep or exchanges
 * readings. apply_entity_weighting uses the weights of a category configuration to choose among
 * the readings of ambiguous entities. Each test builds its entities, takes the maker's list with
 * make.entities(), runs the static step on it and compares confidences, keep flags or describe()
 * strings.
 */
#include "finder_fixture.h"

#include "entities/resources/category_config.h"

#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> strings;
using velnor_test::engine_string;

// Scores by case: a catalog entity 20, and a group entity whose records include its own category
// 25, wherever that record stands. Records of other categories only give 15, conjectured and
// partial alias 6, full alias 8, and each reading of an entity with two alternatives 3. PROP_MISC
// gives 1 and a plain group entity 10.
TEST_F(FinderEntities, ConfidenceScale) {
    CVPQ_Entity* catalog = make.catalog_entity("ACME", "COMPANY", "Acme", 0);
    catalog->m_nc_records.push_back(new CVPQ_EntityPair(engine_string("Acme Inc"), engine_string("COMPANY")));
    CVPQ_Entity* agreeing = make.group_entity("Ann", "PERSON", 10);
    agreeing->m_nc_records.push_back(new CVPQ_EntityPair(engine_string("Ann"), engine_string("COMPANY")));
    agreeing->m_nc_records.push_back(new CVPQ_EntityPair(engine_string("Ann"), engine_string("PERSON")));
    CVPQ_Entity* disagreeing = make.group_entity("Bob", "PERSON", 20);
    disagreeing->m_nc_records.push_back(new CVPQ_EntityPair(engine_string("Bob"), engine_string("COMPANY")));
    CVPQ_Entity* prefixed = make.group_entity("Cy", "AA_PERSON", 25);  // compared with the whole group name
    prefixed->m_nc_records.push_back(new CVPQ_EntityPair(engine_string("Cy"), engine_string("PERSON")));
    CVPQ_Entity* conjectured = make.group_entity("Dan", "PERSON", 30);
    conjectured->m_method = CVPQ_Entity::conjectured;
    CVPQ_Entity* partial = make.group_entity("Eve", "PERSON", 40);
    partial->m_method = CVPQ_Entity::conjectured_partial_alias;
    CVPQ_Entity* full = make.group_entity("Fay", "PERSON", 50);
    full->m_method = CVPQ_Entity::conjectured_full_alias;
    CVPQ_Entity* ambiguous = make.group_entity("Guy", "PERSON", 60);
    CVPQ_Entity* a1 = make.add_alternative(ambiguous, "COMPANY");
    CVPQ_Entity* a2 = make.add_alternative(ambiguous, "PLACE");
    CVPQ_Entity* misc = make.group_entity("Hal", "PROP_MISC", 70);
    CVPQ_Entity* plain = make.group_entity("Ida", "PERSON", 80);
    std::vector<CVPQ_Entity*> v = make.entities();
    PQ_Finder_Impl::calc_confidence(v);
    std::vector<int> scores;
    for (const CVPQ_Entity* e : {catalog, agreeing, disagreeing, prefixed, conjectured, partial, full, ambiguous, a1,
                                 a2, misc, plain})
        scores.push_back(e->m_confidence);
    // prefixed gets 15 like disagreeing, since its single PERSON record is not equal to AA_PERSON.
    EXPECT_EQ(scores, (std::vector<int>{20, 25, 15, 15, 6, 6, 8, 3, 3, 3, 1, 10}));
}

TEST_F(FinderEntities, TheCategoryFilter) {
    CVPQ_Entity* person = make.group_entity("Ann", "PERSON", 0);
    CVPQ_Entity* place = make.group_entity("Rome", "PLACE", 10);
    make.add_alternative(place, "PERSON");
    CVPQ_Entity* catalog = make.catalog_entity("ACME", "COMPANY", "Acme", 20);
    make.group_entity("Bob", "PROP_DROP", 30);
    CVPQ_Entity* nouns = make.group_entity("Bob ran", "NOUN_GROUP", 30);  // a dropped neighbour does not count
    CVPQ_Entity* crossing = make.group_entity("big Cy", "NOUN_GROUP", 50);
    CVPQ_Entity* cy = make.group_entity("Cy", "PERSON", 54);
    CVPQ_Entity* dropped = make.group_entity("Dan", "PROP_DROP", 60);
    make.add_alternative(dropped, "PROP_DROP");
    make.add_alternative(dropped, "PERSON");
    std::vector<CVPQ_Entity*> v = make.entities();

    // With no wanted categories, the PROP_DROP entity at 30 is unkept while the NOUN_GROUP at 30
    // stays. The NOUN_GROUP "big Cy" at 50-56 is unkept while Cy inside it stays. Dan's PERSON
    // alternative becomes the primary reading, with both PROP_DROP readings as its alternatives.
    PQ_Finder_Impl::apply_category_filter(v, {});
    EXPECT_EQ(describe(v), (strings{"Ann/PERSON@0-3 m0", "Rome/PLACE@10-14 m3 [Rome/PERSON@10-14 m3]",
                                    "ACME/COMPANY@20-24 m2",
                                    "Bob/PROP_DROP@30-33 m0 unkept", "Bob ran/NOUN_GROUP@30-37 m0",
                                    "big Cy/NOUN_GROUP@50-56 m0 unkept", "Cy/PERSON@54-56 m0",
                                    "Dan/PERSON@60-63 m3 [Dan/PROP_DROP@60-63 m3; Dan/PROP_DROP@60-63 m3]"}));

    // Every flag is reset so that the second pass shows only what the wanted set itself clears.
    for (CVPQ_Entity* e : v)
        e->m_keep = true;
    // With PERSON wanted, Rome's PLACE reading is unkept but its PERSON alternative stays, both
    // noun groups are unkept, and Cy and the catalog entity stay.
    PQ_Finder_Impl::apply_category_filter(v, {engine_string("PERSON")});
    EXPECT_TRUE(person->m_keep);
    EXPECT_FALSE(place->m_keep);
    EXPECT_TRUE(place->m_alternatives[0]->m_keep);
    EXPECT_TRUE(catalog->m_keep);  // catalog entities were filtered by the merge
    EXPECT_FALSE(nouns->m_keep);
    EXPECT_FALSE(crossing->m_keep);
    EXPECT_TRUE(cy->m_keep);
    EXPECT_TRUE(dropped->m_keep);  // the wanted set is not consulted for the exchanged category
}

TEST_F(FinderEntities, CategoryWeightsPickTheHeaviestReading) {
    velnor_test::category_description d;
    // Weights PERSON 5, ORGANIZATION 7, COMPANY 5 and PLACE -3; THING is given none.
    d.lists = {{"PERSON", "5", {}}, {"ORGANIZATION", "7", {}}, {"COMPANY", "5", {}}, {"PLACE", "-3", {}}};
    // Writes the English category file with these weights, then reads it back through the finder's
    // resource cache.
    files.categories("english", d);
    const category_config& categories = finder->resource_cache().get_category_config("english");

    CVPQ_Entity* heavier_alternative = make.group_entity("Ann", "PERSON", 0);
    make.add_alternative(heavier_alternative, "ORGANIZATION");
    CVPQ_Entity* equal = make.group_entity("Bob", "PERSON", 10);
    make.add_alternative(equal, "COMPANY");
    CVPQ_Entity* unknown = make.group_entity("Cy", "THING", 20);
    make.add_alternative(unknown, "PLACE");  // -3, below the floor of -1
    make.add_alternative(unknown, "PERSON");
    make.group_entity("Dan", "PLACE", 30);  // not ambiguous: passed over
    std::vector<CVPQ_Entity*> v = make.entities();
    PQ_Finder_Impl::apply_entity_weighting(v, categories);
    // Ann: ORGANIZATION 7 outweighs PERSON 5, so the primary is unkept and the alternative kept,
    // without the readings changing places. Bob: 5 against 5 changes nothing. Cy: only the PLACE
    // reading at -3 is unkept, while the unlisted THING primary and PERSON stay.
    EXPECT_EQ(describe(v), (strings{"Ann/PERSON@0-3 m3 unkept [Ann/ORGANIZATION@0-3 m3]",
                                    "Bob/PERSON@10-13 m3 [Bob/COMPANY@10-13 m3]",
                                    "Cy/THING@20-22 m3 [Cy/PLACE@20-22 m3 unkept; Cy/PERSON@20-22 m3]",
                                    "Dan/PLACE@30-33 m0"}));
}

}  // namespace

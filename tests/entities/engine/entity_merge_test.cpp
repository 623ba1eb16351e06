/*
 * Checks two merging steps of PQ_Finder_Impl on hand-built entities: merge_with_NC_records, which
 * folds name-catalog matches into the entity list, and merge_with_noun_groups, which adds noun
 * groups as entities. The CatalogMerge fixture gathers matches in an arena-backed sequence and
 * sorts them. It then runs the static merge with an optional set of wanted categories and hands
 * the output to the base fixture for deletion. Results are compared as describe() strings, where
 * m2 marks catalog entities and m3 shows on readings that carry alternatives.
 */
#include "finder_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> strings;
using velnor_test::engine_string;

struct CatalogMerge : FinderEntities {
    // The sequence draws on arena, which is declared before it and so is built first; reordering
    // the two fields would give the sequence an allocator that is not built yet.
    CatalogMerge() : matches(arena) {}

    // Appends one catalog match over [start, end): text is what the document shows, while
    // canonical and category become the record, printed by records() as "Acme Inc./COMPANY".
    void match(unsigned long start, unsigned long end, const std::string& category, const std::string& canonical,
               const std::string& text) {
        matches.push_back(pq_nc_match{0, start, end, engine_string(category), engine_string(canonical),
                                      engine_string(text)});
    }
    // Sorts the matches before merging, so a test may add them in any order; an empty wanted set
    // filters nothing, as the same-span test shows with COMPANY, BRAND and PLACE all reported.
    std::vector<CVPQ_Entity*> merge(std::vector<CVPQ_Entity*> entities, const std::set<std::string>& wanted = {}) {
        std::set<CvPQString> categories;
        for (const std::string& w : wanted)
            categories.insert(engine_string(w));
        matches.sort();
        std::vector<CVPQ_Entity*> out;
        PQ_Finder_Impl::merge_with_NC_records(entities, matches, categories, out);
        // The merge takes every input entity and leaves the vector empty; the entities reach the
        // caller only through out.
        EXPECT_TRUE(entities.empty());
        // Whatever the merge returns, old entities or new catalog ones, is deleted by the fixture
        // at teardown.
        return owned(out);
    }
    // "canonical/CATEGORY" per record.
    static strings records(const CVPQ_Entity& e) {
        strings out;
        for (const CVPQ_EntityPair* r : e.m_nc_records)
            out.push_back(velnor_test::utf8(r->first) + "/" + velnor_test::utf8(r->second));
        return out;
    }

    velnor::suballocator arena{1024, 2.0f};
    velnor::sequence<pq_nc_match> matches;
};

TEST_F(CatalogMerge, WithoutMatchesTheEntitiesStayAsTheyAre) {
    CVPQ_Entity* a = make.group_entity("Ann", "PERSON", 0);
    CVPQ_Entity* b = make.group_entity("Bob", "PERSON", 10);
    // The maker owns these two; the merge hands them back unchanged.
    std::vector<CVPQ_Entity*> entities = {a, b}, out;
    // out is compared but not passed to owned, since a and b are already deleted by the maker.
    PQ_Finder_Impl::merge_with_NC_records(entities, matches, {}, out);
    EXPECT_EQ(out, (std::vector<CVPQ_Entity*>{a, b}));
}

// The two 0-4 matches become one entity whose records keep the order COMPANY, BRAND; the lone
// 10-13 match becomes a second entity.
TEST_F(CatalogMerge, MatchesOfOneSpanFoldIntoOneEntity) {
    match(0, 4, "COMPANY", "Acme Inc.", "ACME");
    match(0, 4, "BRAND", "Acme", "ACME");
    match(10, 13, "PLACE", "Rome", "Rom");
    const std::vector<CVPQ_Entity*> out = merge({});
    EXPECT_EQ(describe(out), (strings{"ACME/COMPANY@0-4 m2", "Rom/PLACE@10-13 m2"}));
    EXPECT_EQ(records(*out[0]), (strings{"Acme Inc./COMPANY", "Acme/BRAND"}));
}

// An entity with the match's exact span keeps its text and method 0 but gains the record; describe
// prints m_text's category, which stays PERSON, while m_category turns to COMPANY.
TEST_F(CatalogMerge, AnEntityOfTheMatchsSpanTakesItsRecord) {
    match(0, 7, "COMPANY", "Ann Lee Ltd", "Ann Lee");
    const std::vector<CVPQ_Entity*> out = merge({loose("Ann Lee", "PERSON", 0)});
    EXPECT_EQ(describe(out), (strings{"Ann Lee/PERSON@0-7 m0"}));
    EXPECT_EQ(records(*out[0]), (strings{"Ann Lee Ltd/COMPANY"}));
    EXPECT_EQ(velnor_test::utf8(out[0]->m_category), "COMPANY");
}

// COMPANY is wanted and neither PERSON nor the PLACE alternative is, so the catalog reading
// replaces both: one m2 entity without alternatives.
TEST_F(CatalogMerge, AWantedCatalogCategoryReplacesAnUnwantedReading) {
    match(0, 7, "COMPANY", "Ann Lee Ltd", "Ann Lee");
    CVPQ_Entity* e = loose("Ann Lee", "PERSON", 0);
    make.add_alternative(e, "PLACE");
    const std::vector<CVPQ_Entity*> out = merge({e}, {"COMPANY"});
    EXPECT_EQ(describe(out), (strings{"Ann Lee/COMPANY@0-7 m2"}));
}

// Here the wanted category is the alternative's, so the match's COMPANY is not used at all.
TEST_F(CatalogMerge, AWantedAlternativeIsReportedInstead) {
    match(0, 7, "COMPANY", "Ann Lee Ltd", "Ann Lee");
    CVPQ_Entity* e = loose("Ann Lee", "PERSON", 0);
    make.add_alternative(e, "PLACE");
    const std::vector<CVPQ_Entity*> out = merge({e}, {"PLACE"});
    // The categories change places; the texts stay.
    EXPECT_EQ(describe(out), (strings{"Ann Lee/PLACE@0-7 m3 [Ann Lee/PERSON@0-7 m3]"}));
}

// The 0-13 match covers the entities at 0-7 and 8-13, and both are dropped; the PROP_MISC entity
// at 20-32 is longer than the 20-27 match yet still gives way, and the span shrinks to the
// match's.
TEST_F(CatalogMerge, ShorterOrUncertainEntitiesGiveWayToTheCatalog) {
    match(0, 13, "COMPANY", "Ann Lee Smith Inc", "Ann Lee Smith");
    match(20, 27, "PLACE", "Lee Town", "Lee Twn");
    const std::vector<CVPQ_Entity*> out =
        merge({loose("Ann Lee", "PERSON", 0), loose("Smith", "PERSON", 8),
               loose("Lee Twn Hall", "PROP_MISC", 20)});
    EXPECT_EQ(describe(out), (strings{"Ann Lee Smith/COMPANY@0-13 m2", "Lee Twn/PLACE@20-27 m2"}));
}

// Here the entity spans 0-13 and the matches lie inside it: both matches and the Smith entity at
// 8-13 disappear, and Rome at 20-24 is untouched.
TEST_F(CatalogMerge, ACoveringEntityKeepsItsTextAndSwallowsWhatItCovers) {
    match(4, 7, "PERSON", "Lee", "Lee");
    match(8, 13, "PERSON", "Smith", "Smith");
    const std::vector<CVPQ_Entity*> out =
        merge({loose("Ann Lee Smith", "COMPANY", 0), loose("Smith", "PERSON", 8),
               loose("Rome", "PLACE", 20)});
    EXPECT_EQ(describe(out), (strings{"Ann Lee Smith/COMPANY@0-13 m0", "Rome/PLACE@20-24 m0"}));
    EXPECT_TRUE(out[0]->m_nc_records.empty());
}

TEST_F(CatalogMerge, AMatchBeforeAnEntityIsFilteredLikeAnyCatalogEntity) {
    // With DATE wanted, the company match is not reported although a
    // grouper entity follows it.
    match(0, 4, "COMPANY", "Acme", "ACME");
    match(30, 34, "COMPANY", "Acme", "ACME");
    match(30, 34, "DATE", "Acme Day", "ACME");
    const std::vector<CVPQ_Entity*> out = merge({loose("May 5", "DATE", 10)}, {"DATE"});
    // The 0-4 COMPANY match still yields an entity, marked unkept rather than removed; at 30-34
    // the DATE match wins over the COMPANY one because DATE is wanted.
    EXPECT_EQ(describe(out), (strings{"ACME/COMPANY@0-4 m2 unkept", "May 5/DATE@10-15 m0", "ACME/DATE@30-34 m2"}));
    // A same-span match of a wanted category gives the catalog entity its
    // category, also before an entity.
    matches.clear();
    match(0, 4, "COMPANY", "Acme", "ACME");
    match(0, 4, "DATE", "Acme Day", "ACME");
    EXPECT_EQ(describe(merge({loose("May 5", "DATE", 10)}, {"DATE"})),
              (strings{"ACME/DATE@0-4 m2", "May 5/DATE@10-15 m0"}));
}

// Noun groups that overlap no entity become NOUN_GROUP entities, placed before the next entity
// that is not PROP_DROP rather than by offset. So the groups at 10 and 31 land after x at 30, just
// before Bob, and the one at 50 goes to the end. End offsets are exclusive, so "big dog" at 31-38
// does not overlap x at 30-31.
TEST_F(FinderEntities, NounGroupsBetweenEntitiesBecomeEntities) {
    std::vector<CVPQ_Entity*> entities = {loose("Ann", "PERSON", 0), loose("x", "PROP_DROP", 30),
                                          loose("Bob", "PERSON", 40)};
    auto noun = [&](const std::string& text, unsigned long start) {
        make.record.noun_groups.push_back(make.make_group(text, "NOUN_GROUP", start));
    };
    noun("Ann said", 0);    // overlaps Ann: no entity
    noun("the cat", 10);    // between Ann and Bob: the dropped entity neither blocks nor places it
    noun("big dog", 31);
    noun("Bob ran", 40);    // overlaps Bob
    noun("a hat", 50);      // after the last entity
    finder->merge_with_noun_groups(make.record, entities);
    // The input held loose entities and the call adds new ones, so the whole vector is given to
    // the fixture to delete.
    owned(entities);
    EXPECT_EQ(describe(entities),
              (strings{"Ann/PERSON@0-3 m0", "x/PROP_DROP@30-31 m0", "the cat/NOUN_GROUP@10-17 m0",
                       "big dog/NOUN_GROUP@31-38 m0", "Bob/PERSON@40-43 m0", "a hat/NOUN_GROUP@50-55 m0"}));
}

}  // namespace

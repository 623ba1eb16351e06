/*
 * Tests how PQ_Finder_Impl turns groups, which are token spans labelled with a category, into
 * entities. The FinderEntities fixture adds a group for a text at a character offset through
 * group(), runs creation through create() and renders the results through describe(). In that
 * rendering, alternative readings appear in square brackets and sub-entities in braces. The cases
 * cover alternative readings, normalisation, overlapping and crossing groups, major categories and
 * sub-entities, raw-text rebuilding, catalog entities and copying an entity record.
 */
#include "finder_fixture.h"

#include "kit/foundation/internal_assertion.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/resources/normaliser_lexicon.h"

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> strings;

// When one span has several readings, each is shown with m3, against m0 where a span has a single
// reading.
TEST_F(FinderEntities, OneSpanOneEntityWithItsOtherReadingsAsAlternatives) {
    group("Ann Lee", "PERSON", 0);
    group("Ann Lee", "ORGANIZATION", 0);
    group("Ann Lee", "ZZ_PERSON", 0);   // PERSON is there already
    group("Ann Lee", "ZZ_COMPANY", 0);  // kept with its prefix
    group("Ann Lee", "PERSON", 0);      // once is enough
    EXPECT_EQ(describe(create()),
              (strings{"Ann Lee/PERSON@0-7 m3 [Ann Lee/ZZ_COMPANY@0-7 m3; Ann Lee/ORGANIZATION@0-7 m3]"}));
}

TEST_F(FinderEntities, EntityTextsAreNormalised) {
    // Only PERSON is given a normaliser, built from a lexicon that maps Bill to William. The
    // finder is rebuilt so that it reads the new files. PLACE has no normaliser and keeps Bill.
    files.normaliser("english", {{{"PERSON", "", {{"per"}}}}});
    files.write_bytes("english-pq-per-nr.stemmer", velnor_test::normaliser_lexicon({{"Bill", "William"}}));
    finder.reset(new PQ_Finder_Impl(tree.root().c_str()));
    group("Bill", "PERSON", 0);
    group("Bill", "AA_PERSON", 10);  // normalised under the category without its prefix
    group("Bill", "PLACE", 20);
    EXPECT_EQ(describe(create()),
              (strings{"William/PERSON@0-4 m0", "William/PERSON@10-14 m0", "Bill/PLACE@20-24 m0"}));
}

TEST_F(FinderEntities, AnAaGroupLosesItsPrefix) {
    group("Ann Lee", "AA_PERSON", 0);
    const std::vector<CVPQ_Entity*> e = create();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(describe(*e[0]), "Ann Lee/PERSON@0-7 m0");
    // After the AA_ prefix is removed, both the rendered text and m_category read PERSON, and
    // m_group_kind is 4.
    EXPECT_EQ(e[0]->m_group_kind, 4);
    EXPECT_EQ(velnor_test::utf8(e[0]->m_category), "PERSON");
}

TEST_F(FinderEntities, OverlappingGroups) {
    // An uncertain group crossing the end of a certain one is dropped.
    group("Ann Lee", "PERSON", 0);
    group("Lee said", "PROP_MISC", 4);
    EXPECT_EQ(describe(create()), (strings{"Ann Lee/PERSON@0-7 m0"}));
}

// This is the reverse of the previous case. Here the uncertain group comes first and the certain
// one crosses it, and only the certain group becomes an entity.
TEST_F(FinderEntities, AnUncertainGroupCrossedByACertainOneMakesNothing) {
    group("Ann Lee", "PROP_MISC", 0);
    group("Lee Smith", "PERSON", 4);
    EXPECT_EQ(describe(create()), (strings{"Lee Smith/PERSON@4-13 m0"}));
}

TEST_F(FinderEntities, CrossingGroupsCombine) {
    // The spans 0-7, 4-17 and 14-23 chain into one span 0-23. Ann, Lee, Smith, Inc and today make
    // the 5 combined tokens.
    group("Ann Lee", "PERSON", 0);
    group("Lee Smith Inc", "COMPANY", 4);
    group("Inc today", "COMPANY", 14);
    const std::vector<CVPQ_Entity*> e = create();
    // Different categories make a mixed group; shared tokens count once.
    EXPECT_EQ(describe(e), (strings{"Ann Lee Smith Inc today/PROP_MISC@0-23 m0"}));
    EXPECT_EQ(e[0]->m_group_kind, 0);
    EXPECT_TRUE(e[0]->m_group->combined);
    EXPECT_EQ(make.record.combined_tokens.size(), 5u);
}

TEST_F(FinderEntities, CrossingGroupsOfOneCategoryKeepIt) {
    // Crossing groups of the same category keep that category, and m_group_kind becomes 2 instead
    // of 0.
    group("Ann Lee", "PERSON", 0);
    group("Lee Smith", "PERSON", 4);
    const std::vector<CVPQ_Entity*> e = create();
    EXPECT_EQ(describe(e), (strings{"Ann Lee Smith/PERSON@0-13 m0"}));
    EXPECT_EQ(e[0]->m_group_kind, 2);
}

TEST_F(FinderEntities, CrossingUncertainGroupsCombine) {
    group("Ann Lee", "PROP_MISC", 0);
    group("Lee Smith", "PROP_DROP", 4);
    EXPECT_EQ(describe(create()), (strings{"Ann Lee Smith/PROP_MISC@0-13 m0"}));
}

TEST_F(FinderEntities, SubEntitiesComeFromGroupsOfTheMajorCategory) {
    // Each sub-entity span (0-2, 3-12 and 13-16) lies inside the PERSON span 0-16. PLACE_POLIT has
    // no major-category group around it, so it stays a separate entity without sub-entities.
    group("Mr Ann Marie Lee", "PERSON", 0);
    group("Mr", "PERSON_TITLE", 0);
    group("Ann Marie", "PERSON_FIRST", 3);
    group("Ann Marie", "PERSON_GIVEN", 3);  // the same span: an alternative
    group("Marie", "PERSON_MIDDLE", 7);     // starts inside the previous one: dropped
    group("Lee", "PERSON_LAST", 13);
    group("Lee", "PLACE", 13);              // inside, of no sub-category: no entity
    group("Paris Texas", "PLACE_POLIT", 20);
    group("Texas", "PLACE_POLIT_STATE", 26);  // no major category above
    EXPECT_EQ(describe(create()),
              (strings{"Mr Ann Marie Lee/PERSON@0-16 m0 {Mr/PERSON_TITLE@0-2 m0; Ann Marie/PERSON_FIRST@3-12 m0 "
                       "[Ann Marie/PERSON_GIVEN@3-12 m0]; Lee/PERSON_LAST@13-16 m0}",
                       "Paris Texas/PLACE_POLIT@20-31 m0"}));
}

TEST_F(FinderEntities, EveryReadingOfASpanGetsItsOwnSubEntities) {
    // A sub-entity is attached to the reading whose major category it extends: PERSON_FIRST goes
    // under PERSON, and COMPANY_NAME goes under the COMPANY alternative.
    group("Ann Lee", "PERSON", 0);
    group("Ann Lee", "COMPANY", 0);
    group("Ann", "PERSON_FIRST", 0);
    group("Lee", "COMPANY_NAME", 4);
    EXPECT_EQ(describe(create()), (strings{"Ann Lee/PERSON@0-7 m3 [Ann Lee/COMPANY@0-7 m3 {Lee/COMPANY_NAME@4-7 m0}] "
                                           "{Ann/PERSON_FIRST@0-3 m0}"}));
}

TEST_F(FinderEntities, MajorCategories) {
    struct row {
        const char* category;
        const char* major;
        const char* candidate;
        bool matches;
    } rows[] = {{"PERSON", "PERSON", "PERSON_POS", true},    {"PERSON", "PERSON", "PERSONAL", false},
                {"PERSON", "PERSON", "PERSON", false},       {"PLACE_POLIT", "", "PLACE_POLIT_X", false},
                {"AA_PERSON", "PERSON", "AA_PERSON_POS", true}, {"AA_PERSON", "PERSON", "PERSON_POS", true},
                {"PERSON", "PERSON", "AA_PERSONPOS", false}};
    for (const row& r : rows) {
        const pq_group* g = make.make_group("x", r.category, 0);
        const velnor::text major = PQ_Finder_Impl::get_major_category(*g);
        EXPECT_EQ(velnor_test::readable(major), r.major) << r.category;
        const pq_group* c = make.make_group("x", r.candidate, 0);
        // Rows with an empty major category skip the match check.
        if (major.length() != 0) {
            EXPECT_EQ(PQ_Finder_Impl::match_major_category(*c, major), r.matches) << r.candidate;
        }
    }
}

TEST_F(FinderEntities, RawTextsJoinTouchingTokens) {
    const pq_group* g = make.make_group("A. B. Smith", "PERSON", 0);
    // When "B." starts at offset 2, where "A." ends, no blank is put between them. At offset 3 the
    // blank returns. The second call shows that rebuild_string replaces raw rather than appending
    // to it.
    make.record.tokens[g->first_token + 1]->start = 2;  // "B." starts where "A." ends
    CvPQString raw;
    PQ_Finder_Impl::rebuild_string(*g, make.record.tokens, raw);
    EXPECT_EQ(velnor_test::utf8(raw), "A.B. Smith");
    make.record.tokens[g->first_token + 1]->start = 3;
    PQ_Finder_Impl::rebuild_string(*g, make.record.tokens, raw);
    EXPECT_EQ(velnor_test::utf8(raw), "A. B. Smith");
}

TEST_F(FinderEntities, CombiningNeedsTwoGroups) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::vector<pq_group*> overlap(arena);
    overlap.push_back(make.make_group("Ann", "PERSON", 0));
    // A single group trips the internal assertion, which is thrown as
    // velnor::internal_assertion_failure. FAIL() is reached only if nothing is thrown.
    try {
        PQ_Finder_Impl::combine_overlap_groups(make.record.tokens, overlap, make.record.combined_tokens, arena);
        FAIL();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (overlap.size() >= 2) in PQ_Finder_Impl");
    }
}

TEST_F(FinderEntities, CatalogEntities) {
    // The match gives sentence 3, the span 10-20, the category, the matched text and the form that
    // becomes the entity text. The result has method 2, confidence 1 and no group, and its one
    // catalog record holds the matched text.
    pq_nc_match m{3, 10, 20, CvPQString("COMPANY"), CvPQString("Acme Corp."), CvPQString("ACME")};
    std::unique_ptr<CVPQ_Entity> e(PQ_Finder_Impl::allocate_nc_entity(m));
    EXPECT_EQ(describe(*e), "ACME/COMPANY@10-20 m2");
    EXPECT_EQ(e->m_confidence, 1);
    EXPECT_EQ(e->m_sentence, 3u);
    EXPECT_EQ(e->m_group, nullptr);
    ASSERT_EQ(e->m_nc_records.size(), 1u);
    EXPECT_EQ(velnor_test::utf8(e->m_nc_records[0]->first), "Acme Corp.");
}

// The copy gets its own m_text with equal contents and copies m_method and m_keep. It does not
// take the record's lists or its alias link, and m_relevance_score is reset to -1.
TEST(EntityRecord, CopiesLeaveOwnedPartsBehind) {
    CVPQ_Entity e;
    e.m_text = new CVPQ_EntityPair(CvPQString("Ann"), CvPQString("PERSON"));
    e.m_method = 3;
    e.m_keep = false;
    e.m_relevance_score = 40;
    e.m_nc_records.push_back(new CVPQ_EntityPair(CvPQString("Ann"), CvPQString("PERSON")));
    e.m_alternatives.push_back(new CVPQ_Entity(e));
    e.m_next_alias = &e;
    const CVPQ_Entity copy(e);
    EXPECT_NE(copy.m_text, e.m_text);
    EXPECT_EQ(copy.m_text->first, e.m_text->first);
    EXPECT_EQ(copy.m_method, 3);
    EXPECT_FALSE(copy.m_keep);
    EXPECT_TRUE(copy.m_nc_records.empty());
    EXPECT_TRUE(copy.m_alternatives.empty());
    EXPECT_EQ(copy.m_next_alias, nullptr);
    EXPECT_EQ(copy.m_relevance_score, -1);
}

}  // namespace

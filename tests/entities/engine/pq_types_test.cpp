/*
 * These tests check the engine's small support types. They cover the error type's codes and
 * messages, the owned string and the insertion-ordered string list, and deep copies and owning
 * deletion of entities and entity lists. They also cover the vector's inline storage and growth,
 * and an exact comparison of engine text with a byte string. Entities are built from heap pairs
 * through the helpers, and the list types free them, so AddressSanitizer reports any sharing left
 * behind by a copy.
 */
#include "entities/engine/pq_entity.h"
#include "entities/engine/types/cvpq_string.h"
#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/pq_string.h"
#include "entities/engine/types/pq_vector.h"
#include "entities/engine/types/text_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// errnum reports the negative code plus 256: -3 gives 253, -6 gives 250 and -8 gives 248.
TEST(PQ_Error, MessagesAndCodes) {
    PQ_Error no_text(nullptr, -3);
    EXPECT_STREQ(no_text.what(), "Pellquist Exception: no description was given.");
    EXPECT_EQ(no_text.errnum(), 253);
    PQ_Error code_only(-6);
    EXPECT_STREQ(code_only.what(), PQ_Error::default_message);
    EXPECT_EQ(code_only.errnum(), 250);
    PQ_Error bad("bad value", -8);
    EXPECT_EQ(bad.errnum(), 248);
    PQ_Error copy(bad);
    EXPECT_STREQ(copy.what(), "bad value");
    // The copy keeps its own copy of the message text and does not share the original's pointer.
    EXPECT_NE(copy.what(), bad.what());
    EXPECT_EQ(copy.errnum(), 248);
    copy = no_text;
    EXPECT_EQ(copy.errnum(), 253);
    try {
        throw PQ_Error("thrown", -7);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "thrown");
    }
}

TEST(PQ_String, CopiesAndAssignments) {
    PQ_String null_text(static_cast<const char*>(nullptr));
    EXPECT_EQ(null_text.data(), nullptr);
    EXPECT_EQ(null_text.length(), 0u);

    PQ_String s("hello");
    EXPECT_EQ(s.length(), 5u);
    // The length argument keeps only the first five characters.
    PQ_String part("hello world", 5);
    EXPECT_TRUE(s == part);
    EXPECT_STREQ(part.data(), "hello");
    EXPECT_FALSE(s == PQ_String("hell"));

    PQ_String next("n");
    s.set_next(&next);
    s = s.data();  // the text is copied before the old one goes
    EXPECT_STREQ(s.data(), "hello");
    EXPECT_EQ(s.next(), &next);
    // Self-assignment must keep the text intact.
    s = s;
    EXPECT_STREQ(s.data(), "hello");
    // With an explicit length, the embedded NUL and the bytes after it are kept.
    s = PQ_String("with\0nul", 8);
    EXPECT_EQ(s.length(), 8u);
    EXPECT_EQ(std::string(s.data(), 8), std::string("with\0nul", 8));
    PQ_String copied(s);
    EXPECT_TRUE(copied == s);
    // A copy does not inherit the list link that was set on the source.
    EXPECT_EQ(copied.next(), nullptr);
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.data(), nullptr);
    EXPECT_EQ(s.length(), 0u);
}

TEST(PQ_StringList, VisitsInInsertionOrder) {
    PQ_StringList list("utf_8");
    EXPECT_STREQ(list.encoding(), "utf_8");
    list.insert("PERSON");
    list.insert(PQ_String("PLACE"));
    // The length 12 cuts "ORGANIZATIONS" to "ORGANIZATION".
    list.insert("ORGANIZATIONS", 12);
    std::vector<std::string> seen;
    for (PQ_String* s = list.first_string(); s != list.last_string(); s = s->next())
        seen.push_back(s->data());
    EXPECT_EQ(seen, (std::vector<std::string>{"PERSON", "PLACE", "ORGANIZATION"}));
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.first_string(), nullptr);
    // Clearing the list empties it but keeps its encoding.
    EXPECT_STREQ(list.encoding(), "utf_8");
    list.insert("again");
    EXPECT_STREQ(list.first_string()->data(), "again");
    PQ_StringList no_encoding(nullptr);
    EXPECT_EQ(no_encoding.encoding(), nullptr);
}

PQ_EntityPair* pair(const char* name, const char* category) {
    return new PQ_EntityPair(new PQ_String(name), new PQ_String(category));
}

// Builds a heap entity with method pq_name_catalog, confidence 80, a chain of two name-catalog
// pairs and one alternative; its length is the byte length of the name.
PQ_Entity* entity(const char* name, unsigned long offset) {
    PQ_EntityPair* nc = pair("Canonical", "NC");
    nc->set_next(pair("Second", "NC2"));
    PQ_EntityPair* alt = pair("Alt", "PERSON");
    return new PQ_Entity(pair(name, "PERSON"), nullptr, pq_name_catalog, 80, nc, nullptr, offset,
                         std::string(name).size(), alt, nullptr);
}

// Under ASan, reading the copy after the original is gone shows any pair
// or sub-entity that the two still share.
TEST(PQ_Entity, CopyOutlivesItsOriginal) {
    PQ_Entity* original = entity("Ada", 10);
    PQ_Entity* inner = entity("Inner", 12);
    inner->sub_entities()->set_first(entity("Deepest", 13));
    original->sub_entities()->set_first(inner);
    original->set_relevance_score(42);
    // Copying before deleting the original means every check below reads only what the copy owns,
    // including sub-entities two levels deep.
    PQ_Entity copy(*original);
    delete original;

    EXPECT_STREQ(copy.first_pqRecord()->entityName->data(), "Ada");
    EXPECT_EQ(copy.last_pqRecord(), nullptr);
    EXPECT_EQ(copy.method(), pq_name_catalog);
    EXPECT_EQ(copy.confidence(), 80);
    EXPECT_EQ(copy.offset(), 10u);
    EXPECT_EQ(copy.length(), 3u);
    EXPECT_EQ(copy.relevance_score(), 42);
    EXPECT_STREQ(copy.first_nameCatalogRecord()->next()->entityCategory->data(), "NC2");
    EXPECT_STREQ(copy.first_alternative()->entityName->data(), "Alt");
    const PQ_Entity* copied_inner = copy.sub_entities()->first_entity();
    ASSERT_NE(copied_inner, nullptr);
    EXPECT_STREQ(copied_inner->sub_entities()->first_entity()->first_pqRecord()->entityName->data(),
                 "Deepest");
    EXPECT_EQ(copy.next(), nullptr);
}

TEST(PQ_Entity, ListsOwnEntitiesAndGroups) {
    PQ_Entity* a = entity("A", 0);
    PQ_Entity* b = entity("B", 2);
    a->set_next(b);
    a->sub_entities()->set_first(entity("Sub", 0));
    PQ_EntityList* group = new PQ_EntityList;
    group->set_first(a);
    // An entity starts with a relevance score of -1.
    EXPECT_EQ(a->relevance_score(), -1);
    PQ_EntityList copy(*group);
    EXPECT_STREQ(copy.first_entity()->next()->first_pqRecord()->entityName->data(), "B");

    PQ_AliasList aliases;
    aliases.set_first(group);
    // The second group is a copy of a copy, so clearing the alias list frees two independent
    // trees.
    group->set_next(new PQ_EntityList(copy));
    aliases.clear();  // deletes both groups, their entities and sub-entities
    EXPECT_EQ(aliases.first_entity_list(), nullptr);
    copy.clear();
    EXPECT_EQ(copy.first_entity(), nullptr);
}

TEST(PQ_Vector, GrowsFromNothingTo128ThenDoubles) {
    // The vector starts with no storage even though it has an inline size of 32.
    PQ_Vector<CvPQString, 32> v;
    EXPECT_EQ(v.capacity(), 0);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(v.insert(CvPQString(std::to_string(i))), i);
    EXPECT_EQ(v.capacity(), 128);
    EXPECT_EQ(v.insert(CvPQString("128")), 128);
    // Once 128 slots are full, the 129th insert doubles the capacity to 256.
    EXPECT_EQ(v.capacity(), 256);
    EXPECT_TRUE(v[0] == CvPQString("0"));
    EXPECT_TRUE(v[128] == CvPQString("128"));
    // Index 129 lies past the last element and throws.
    EXPECT_THROW(v[129], velnor::internal_assertion_failure);

    PQ_Vector<CvPQString, 32> small;
    small.growArray(8);  // below the inline size: the inline storage serves
    // A request below the inline size keeps the capacity at 32, and the 33rd insert grows it to
    // 64.
    EXPECT_EQ(small.capacity(), 32);
    for (int i = 0; i < 33; ++i)
        small.insert(CvPQString("x"));
    EXPECT_EQ(small.capacity(), 64);
    EXPECT_TRUE(small[32] == CvPQString("x"));
}

TEST(TextEqualCharString, ExactBytes) {
    std::vector<velnor::character> abc = {'a', 'b', 'c'};
    std::vector<velnor::character> high = {0xE9};
    velnor::text t_abc(abc.data(), 3), empty, t_high(high.data(), 1);
    EXPECT_TRUE(text_equal_char_string(t_abc, "abc"));
    EXPECT_FALSE(text_equal_char_string(t_abc, "abcd"));
    EXPECT_FALSE(text_equal_char_string(t_abc, "ab"));
    EXPECT_FALSE(text_equal_char_string(t_abc, "ABC"));
    EXPECT_TRUE(text_equal_char_string(empty, ""));
    // A null string never equals even empty text, and a character of 0xE9 does not match the byte
    // "\xE9".
    EXPECT_FALSE(text_equal_char_string(empty, nullptr));
    EXPECT_FALSE(text_equal_char_string(t_high, "\xE9"));
}

}  // namespace

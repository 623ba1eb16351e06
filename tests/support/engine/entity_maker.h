#ifndef TESTS_SUPPORT_ENGINE_ENTITY_MAKER_H
#define TESTS_SUPPORT_ENGINE_ENTITY_MAKER_H

// Entities as entity creation would make them, over a document record of
// the maker's own, for the passes that work on entity vectors:
//
//   entity_maker make;
//   CVPQ_Entity* john = make.group_entity("John Smith", "PERSON", 0);
//   CVPQ_Entity* ibm = make.catalog_entity("IBM", "COMPANY", "International Business Machines", 40);
//
// A group entity's words become tokens of its group (byte offsets from its
// start, one byte per character); a word "." has the punctuation
// attribute, a word ending in '.' the abbreviation attribute, any other
// the alphabetic one. The maker owns the entities it made and deletes them
// (with everything they own) when it goes.

#include "entities/engine/cvpq_entity.h"
#include "entities/engine/types/pq_meta_data.h"

#include <string>
#include <vector>

namespace velnor_test {

class entity_maker {
public:
    entity_maker();
    ~entity_maker();

    entity_maker(const entity_maker&) = delete;
    entity_maker& operator=(const entity_maker&) = delete;

    // The group is recorded in the record's group vector.
    CVPQ_Entity* group_entity(const std::string& text, const std::string& category, unsigned long start,
                              unsigned long sentence = 0);
    // A group of the record, not recorded in any of its vectors.
    pq_group* make_group(const std::string& text, const std::string& category, unsigned long start,
                         unsigned long sentence = 0);
    // Method 2, one record (canonical, category), no group.
    CVPQ_Entity* catalog_entity(const std::string& text, const std::string& category, const std::string& canonical,
                                unsigned long start, unsigned long sentence = 0);
    // A further reading of the entity's span (not owned by the maker: the
    // entity owns it); both get method 3.
    CVPQ_Entity* add_alternative(CVPQ_Entity* e, const std::string& category);

    // Hands an entity the maker made over to the caller, who deletes it
    // (or passes it to a step that consumes entities).
    CVPQ_Entity* give(CVPQ_Entity* e);

    // The entities in the order made.
    const std::vector<CVPQ_Entity*>& entities() const { return s_entities; }

    doc_meta_data record;

private:
    velnor::text arena_text(const std::string& utf8);

    std::vector<CVPQ_Entity*> s_entities;
};

// The engine string of UTF-8 text, and back.
CvPQString engine_string(const std::string& utf8);
std::string utf8(const CvPQString& s);

}  // namespace velnor_test

#endif

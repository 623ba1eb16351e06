/*
 * Builds, copies and destroys the engine's entity record and reads its category. Destruction
 * deletes the text pair, catalog records, alternatives and sub-entities but leaves the group and
 * alias links alone. Each owned object must therefore be heap-allocated and held by one entity
 * only. The copy constructor duplicates just the text pair and shares m_group.
 */
#include "entities/engine/cvpq_entity.h"

CVPQ_Entity::CVPQ_Entity()
    : m_text(nullptr),
      m_method(group_entity),
      m_group_kind(8),
      m_confidence(0),
      m_sentence(0),
      m_start(0),
      m_end(0),
      m_next_head(nullptr),
      m_next_alias(nullptr),
      m_group(nullptr),
      m_relevance_score(-1),
      m_keep(true) {}

CVPQ_Entity::CVPQ_Entity(const CVPQ_Entity& other)
    : m_text(other.m_text ? new CVPQ_EntityPair(*other.m_text) : nullptr),
      m_method(other.m_method),
      m_group_kind(other.m_group_kind),
      m_confidence(other.m_confidence),
      m_category(other.m_category),
      m_sentence(other.m_sentence),
      m_start(other.m_start),
      m_end(other.m_end),
      m_next_head(nullptr),
      m_next_alias(nullptr),
      m_group(other.m_group),
      m_relevance_score(-1),
      m_keep(other.m_keep) {}

CVPQ_Entity::~CVPQ_Entity() {
    delete m_text;
    for (CVPQ_EntityPair* record : m_nc_records)
        delete record;
    delete_alternatives();
    for (CVPQ_Entity* sub : m_sub_entities)
        delete sub;
}

void CVPQ_Entity::delete_alternatives() {
    for (CVPQ_Entity* alternative : m_alternatives)
        delete alternative;
    // Clearing after deletion leaves no dangling pointers for the destructor to delete a second
    // time.
    m_alternatives.clear();
}

const CvPQString& CVPQ_Entity::text_category() const {
    static const CvPQString none;
    return m_text ? m_text->second : none;
}

/*
 * Builds, copies and frees the engine's public entity records. Each object owns what it points to:
 * a pair its two strings, an entity its three pair chains and its sub-entity list, a list its
 * entities and an alias list its lists. Destructors free downward through the chains, and copies
 * rebuild them link by link with null end markers.
 */
#include "entities/engine/pq_entity.h"

#include "entities/engine/types/pq_chain.h"

#include <memory>

PQ_EntityPair::PQ_EntityPair(PQ_String* name, PQ_String* category) noexcept
    : entityName(name), entityCategory(category), m_next(nullptr) {}

PQ_EntityPair::PQ_EntityPair(const PQ_EntityPair& other)
    : entityName(nullptr), entityCategory(nullptr), m_next(nullptr) {
    // The name is held in a unique_ptr until the category is made, so a failed category allocation
    // does not leak it.
    std::unique_ptr<PQ_String> name(
        other.entityName ? new PQ_String(other.entityName->data(), other.entityName->length()) : nullptr);
    entityCategory = other.entityCategory
                         ? new PQ_String(other.entityCategory->data(), other.entityCategory->length())
                         : nullptr;
    entityName = name.release();
}

PQ_EntityPair::~PQ_EntityPair() {
    delete entityName;
    delete entityCategory;
}

PQ_Entity::PQ_Entity(PQ_EntityPair* first_record, PQ_EntityPair* end_record, PQ_Method method,
                     unsigned short confidence, PQ_EntityPair* first_nc, PQ_EntityPair* end_nc,
                     unsigned long offset, unsigned long length, PQ_EntityPair* first_alt,
                     PQ_EntityPair* end_alt)
    : m_start_pqRecord(first_record), m_end_pqRecord(end_record), m_method(method),
      m_confidence(confidence), m_start_nc(first_nc), m_end_nc(end_nc), m_offset(offset),
      m_length(length), m_start_alt(first_alt), m_end_alt(end_alt), m_sub_entities(nullptr),
      m_next(nullptr), m_relevance_score(-1) {
    try {
        // Only this allocation can throw once the chains have been taken.
        m_sub_entities = new PQ_EntityList;
    } catch (...) {
        // The chains were handed over: a failed construction still owns them.
        delete_chain(m_start_nc, m_end_nc);
        delete_chain(m_start_alt, m_end_alt);
        delete_chain(m_start_pqRecord, m_end_pqRecord);
        throw;
    }
}

PQ_Entity::PQ_Entity(const PQ_Entity& other)
    : m_start_pqRecord(nullptr), m_end_pqRecord(nullptr), m_method(other.m_method),
      m_confidence(other.m_confidence), m_start_nc(nullptr), m_end_nc(nullptr),
      m_offset(other.m_offset), m_length(other.m_length), m_start_alt(nullptr), m_end_alt(nullptr),
      m_sub_entities(nullptr), m_next(nullptr), m_relevance_score(other.m_relevance_score) {
    try {
        // The copied chains end at a null marker, so the copy's end fields stay null.
        m_start_pqRecord = copy_chain(other.m_start_pqRecord, other.m_end_pqRecord);
        m_start_nc = copy_chain(other.m_start_nc, other.m_end_nc);
        m_start_alt = copy_chain(other.m_start_alt, other.m_end_alt);
        // The sub-entities are copied through PQ_EntityList's copy constructor, entity by entity.
        m_sub_entities = new PQ_EntityList(*other.m_sub_entities);
    } catch (...) {
        // Chains not yet copied are still null here, and a null end marker covers each copied
        // chain to its end.
        delete_chain(m_start_nc, static_cast<PQ_EntityPair*>(nullptr));
        delete_chain(m_start_alt, static_cast<PQ_EntityPair*>(nullptr));
        delete_chain(m_start_pqRecord, static_cast<PQ_EntityPair*>(nullptr));
        throw;
    }
}

PQ_Entity::~PQ_Entity() {
    delete_chain(m_start_nc, m_end_nc);
    delete_chain(m_start_alt, m_end_alt);
    delete_chain(m_start_pqRecord, m_end_pqRecord);
    delete m_sub_entities;
}

PQ_EntityList::PQ_EntityList() noexcept : start_entity(nullptr), end_entity(nullptr), m_next(nullptr) {}

// Only the entities are copied; the end marker and the link to the next list start null, so the
// copy belongs to no alias list.
PQ_EntityList::PQ_EntityList(const PQ_EntityList& other)
    : start_entity(copy_chain(other.start_entity, other.end_entity)), end_entity(nullptr), m_next(nullptr) {}

PQ_EntityList::~PQ_EntityList() { clear(); }

// Both markers are reset so the list can be filled again after clearing.
void PQ_EntityList::clear() {
    delete_chain(start_entity, end_entity);
    start_entity = nullptr;
    end_entity = nullptr;
}

PQ_AliasList::PQ_AliasList() noexcept : start_entity_list(nullptr), end_entity_list(nullptr) {}

PQ_AliasList::~PQ_AliasList() { clear(); }

// Deleting a list runs its destructor, which clears its entities, so this frees every entity of
// every group.
void PQ_AliasList::clear() {
    delete_chain(start_entity_list, end_entity_list);
    start_entity_list = nullptr;
    end_entity_list = nullptr;
}

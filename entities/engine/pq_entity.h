#ifndef ENTITIES_ENGINE_PQ_ENTITY_H
#define ENTITIES_ENGINE_PQ_ENTITY_H

// The entities the engine hands to its callers: plain linked records with
// owning pointers. Every chain ends at a null end marker, and the "last"
// accessors return that marker, not the last element.

#include "entities/engine/types/pq_string.h"

enum PQ_Method { pq_entity = 0, pq_conjectured = 1, pq_name_catalog = 2, pq_ambiguous = 3 };

// A name and a category, both owned.
class PQ_EntityPair {
public:
    PQ_EntityPair(PQ_String* name, PQ_String* category) noexcept;
    PQ_EntityPair(const PQ_EntityPair& other);
    ~PQ_EntityPair();

    PQ_EntityPair& operator=(const PQ_EntityPair&) = delete;

    PQ_EntityPair* next() const noexcept { return m_next; }
    void set_next(PQ_EntityPair* next) noexcept { m_next = next; }

    PQ_String* entityName;
    PQ_String* entityCategory;

private:
    PQ_EntityPair* m_next;
};

class PQ_EntityList;

class PQ_Entity {
public:
    // Takes the three pair chains; the sub-entity list starts empty and the
    // relevance score at -1.
    PQ_Entity(PQ_EntityPair* first_record, PQ_EntityPair* end_record, PQ_Method method,
              unsigned short confidence, PQ_EntityPair* first_nc, PQ_EntityPair* end_nc,
              unsigned long offset, unsigned long length, PQ_EntityPair* first_alt,
              PQ_EntityPair* end_alt);
    // A deep copy: new pairs, new sub-entities; the copy is not linked.
    PQ_Entity(const PQ_Entity& other);
    ~PQ_Entity();

    PQ_Entity& operator=(const PQ_Entity&) = delete;

    PQ_EntityPair* first_pqRecord() const noexcept { return m_start_pqRecord; }
    PQ_EntityPair* last_pqRecord() const noexcept { return m_end_pqRecord; }
    PQ_Method method() const noexcept { return m_method; }
    unsigned short confidence() const noexcept { return m_confidence; }
    PQ_EntityPair* first_nameCatalogRecord() const noexcept { return m_start_nc; }
    PQ_EntityPair* last_nameCatalogRecord() const noexcept { return m_end_nc; }
    unsigned long offset() const noexcept { return m_offset; }
    unsigned long length() const noexcept { return m_length; }
    PQ_EntityPair* first_alternative() const noexcept { return m_start_alt; }
    PQ_EntityPair* last_alternative() const noexcept { return m_end_alt; }
    PQ_EntityList* sub_entities() const noexcept { return m_sub_entities; }
    PQ_Entity* next() const noexcept { return m_next; }
    void set_next(PQ_Entity* next) noexcept { m_next = next; }
    int relevance_score() const noexcept { return m_relevance_score; }
    void set_relevance_score(int score) noexcept { m_relevance_score = score; }

private:
    PQ_EntityPair* m_start_pqRecord;
    PQ_EntityPair* m_end_pqRecord;
    PQ_Method m_method;
    unsigned short m_confidence;
    PQ_EntityPair* m_start_nc;
    PQ_EntityPair* m_end_nc;
    unsigned long m_offset;
    unsigned long m_length;
    PQ_EntityPair* m_start_alt;
    PQ_EntityPair* m_end_alt;
    PQ_EntityList* m_sub_entities;
    PQ_Entity* m_next;
    int m_relevance_score;
};

// An owning list of entities; in an alias list, m_next leads to the next
// alias group.
class PQ_EntityList {
public:
    PQ_EntityList() noexcept;
    PQ_EntityList(const PQ_EntityList& other);
    ~PQ_EntityList();

    PQ_EntityList& operator=(const PQ_EntityList&) = delete;

    // Deletes every entity; the link to the next list stays.
    void clear();

    PQ_Entity* first_entity() const noexcept { return start_entity; }
    PQ_Entity* last_entity() const noexcept { return end_entity; }
    PQ_EntityList* next() const noexcept { return m_next; }
    void set_first(PQ_Entity* e) noexcept { start_entity = e; }
    void set_last(PQ_Entity* e) noexcept { end_entity = e; }
    void set_next(PQ_EntityList* l) noexcept { m_next = l; }

private:
    PQ_Entity* start_entity;
    PQ_Entity* end_entity;
    PQ_EntityList* m_next;
};

// The alias groups: one entity list per group of entities that name the
// same thing. Owns its lists.
class PQ_AliasList {
public:
    PQ_AliasList() noexcept;
    ~PQ_AliasList();

    PQ_AliasList(const PQ_AliasList&) = delete;
    PQ_AliasList& operator=(const PQ_AliasList&) = delete;

    void clear();

    PQ_EntityList* first_entity_list() const noexcept { return start_entity_list; }
    PQ_EntityList* last_entity_list() const noexcept { return end_entity_list; }
    void set_first(PQ_EntityList* l) noexcept { start_entity_list = l; }
    void set_last(PQ_EntityList* l) noexcept { end_entity_list = l; }

private:
    PQ_EntityList* start_entity_list;
    PQ_EntityList* end_entity_list;
};

#endif

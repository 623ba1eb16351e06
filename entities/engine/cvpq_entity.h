#ifndef ENTITIES_ENGINE_CVPQ_ENTITY_H
#define ENTITIES_ENGINE_CVPQ_ENTITY_H

// The engine's internal entity record, on which every pass after group
// extraction works (creation, merging, conjecture, confidence, aliasing,
// relevance, filtering) before the finder converts it into a PQ_Entity.
// An entity owns its text pair, its name-catalog records and, recursively,
// its alternatives and sub-entities; the group and alias links only point.

#include "entities/engine/types/cvpq_string.h"

#include <vector>

struct pq_group;

// A name and its category.
struct CVPQ_EntityPair {
    CVPQ_EntityPair() {}
    CVPQ_EntityPair(const CvPQString& name, const CvPQString& category) : first(name), second(category) {}

    CvPQString first;   // the entity text, or a canonical name for a catalog record
    CvPQString second;  // the category
};

class CVPQ_Entity {
public:
    // How an entity was found.
    enum method_type {
        group_entity = 0,
        conjectured = 1,
        name_catalog_entity = 2,
        ambiguous = 3,
        conjectured_full_alias = 4,
        conjectured_partial_alias = 5
    };

    CVPQ_Entity();
    // Copies the text pair, method, group kind, confidence, category,
    // sentence, offsets, group and keep flag. The copy has no catalog
    // records, alternatives, sub-entities or alias links, and relevance -1.
    CVPQ_Entity(const CVPQ_Entity& other);
    ~CVPQ_Entity();

    CVPQ_Entity& operator=(const CVPQ_Entity&) = delete;

    // Deletes every alternative.
    void delete_alternatives();
    // The reported category (of the text pair); empty without one.
    const CvPQString& text_category() const;

    CVPQ_EntityPair* m_text;  // owned
    int m_method;
    int m_group_kind;
    unsigned short m_confidence;
    std::vector<CVPQ_EntityPair*> m_nc_records;  // owned
    CvPQString m_category;
    unsigned long m_sentence;
    unsigned long m_start;
    unsigned long m_end;
    std::vector<CVPQ_Entity*> m_alternatives;  // owned
    std::vector<CVPQ_Entity*> m_sub_entities;  // owned
    CVPQ_Entity* m_next_head;
    CVPQ_Entity* m_next_alias;
    pq_group* m_group;
    int m_relevance_score;
    bool m_keep;
};

#endif

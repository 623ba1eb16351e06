#ifndef ENTITIES_ENGINE_RELEVANCE_RANKING_H
#define ENTITIES_ENGINE_RELEVANCE_RANKING_H

// Scores each alias group from 1 to 100 by how often the thing is
// mentioned, where its mentions stand (sentence scores and positions in
// their paragraphs), the weight of its category and whether it is a weak
// "PROP_MISC" guess, and gives every member that score. Entities in no
// group keep -1. The whole computation runs in the constructor.

#include "entities/engine/cvpq_entity.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"

#include <vector>

class doc_meta_data;
class relevance_config;

class relevance_ranking {
public:
    // One per alias group.
    struct feature {
        double frequency;
        double category_weight;
        double sentence_score;
        double raw_score;
        double prop_misc_factor;
        double final_score;
    };

    // The entity vector itself is not read: the groups hold its entities.
    relevance_ranking(std::vector<CVPQ_Entity*>& entities, std::vector<std::vector<CVPQ_Entity*>>& alias_groups,
                      doc_meta_data& record, const relevance_config& configuration);
    ~relevance_ranking();

    relevance_ranking(const relevance_ranking&) = delete;
    relevance_ranking& operator=(const relevance_ranking&) = delete;

    const velnor::vector<feature>& features() const { return m_features; }
    double penalty() const { return m_penalty; }
    const velnor::vector<double>& sentence_location_scores() const { return m_location_scores; }

    // The group's mean of sentence score plus location score, in single
    // precision.
    float assign_sentence_score(const std::vector<CVPQ_Entity*>& group) const;
    // Whether a member comes from a group of more than n tokens.
    static bool token_count_greater_than(const std::vector<CVPQ_Entity*>& group, unsigned long n);

private:
    void calculate_sentence_location_score();
    void set_values(const std::vector<std::vector<CVPQ_Entity*>>& groups);
    void calculate_raw_score(const std::vector<std::vector<CVPQ_Entity*>>& groups);
    void normalize_score();
    void set_relevance_score(std::vector<std::vector<CVPQ_Entity*>>& groups);

    velnor::suballocator m_arena;
    velnor::vector<feature> m_features;
    const doc_meta_data& m_record;
    double m_min_raw;
    double m_max_raw;
    double m_penalty;
    unsigned long m_largest_group;
    unsigned long m_total;
    const relevance_config& m_configuration;
    velnor::vector<double> m_location_scores;
    CvPQString m_prop_misc;
};

#endif

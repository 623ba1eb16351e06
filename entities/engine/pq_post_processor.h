#ifndef ENTITIES_ENGINE_PQ_POST_PROCESSOR_H
#define ENTITIES_ENGINE_PQ_POST_PROCESSOR_H

// Finds entities that name the same thing ("J. Smith" and "John Smith",
// "IBM" and "International Business Machines"). Every entity is reduced to
// a normalised key (upper case; titles, skip words and noise left out;
// abbreviations expanded), keys are filed by category, and a new key is
// matched against the filed ones exactly or through the entity matcher.
// Two passes use this: conjecture, which gives entities of an uncertain
// category the category of an entity they match, and aliasing, which
// collects matching entities into alias groups. The finder makes one
// post-processor per document; the entities are not owned and must
// outlive it.

#include "entities/engine/cvpq_entity.h"
#include "entities/engine/entity_matcher.h"
#include "entities/engine/types/cvpq_string.h"
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <map>
#include <vector>

class aliasing_config;
class doc_meta_data;

class pq_post_processor {
public:
    // The category names the whole engine compares against.
    static const CvPQString addressinternet_type;
    static const CvPQString city_type;
    static const CvPQString company_type;
    static const CvPQString country_type;
    static const CvPQString institution_type;
    static const CvPQString noungroup_type;
    static const CvPQString organization_type;
    static const CvPQString person_type;
    static const CvPQString place_other_type;
    static const CvPQString state_type;
    static const CvPQString prop_misc_type;
    static const CvPQString prop_conj_type;
    static const CvPQString currency_type;
    static const CvPQString percent_type;
    static const CvPQString date_type;
    static const CvPQString year_type;
    static const CvPQString measure_type;
    static const CvPQString address_type;
    static const CvPQString ssn_type;
    static const CvPQString phone_type;
    static const CvPQString day_type;
    static const CvPQString time_type;
    static const CvPQString timeperiod_type;
    static const CvPQString holiday_type;
    static const CvPQString month_type;

    // One word of an entity with its term attribute (0 other,
    // 1 punctuation, 2 alphabetic, 4 abbreviation).
    struct text_attribute_pair {
        velnor::text text;
        int attribute;
    };
    typedef std::vector<text_attribute_pair> word_list;
    typedef std::vector<CVPQ_Entity*> entity_vector;

    pq_post_processor(const aliasing_config& configuration, const doc_meta_data& record, const char* language);
    ~pq_post_processor();

    pq_post_processor(const pq_post_processor&) = delete;
    pq_post_processor& operator=(const pq_post_processor&) = delete;

    // Files every entity; entities of an uncertain category and ambiguous
    // ones take the category of a filed entity they match. Leaves the
    // vector in offset order.
    void perform_conjecture(entity_vector& entities);
    // The alias groups, each in offset order, the groups by their first
    // entity. Files the entities first when conjecture did not run.
    void perform_aliasing(entity_vector& entities, std::vector<entity_vector>& groups);

    // The steps of the two passes.
    void normalize(entity_vector& entities, bool conjecture);
    void disambiguate(entity_vector& entities);
    void correct_entity(const velnor::text& key, CVPQ_Entity* e, const velnor::text& matched_key, CVPQ_Entity* target,
                        int match_type);

    // The words of an entity: its catalog record's canonical name when it
    // has one, else its group's tokens. Returns the length hint.
    unsigned long words_of(const CVPQ_Entity& e, word_list& words);
    // Builds the key; returns the acronym flag.
    bool get_normalized_entity(std::vector<velnor::character>& key, const word_list& words, const CVPQ_Entity& e);
    // Stores a new key, which lives as long as the post-processor.
    bool get_normalized_entity_helper(unsigned long length_hint, const word_list& words, const CVPQ_Entity& e,
                                      velnor::text& key);

    void insert(const velnor::text& key, CVPQ_Entity* e, bool acronym);
    void insert_unique_entity(const velnor::text& key, CVPQ_Entity* e);
    int approximate_matcher_helper(CVPQ_Entity* e, const velnor::text& key, std::vector<velnor::text>& matched,
                                   bool conjecture, bool acronym);
    int approximate_matcher(CVPQ_Entity* e, const velnor::text& key, const std::vector<velnor::text>& candidates,
                            std::vector<velnor::text>& matched, bool conjecture, bool acronym);
    bool acronym_matcher(const velnor::text& key, std::vector<velnor::text>& matched, velnor::text& expansion);
    bool allowed_entity_type_for_conjecture(const CvPQString& entity_category, const CvPQString& candidate_category,
                                            int test) const;
    bool allowed_entity_type_for_aliasing(const CvPQString& entity_category, const CvPQString& candidate_category,
                                          int test) const;
    int fuzzyMatch(const velnor::text& a, const velnor::text& b, const CvPQString& candidate_category, bool acronym,
                   bool organisation, bool entity_types, bool partial);
    // Settles conjectured ("ZZ") categories of the entity and its alternatives.
    static void clean_special_entities(CVPQ_Entity* e);

    // The first entity filed under a key, or null.
    CVPQ_Entity* head_of(const velnor::text& key) const;
    // The keys filed under each category, in filing order.
    const std::map<CvPQString, std::vector<velnor::text>>& category_lists() const { return m_category_lists; }

    static bool by_length(const CVPQ_Entity* a, const CVPQ_Entity* b);
    static bool by_offset(const CVPQ_Entity* a, const CVPQ_Entity* b);
    static bool alias_by_offset(const entity_vector& a, const entity_vector& b);

private:
    struct cached_match {
        velnor::text key;
        int type;
    };
    typedef velnor::hash_map<velnor::text, CVPQ_Entity*> key_map;
    typedef velnor::hash_map<velnor::text, cached_match> match_cache;

    // e joins the chain of the head: under the head of its own category,
    // or as a new head.
    void join_chain(CVPQ_Entity* head, CVPQ_Entity* e);
    // The head, among those the keys give, nearest to e's start; the first
    // of equally near ones. With a category, only heads of that category.
    CVPQ_Entity* nearest_head(const std::vector<velnor::text>& keys, const CVPQ_Entity& e,
                              const CvPQString* category, velnor::text* chosen) const;
    velnor::text arena_text(const CvPQString& s);
    velnor::text scratch_text(const CvPQString& s, std::vector<velnor::character>& scratch) const;
    bool in_ignored_punctuations(const velnor::text& t) const;
    bool in_ignored_punctuations(std::uint32_t c) const;
    void put_blank(std::vector<velnor::character>& key) const;
    void write_word(std::vector<velnor::character>& key, const velnor::text& word, bool acronym) const;
    void write_abbreviation(std::vector<velnor::character>& key, const velnor::text& expansion) const;

    bool m_simplified_chinese;
    velnor::suballocator m_arena;
    velnor::char_ptr m_language;
    key_map m_keys;
    match_cache m_match_cache;
    std::vector<velnor::character> m_scratch_key;
    std::map<CvPQString, std::vector<velnor::text>> m_category_lists;
    const aliasing_config& m_config;
    const doc_meta_data& m_record;
    EntityMatcher m_matcher;
    std::vector<velnor::character> m_first_text;
    std::vector<velnor::character> m_second_text;
};

#endif

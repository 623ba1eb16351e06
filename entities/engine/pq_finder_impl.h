#ifndef ENTITIES_ENGINE_PQ_FINDER_IMPL_H
#define ENTITIES_ENGINE_PQ_FINDER_IMPL_H

// The engine behind PQ_Finder: the resources that live as long as the
// finder and the steps of the entity pipeline.
//
// Built so far: the finder's normaliser, resource cache, platform and "pq"
// configuration, and the entity steps that run on the document record
// after group extraction: entity creation with sub-entities, merging with
// the name-catalog matches and the noun groups, confidence, the category
// filter and category weighting. They depend only on their arguments and
// the normaliser.
//
// Still to come with the finder: the grouper registry (pq_groupers) and the
// language identifier as the last two members (in that order, after the
// "pq" configuration), find, update_nc_sent_id, lookup_wildcard_nc,
// lookup_non_wildcard_nc, extract_groups, score_sentences, record_groups,
// get_groupers, get_sub_groupers and add_grouper.

#include "entities/engine/cvpq_entity.h"
#include "entities/engine/pq_meta_data.h"
#include "entities/engine/pq_normalizer_impl.h"
#include "entities/resources/cvpq_resource_cache.h"
#include "entities/resources/name_catalog_segmenter.h"
#include "kit/foundation/arena_vector.h"
#include "kit/platform/resource_configuration.h"

#include <set>
#include <vector>

class category_config;

class PQ_Finder_Impl {
public:
    typedef std::vector<CVPQ_Entity*> entity_vector;

    explicit PQ_Finder_Impl(const char* directory);
    ~PQ_Finder_Impl();

    PQ_Finder_Impl(const PQ_Finder_Impl&) = delete;
    PQ_Finder_Impl& operator=(const PQ_Finder_Impl&) = delete;

    const char* software_version() const noexcept { return m_version; }
    PQ_Normalizer_Impl& normalizer() noexcept { return m_normalizer; }
    cvpq_resource_cache& resource_cache() noexcept { return m_cache; }

    // Entity creation: one top-level entity per entity-making run of the
    // record's sorted groups, appended to out. The categories and the
    // language are not consulted (the normaliser takes the record's).
    void create_entities(doc_meta_data& record, const std::set<CvPQString>& wanted, const char* language,
                         entity_vector& out);
    CVPQ_Entity* allocate_new_entity(doc_meta_data& record, pq_group* group, const velnor::vector<pq_token*>& tokens);
    static CVPQ_Entity* allocate_nc_entity(const pq_nc_match& match);
    // The groups that cross the end of the group at index, appended after
    // it to overlap; true when there are any.
    static bool find_overlap_groups(const velnor::vector<pq_group*>& groups, unsigned long index,
                                    velnor::vector<pq_group*>& overlap, velnor::vector<bool>& used, bool& abandon);
    // The first group of overlap, changed in place to cover them all, its
    // tokens (each once) appended to combined.
    static pq_group* combine_overlap_groups(const velnor::vector<pq_token*>& tokens,
                                            const velnor::vector<pq_group*>& overlap,
                                            velnor::vector<pq_token*>& combined, velnor::suballocator& arena);
    // The category (after an "AA_" prefix) when it holds no '_'; else empty.
    static velnor::text get_major_category(const pq_group& group);
    static bool match_major_category(const pq_group& group, const velnor::text& major);
    void create_subentities(CVPQ_Entity* parent, const velnor::text& major, doc_meta_data& record,
                            unsigned long index, const velnor::vector<pq_group*>& groups,
                            const velnor::vector<pq_token*>& tokens, velnor::vector<bool>& used);
    // The raw text of a group: its tokens, a blank where they do not touch.
    static void rebuild_string(const pq_group& group, const velnor::vector<pq_token*>& tokens, CvPQString& out);

    // Merging: consumes the input entities (each ends in out or is deleted).
    static void merge_with_NC_records(entity_vector& entities, const velnor::sequence<pq_nc_match>& matches,
                                      const std::set<CvPQString>& wanted, entity_vector& out);
    void merge_with_noun_groups(doc_meta_data& record, entity_vector& entities);

    static void calc_confidence(entity_vector& entities);
    static void apply_category_filter(entity_vector& entities, const std::set<CvPQString>& wanted);
    static void apply_entity_weighting(entity_vector& entities, const category_config& categories);

private:
    velnor::char_ptr m_version;
    velnor::char_ptr m_directory;
    PQ_Normalizer_Impl m_normalizer;
    cvpq_resource_cache m_cache;
    velnor::platform_interface* m_platform;
    velnor::file_configuration m_configuration;
};

#endif

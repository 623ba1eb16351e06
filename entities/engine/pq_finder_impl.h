#ifndef ENTITIES_ENGINE_PQ_FINDER_IMPL_H
#define ENTITIES_ENGINE_PQ_FINDER_IMPL_H

// The engine behind PQ_Finder: the resources that live as long as the
// finder (normaliser, configuration cache, groupers, language detection)
// and the steps of the entity pipeline, run by find. One finder serves any
// number of threads: each find has its own record and vectors, the shared
// parts lock themselves.

#include "entities/engine/cvpq_entity.h"
#include "entities/engine/pq_groupers.h"
#include "entities/engine/pq_language_detection.h"
#include "entities/engine/pq_normalizer_impl.h"
#include "entities/engine/types/pq_meta_data.h"
#include "entities/resources/cvpq_resource_cache.h"
#include "entities/resources/name_catalog_segmenter.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/pair.h"
#include "kit/platform/resource_configuration.h"

#include <set>
#include <string>
#include <vector>

class category_config;
class grouper_variant;
class PQ_NameCatalogImpl;
namespace velnor {
class document_analysis_interface;
class term_grouping_interface;
class term_segmentation_interface;
}

class PQ_Finder_Impl {
public:
    typedef std::vector<CVPQ_Entity*> entity_vector;

    explicit PQ_Finder_Impl(const char* directory);
    ~PQ_Finder_Impl();

    PQ_Finder_Impl(const PQ_Finder_Impl&) = delete;
    PQ_Finder_Impl& operator=(const PQ_Finder_Impl&) = delete;

    typedef velnor::vector<velnor::pair<unsigned long, unsigned long>> sentence_end_table;
    typedef std::vector<const pq_grouper_file_configuration*> grouper_list;

    const char* software_version() const noexcept { return m_version; }

    // The whole pipeline over one document; the results and the record
    // belong to the caller (results are appended, after emptying the vector
    // when clear is set).
    void find(const char* text, unsigned long length, const char* language, const char* encoding, bool html,
              const std::set<CvPQString>& wanted, const PQ_NameCatalogImpl* catalog, entity_vector& results,
              bool clear, bool conjecture, CvPQCString& language_used, CvPQCString& encoding_used, bool aliasing,
              std::vector<entity_vector>& alias_groups, bool catalog_only, bool relevance, doc_meta_data& record);
    // Gives every sorted match the number of the sentence it starts in.
    static void update_nc_sent_id(const sentence_end_table& sentence_ends, velnor::sequence<pq_nc_match>& matches);
    static void lookup_wildcard_nc(const char* language, const doc_meta_data& record, unsigned long group_index,
                                   const velnor::fillable_segment_with_offset_interface& segment,
                                   const velnor::term_segmentation_interface* terms, const PQ_NameCatalogImpl& catalog,
                                   const std::set<CvPQString>& wanted, velnor::sequence<pq_nc_match>& matches);
    static void lookup_non_wildcard_nc(const char* language, const doc_meta_data& record,
                                       const velnor::fillable_segment_with_offset_interface& segment,
                                       const velnor::term_segmentation_interface* terms,
                                       const PQ_NameCatalogImpl& catalog, const std::set<CvPQString>& wanted,
                                       velnor::sequence<pq_nc_match>& matches, nc_lookup_buffer* buffer);

    // Group extraction: the kit's stages and the groupers over every
    // segment of the document, the catalogs' matches, the sentence scores.
    void extract_groups(const char* text, unsigned long length, const char* language, const char* encoding,
                        bool html, const std::set<CvPQString>& wanted, const PQ_NameCatalogImpl* catalog,
                        bool catalog_only, doc_meta_data& record, velnor::sequence<pq_nc_match>& matches,
                        sentence_end_table& sentence_ends, const category_config& categories);
    void score_sentences(const velnor::fillable_segment_with_offset_interface& segment,
                         const velnor::document_analysis_interface& analysis, doc_meta_data& record,
                         unsigned long& paragraph_counter, unsigned long& sentence_counter,
                         sentence_end_table& sentence_ends);
    static void record_groups(const velnor::fillable_segment_with_offset_interface& segment,
                              const velnor::document_analysis_interface& analysis,
                              const velnor::term_grouping_interface& grouping, doc_meta_data& record,
                              unsigned long first_paragraph, unsigned long first_sentence, group_type request,
                              bool full_pipeline);
    // The groupers the wanted categories need (all of the language's with
    // none wanted), each once. A category that neither the configuration
    // nor the catalog knows raises PQ_Error -4.
    void get_groupers(const category_config& categories, const std::set<CvPQString>& wanted,
                      const PQ_NameCatalogImpl* catalog, grouper_list& out);
    void get_sub_groupers(const char* grouper_name, const category_config& categories, grouper_list& out);
    void add_grouper(const grouper_variant& entry, std::set<std::string>& taken, grouper_list& out);
    pq_groupers& groupers() noexcept { return m_groupers; }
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
    pq_groupers m_groupers;
    serialized_language_encoding_identifier m_identifier;
};

#endif

#ifndef ENTITIES_RESOURCES_PQ_NAME_CATALOG_H
#define ENTITIES_RESOURCES_PQ_NAME_CATALOG_H

// The engine's handle to name catalogs: one loaded catalog (exact and
// wildcard parts), possibly joined with others, queried directly or
// searched by the finder.

#include "entities/engine/types/pq_string.h"
#include "entities/resources/wildcard_name_catalog.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"

#include <memory>
#include <set>
#include <vector>

class PQ_NameCatalogImpl {
public:
    // No catalogs.
    PQ_NameCatalogImpl();
    // Loads the catalog at path; a null or empty path gives no catalogs.
    PQ_NameCatalogImpl(const char* directory, const char* path, bool case_insensitive);
    ~PQ_NameCatalogImpl();

    PQ_NameCatalogImpl(const PQ_NameCatalogImpl&) = delete;
    PQ_NameCatalogImpl& operator=(const PQ_NameCatalogImpl&) = delete;

    // Every canonical of the exact catalogs without a query; entry i of the
    // three vectors belongs together.
    void getCanonicals(const CvPQString* query, cvpq_string_vector& canonicals, cvpq_string_vector* categories,
                       cvpq_string_vector* types) const;
    void getVariants(const CvPQString* query, cvpq_string_vector& variants, cvpq_string_vector* categories,
                     cvpq_string_vector* types) const;
    // Searches the other's catalogs too; they are borrowed and must outlive this one.
    void add(const PQ_NameCatalogImpl* other);
    void getEntityTypes(PQ_StringList& result) const;
    // The language of the catalog loaded by this object; empty without one.
    void getLanguage(PQ_String& result) const;
    bool checkCategory(const CvPQString&) const noexcept { return true; }
    bool contains_wildcard_patterns() const noexcept { return m_wildcard; }
    bool case_insensitive() const noexcept { return m_case_insensitive; }

    // The work buffer of one find request over the first exact catalog's
    // maps and case flag; null without exact catalogs.
    nc_lookup_buffer* make_lookup_buffer() const;
    static void delete_lookup_buffer(nc_lookup_buffer* buffer);

    // The document lookup of every exact catalog, in order.
    void lookup_non_wildcard_nc(const char* language, const velnor::fillable_segment_with_offset_interface& segment,
                                const std::set<CvPQString>& wanted, velnor::sequence<pq_nc_match>& matches,
                                nc_lookup_buffer* buffer) const;
    // The wildcard lookup of every wildcard catalog, in order, over the
    // record's wildcard groups from group_index on. The language, the
    // segment, the term segmentation and the categories are not used.
    void lookup_wildcard_nc(const char* language, const doc_meta_data& record, unsigned long group_index,
                            const velnor::fillable_segment_with_offset_interface& segment,
                            const velnor::term_segmentation_interface* terms, const std::set<CvPQString>& wanted,
                            velnor::sequence<pq_nc_match>& matches) const;
    // The wildcard lookup of every wildcard catalog over one group's tokens.
    void lookup_wildcard_group(const std::vector<wildcard_token>& group,
                               velnor::sequence<pq_nc_match>& matches) const;

    const std::vector<const name_catalog_lookup*>& exact_catalogs() const noexcept { return m_exact; }
    const std::vector<const wildcard_name_catalog*>& wildcard_catalogs() const noexcept { return m_wildcards; }

private:
    bool m_case_insensitive;
    bool m_wildcard;
    velnor::char_ptr m_directory;
    std::unique_ptr<name_catalog_lookup, void (*)(name_catalog_lookup*)> m_own_lookup;
    std::unique_ptr<wildcard_name_catalog> m_own_wildcard;
    std::vector<const name_catalog_lookup*> m_exact;
    std::vector<const wildcard_name_catalog*> m_wildcards;
};

class PQ_NameCatalog {
public:
    // An empty catalog.
    PQ_NameCatalog();
    // A null directory raises PQ_Error -8 before the file is touched.
    PQ_NameCatalog(const char* path, const char* aLanguageModuleDir, bool case_insensitive);
    ~PQ_NameCatalog();

    // Searches the other catalog's catalogs too; the other must outlive this one.
    void add(const PQ_NameCatalog& other);
    // The canonical names of a name (every one for a null name), each once,
    // in the encoding, passing the filters that are given.
    void getCanonical(const PQ_String* name, PQ_StringList& result, bool clear, const char* encoding,
                      const PQ_StringList* category_filter, const PQ_StringList* type_filter) const;
    // The variants of a name's canonical names; their types go to
    // result_types when it is given.
    void getVariants(const PQ_String* name, PQ_StringList& result, bool clear, const char* encoding,
                     const PQ_StringList* category_filter, const PQ_StringList* type_filter,
                     PQ_StringList* result_types) const;
    void getEntityTypes(PQ_StringList& result) const;
    void getLanguage(PQ_String& result) const;

    operator const PQ_NameCatalogImpl*() const noexcept { return implementation; }

private:
    PQ_NameCatalog(const PQ_NameCatalog&);
    PQ_NameCatalog& operator=(const PQ_NameCatalog&);

    PQ_NameCatalogImpl* implementation;
};

#endif

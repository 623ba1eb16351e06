#ifndef ENTITIES_RESOURCES_NAME_CATALOG_LOOKUP_H
#define ENTITIES_RESOURCES_NAME_CATALOG_LOOKUP_H

// A compiled name catalog loaded for exact lookup: its string pool, the
// canonical and variant tries, the break and white-space maps, and the
// category and type tables. Read-only once loaded.

#include "entities/engine/types/cvpq_string.h"
#include "entities/engine/types/pq_string.h"
#include "entities/engine/types/pq_vector.h"
#include "entities/resources/name_catalog_configuration.h"
#include "entities/resources/name_catalog_file.h"
#include "entities/resources/name_catalog_segmenter.h"
#include "entities/resources/patricia.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/suballocator.h"

#include <memory>
#include <set>
#include <vector>

typedef PQ_Vector<CvPQString, 32> cvpq_string_vector;

class name_catalog_lookup {
public:
    // Loads pool, tries, maps, string tables and language from the open file.
    name_catalog_lookup(const name_catalog_header& header, catalog_file& file, bool case_insensitive);
    ~name_catalog_lookup();

    name_catalog_lookup(const name_catalog_lookup&) = delete;
    name_catalog_lookup& operator=(const name_catalog_lookup&) = delete;

    // The document lookup: appends a match for every variant found at a
    // token start of the segment that ends at a break, is not query-only
    // and has a wanted category (every category when the set is empty).
    void getCanonicals(const velnor::fillable_segment_with_offset_interface& segment,
                       const std::set<CvPQString>& wanted, velnor::sequence<pq_nc_match>& matches,
                       nc_lookup_buffer& buffer) const;
    void getCanonicals(const velnor::fillable_segment_with_offset_interface& segment,
                       velnor::sequence<pq_nc_match>& matches, nc_lookup_buffer& buffer) const;
    // The raw hits at every token start from first to last.
    void getCanonicals(const unsigned char* text, unsigned long length,
                       std::vector<unsigned long>::const_iterator first,
                       std::vector<unsigned long>::const_iterator last, std::vector<lookup_result>& results) const;
    // One prefix search of the variant trie at start; the number of results added.
    unsigned long lookup(const unsigned char* text, unsigned long length, std::vector<lookup_result>& results,
                         unsigned long start) const;

    // Queries. The query's blanks are normalised to single blanks; its
    // bytes are compared with the stored keys as they are. Category and
    // type vectors are filled only when given.
    void getCanonicals(const CvPQString& query, cvpq_string_vector& canonicals, cvpq_string_vector* categories,
                       cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const;
    void getAllCanonicals(cvpq_string_vector& canonicals, cvpq_string_vector* categories, cvpq_string_vector* types,
                          cvpq_x_to_unicode_converter& converter) const;
    void getVariants(const CvPQString& query, cvpq_string_vector& variants, cvpq_string_vector* categories,
                     cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const;
    void getAllVariants(cvpq_string_vector& variants, cvpq_string_vector* categories, cvpq_string_vector* types,
                        cvpq_x_to_unicode_converter& converter) const;

    const velnor::resizable_array<CvPQString>& category_table() const noexcept { return m_categories; }
    const velnor::resizable_array<CvPQString>& type_table() const noexcept { return m_types; }
    const PQ_String& language() const noexcept { return m_language; }
    bool case_insensitive() const noexcept { return m_case_insensitive; }
    const name_catalog_configuration& configuration() const noexcept { return *m_configuration; }
    // The pool string at an offset ("***NO_MATCH****_VELNOR_" past the pool).
    const unsigned char* pool_string(std::uint32_t offset) const noexcept { return m_canonical.string_at(offset); }
    std::uint32_t pool_size() const noexcept { return m_pool_size; }
    const std::vector<std::uint32_t>& canonical_keys() const noexcept { return m_canonical_keys; }
    const patricia_trie& canonical_trie() const noexcept { return m_canonical; }
    const patricia_trie& variant_trie() const noexcept { return m_variant; }

    // A new character array holding the decoded bytes, which the caller frees.
    static velnor::text convert_to_unicode(const unsigned char* bytes, unsigned long length,
                                           cvpq_x_to_unicode_converter& converter);

private:
    void make_index_map(const name_catalog_header& header, catalog_file& file);
    void read_strings(catalog_file& file, std::uint32_t offset, velnor::resizable_array<CvPQString>& table);
    const unsigned char* load_map(catalog_file& file, std::uint32_t offset, std::uint32_t size);
    void read_language(const name_catalog_header& header, catalog_file& file);
    void add_variants(const std::vector<const unsigned char*>& entries, bool unescaped,
                      cvpq_string_vector& variants, cvpq_string_vector* categories, cvpq_string_vector* types,
                      cvpq_x_to_unicode_converter& converter) const;
    // The record's category and type names, appended when their vectors are given.
    void add_names(const canonical_info& record, cvpq_string_vector* categories, cvpq_string_vector* types) const;

    velnor::suballocator m_arena;
    const char* m_encoding;
    PQ_String m_language;
    std::vector<std::uint32_t> m_canonical_keys;
    std::uint32_t m_pool_size;
    unsigned char* m_pool;
    patricia_trie m_canonical;
    patricia_trie m_variant;
    std::unique_ptr<name_catalog_configuration> m_configuration;
    bool m_case_insensitive;
    velnor::resizable_array<CvPQString> m_categories;
    velnor::resizable_array<CvPQString> m_types;
};

// Opens the catalog, checks its format number and loads it; the second
// path is not used.
name_catalog_lookup* make_name_catalog_lookup(const char* path, const char* unused);
void delete_name_catalog_lookup(name_catalog_lookup* lookup);

// CvPQString from UTF-8 bytes through the converter.
CvPQString decode_utf8(const unsigned char* bytes, unsigned long length, cvpq_x_to_unicode_converter& converter);

#endif

/*
 * Gathers exact name-catalog lookups and wildcard catalogs behind one engine handle, answers
 * canonical, variant, entity-type and language queries, and serves the finder's lookup calls.
 * PQ_NameCatalogImpl owns at most one loaded lookup and its wildcard catalog, but searches two
 * lists of borrowed pointers (m_exact, m_wildcards) that add() extends with another object's
 * lists. Every query walks the exact catalogs first, then the wildcard ones, in list order, with a
 * UTF-8 converter. PQ_NameCatalog decodes the caller's name and filters from the given encoding,
 * filters the Impl's results by index, and encodes the survivors back.
 */
#include "entities/resources/pq_name_catalog.h"

#include "entities/engine/types/pq_error.h"

#include <algorithm>
#include <cstring>

PQ_NameCatalogImpl::PQ_NameCatalogImpl()
    : m_case_insensitive(false), m_wildcard(false), m_own_lookup(nullptr, delete_name_catalog_lookup) {}

// m_wildcard starts true but is recomputed once a catalog is loaded, and is reset when there is
// nothing to load.
PQ_NameCatalogImpl::PQ_NameCatalogImpl(const char* directory, const char* path, bool case_insensitive)
    : m_case_insensitive(case_insensitive), m_wildcard(true), m_directory(directory ? directory : ""),
      m_own_lookup(nullptr, delete_name_catalog_lookup) {
    // A null or empty path leaves both lists empty, and the case flag keeps the argument's value.
    if (path == nullptr || *path == '\0') {
        m_wildcard = false;
        return;
    }
    m_own_lookup.reset(make_name_catalog_lookup(path, directory));
    // The loaded catalog's own case flag replaces the one passed in.
    m_case_insensitive = m_own_lookup->case_insensitive();
    m_exact.push_back(m_own_lookup.get());
    // The wildcard catalog is built over the lookup just loaded, so m_own_lookup must be set
    // before this line and must outlive m_own_wildcard.
    m_own_wildcard.reset(new wildcard_name_catalog(path, m_own_lookup.get()));
    // The wildcard catalog is listed even when it has no patterns; m_wildcard only records whether
    // any exist.
    m_wildcard = !m_own_wildcard->is_empty();
    m_wildcards.push_back(m_own_wildcard.get());
}

PQ_NameCatalogImpl::~PQ_NameCatalogImpl() {}

// Adding itself is skipped, so a second add of this object cannot list each of its catalogs twice.
// The other's lists are copied before being appended.
void PQ_NameCatalogImpl::add(const PQ_NameCatalogImpl* other) {
    if (other == nullptr || other == this)
        return;
    const std::vector<const name_catalog_lookup*> exact = other->m_exact;
    const std::vector<const wildcard_name_catalog*> wildcards = other->m_wildcards;
    m_exact.insert(m_exact.end(), exact.begin(), exact.end());
    m_wildcards.insert(m_wildcards.end(), wildcards.begin(), wildcards.end());
    m_wildcard = m_wildcard || other->m_wildcard;
}

// With a null query, the exact catalogs give all their canonicals, while the wildcard catalogs
// still get the null query pointer. Each catalog appends to the same vectors, so index i stays
// aligned across canonicals, categories and types.
void PQ_NameCatalogImpl::getCanonicals(const CvPQString* query, cvpq_string_vector& canonicals,
                                       cvpq_string_vector* categories, cvpq_string_vector* types) const {
    cvpq_x_to_unicode_converter converter("utf_8");
    for (const name_catalog_lookup* exact : m_exact) {
        if (query)
            exact->getCanonicals(*query, canonicals, categories, types, converter);
        else
            exact->getAllCanonicals(canonicals, categories, types, converter);
    }
    for (const wildcard_name_catalog* wildcard : m_wildcards)
        wildcard->get_canonicals(query, canonicals, categories, types, converter);
}

void PQ_NameCatalogImpl::getVariants(const CvPQString* query, cvpq_string_vector& variants,
                                     cvpq_string_vector* categories, cvpq_string_vector* types) const {
    cvpq_x_to_unicode_converter converter("utf_8");
    // Without categories and types the answer is each variant once, sorted.
    const bool sorted = categories == nullptr && types == nullptr;
    cvpq_string_vector found;
    cvpq_string_vector& target = sorted ? found : variants;
    for (const name_catalog_lookup* exact : m_exact) {
        if (query)
            exact->getVariants(*query, target, categories, types, converter);
        else
            exact->getAllVariants(target, categories, types, converter);
    }
    for (const wildcard_name_catalog* wildcard : m_wildcards)
        wildcard->get_variants(query, target, categories, types, converter);
    if (!sorted)
        return;
    // Example: found {"b","a","b"} is sorted to {"a","b","b"}, deduplicated to {"a","b"}, then
    // inserted into variants in that order.
    std::vector<CvPQString> added;
    for (long i = 0; i < found.size(); ++i)
        added.push_back(found[i]);
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    for (const CvPQString& v : added)
        variants.insert(v);
}

// Each exact catalog's category table is read from index 1 on and every entry is encoded to UTF-8.
// Nothing here merges categories shared by several catalogs.
void PQ_NameCatalogImpl::getEntityTypes(PQ_StringList& result) const {
    cvpq_unicode_to_x_converter converter("utf_8");
    for (const name_catalog_lookup* exact : m_exact) {
        const velnor::resizable_array<CvPQString>& table = exact->category_table();
        for (unsigned long i = 1; i < table.size(); ++i) {
            PQ_String* bytes = nullptr;
            converter.get_string(bytes, table[i]);
            // The converter hands back a new PQ_String, which owned frees after result.insert has
            // taken its contents.
            std::unique_ptr<PQ_String> owned(bytes);
            result.insert(*owned);
        }
    }
}

// Only the catalog this object loaded is consulted; catalogs joined by add() do not change the
// answer.
void PQ_NameCatalogImpl::getLanguage(PQ_String& result) const {
    if (m_own_lookup)
        result = m_own_lookup->language();
    else
        result = "";
}

// Uses the first exact catalog's configuration and case flag even when more were added; the caller
// frees the result with delete_lookup_buffer.
nc_lookup_buffer* PQ_NameCatalogImpl::make_lookup_buffer() const {
    if (m_exact.empty())
        return nullptr;
    return new nc_lookup_buffer(m_exact.front()->configuration(), m_exact.front()->case_insensitive());
}

void PQ_NameCatalogImpl::delete_lookup_buffer(nc_lookup_buffer* buffer) { delete buffer; }

void PQ_NameCatalogImpl::lookup_non_wildcard_nc(const char*, const velnor::fillable_segment_with_offset_interface& segment,
                                                const std::set<CvPQString>& wanted,
                                                velnor::sequence<pq_nc_match>& matches,
                                                nc_lookup_buffer* buffer) const {
    // Without a buffer, no exact catalog is searched and matches stay unchanged.
    if (buffer == nullptr)
        return;
    for (const name_catalog_lookup* exact : m_exact)
        exact->getCanonicals(segment, wanted, matches, *buffer);
}

void PQ_NameCatalogImpl::lookup_wildcard_nc(const char*, const doc_meta_data& record, unsigned long group_index,
                                            const velnor::fillable_segment_with_offset_interface& segment,
                                            const velnor::term_segmentation_interface* terms,
                                            const std::set<CvPQString>& wanted,
                                            velnor::sequence<pq_nc_match>& matches) const {
    for (const wildcard_name_catalog* wildcard : m_wildcards)
        wildcard->extract_entities(record, group_index, &segment, terms, wanted, matches, true);
}

void PQ_NameCatalogImpl::lookup_wildcard_group(const std::vector<wildcard_token>& group,
                                               velnor::sequence<pq_nc_match>& matches) const {
    for (const wildcard_name_catalog* wildcard : m_wildcards)
        wildcard->extract_group(group, matches);
}

PQ_NameCatalog::PQ_NameCatalog() : implementation(new PQ_NameCatalogImpl) {}

// The directory is checked before the Impl is built; a null or empty path still yields an Impl
// with no catalogs.
PQ_NameCatalog::PQ_NameCatalog(const char* path, const char* aLanguageModuleDir, bool case_insensitive)
    : implementation(nullptr) {
    if (aLanguageModuleDir == nullptr)
        throw PQ_Error("NULL is not a valid value for aLanguageModuleDir", PQ_INVALID_ARGUMENT_ERROR);
    implementation = new PQ_NameCatalogImpl(aLanguageModuleDir, path, case_insensitive);
}

PQ_NameCatalog::~PQ_NameCatalog() { delete implementation; }

void PQ_NameCatalog::add(const PQ_NameCatalog& other) { implementation->add(other.implementation); }

namespace {

// Example: encoding "auto" in getVariants raises PQ_AUTO_UNSUPPORTED_ERROR with the message
// "\"auto\" is not supported for PQ_NameCatalog::getVariants".
void check_encoding(const char* encoding, const char* operation) {
    if (encoding == nullptr)
        throw PQ_Error("NULL is not a valid value for aEncoding", PQ_INVALID_ARGUMENT_ERROR);
    if (std::strcmp(encoding, "auto") == 0) {
        const std::string message = std::string("\"auto\" is not supported for PQ_NameCatalog::") + operation;
        throw PQ_Error(message.c_str(), PQ_AUTO_UNSUPPORTED_ERROR);
    }
}

CvPQString decoded(cvpq_x_to_unicode_converter& converter, const PQ_String& s) {
    CvPQString out;
    converter.get_string(out, reinterpret_cast<const unsigned char*>(s.data()), s.length());
    return out;
}

// A filter list as a set of decoded names; null stays null.
std::unique_ptr<std::set<CvPQString>> filter_set(cvpq_x_to_unicode_converter& converter, const PQ_StringList* list) {
    if (list == nullptr)
        return nullptr;
    std::unique_ptr<std::set<CvPQString>> set(new std::set<CvPQString>);
    for (const PQ_String* s = list->first_string(); s != list->last_string(); s = s->next())
        set->insert(decoded(converter, *s));
    return set;
}

// A null filter passes every index; otherwise the i-th name in values must be in the set, so
// values must have been filled in parallel with the result vector.
bool passes(const std::set<CvPQString>* filter, const cvpq_string_vector* values, long i) {
    return filter == nullptr || filter->count((*values)[i]) > 0;
}

}  // namespace

// Decoding, filtering and encoding all use the caller's encoding, while the Impl works in UTF-8
// internally.
void PQ_NameCatalog::getCanonical(const PQ_String* name, PQ_StringList& result, bool clear, const char* encoding,
                                  const PQ_StringList* category_filter, const PQ_StringList* type_filter) const {
    check_encoding(encoding, "getCanonical");
    if (clear)
        result.clear();
    cvpq_x_to_unicode_converter decoder(encoding);
    std::unique_ptr<CvPQString> query(name ? new CvPQString(decoded(decoder, *name)) : nullptr);
    const std::unique_ptr<std::set<CvPQString>> categories = filter_set(decoder, category_filter);
    const std::unique_ptr<std::set<CvPQString>> types = filter_set(decoder, type_filter);
    cvpq_string_vector canonicals, category_names, type_names;
    // Category and type names are requested only for filters that exist, so passes never reads an
    // unfilled vector.
    implementation->getCanonicals(query.get(), canonicals, categories ? &category_names : nullptr,
                                  types ? &type_names : nullptr);
    cvpq_unicode_to_x_converter encoder(encoding);
    std::vector<std::unique_ptr<PQ_String>> appended;
    for (long i = 0; i < canonicals.size(); ++i) {
        if (!passes(categories.get(), &category_names, i) || !passes(types.get(), &type_names, i))
            continue;
        PQ_String* bytes = nullptr;
        encoder.get_string(bytes, canonicals[i]);
        std::unique_ptr<PQ_String> encoded(bytes);
        // The duplicate check compares encoded strings against those appended in this call only;
        // names already in result when clear is false are not looked at.
        bool seen = false;
        for (const std::unique_ptr<PQ_String>& a : appended)
            seen = seen || *a == *encoded;
        if (seen)
            continue;
        result.insert(*encoded);
        appended.push_back(std::move(encoded));
    }
}

// Unlike getCanonical, there is no duplicate check here; without filters and result_types, the
// Impl has already sorted the variants and removed duplicates.
void PQ_NameCatalog::getVariants(const PQ_String* name, PQ_StringList& result, bool clear, const char* encoding,
                                 const PQ_StringList* category_filter, const PQ_StringList* type_filter,
                                 PQ_StringList* result_types) const {
    check_encoding(encoding, "getVariants");
    if (clear) {
        result.clear();
        if (result_types)
            result_types->clear();
    }
    cvpq_x_to_unicode_converter decoder(encoding);
    std::unique_ptr<CvPQString> query(name ? new CvPQString(decoded(decoder, *name)) : nullptr);
    const std::unique_ptr<std::set<CvPQString>> categories = filter_set(decoder, category_filter);
    const std::unique_ptr<std::set<CvPQString>> types = filter_set(decoder, type_filter);
    // Asking for types, or giving a category filter, switches the Impl to its unsorted path, so
    // variants and type_names keep matching indexes.
    const bool want_types = types || result_types;
    cvpq_string_vector variants, category_names, type_names;
    implementation->getVariants(query.get(), variants, categories ? &category_names : nullptr,
                                want_types ? &type_names : nullptr);
    cvpq_unicode_to_x_converter encoder(encoding);
    for (long i = 0; i < variants.size(); ++i) {
        if (!passes(categories.get(), &category_names, i) || !passes(types.get(), &type_names, i))
            continue;
        PQ_String* bytes = nullptr;
        encoder.get_string(bytes, variants[i]);
        std::unique_ptr<PQ_String> encoded(bytes);
        result.insert(*encoded);
        // Each kept variant is followed by exactly one inserted type, taken from the same index.
        if (want_types && result_types) {
            encoder.get_string(bytes, type_names[i]);
            std::unique_ptr<PQ_String> type(bytes);
            result_types->insert(*type);
        }
    }
}

void PQ_NameCatalog::getEntityTypes(PQ_StringList& result) const { implementation->getEntityTypes(result); }

void PQ_NameCatalog::getLanguage(PQ_String& result) const { implementation->getLanguage(result); }

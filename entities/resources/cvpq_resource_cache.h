#ifndef ENTITIES_RESOURCES_CVPQ_RESOURCE_CACHE_H
#define ENTITIES_RESOURCES_CVPQ_RESOURCE_CACHE_H

// The configurations of one finder. The three language-independent files
// are read when the cache is built; a language's category and aliasing
// configurations are read the first time they are asked for and kept until
// the cache goes. The cache reads with a platform of its own.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/resources/aliasing_config.h"
#include "entities/resources/category_config.h"
#include "entities/resources/language_encoding_config.h"
#include "entities/resources/name_catalog_configuration.h"
#include "entities/resources/relevance_config.h"
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/lock.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"

class cvpq_resource_cache {
public:
    // Reads "pq.relevance-config", "pq.nc-config" and
    // "pq.language-encoding-config" from the directory; a missing or
    // malformed file fails the construction.
    explicit cvpq_resource_cache(const char* directory);
    ~cvpq_resource_cache();

    cvpq_resource_cache(const cvpq_resource_cache&) = delete;
    cvpq_resource_cache& operator=(const cvpq_resource_cache&) = delete;

    // The configuration of the language, read from language + "-pq.config"
    // on the first request. A failed read caches nothing: the next request
    // reads the file again.
    const category_config& get_category_config(const char* language);
    // The same for language + "-pq.aliasing-config": each language has its
    // own aliasing configuration.
    const aliasing_config& get_aliasing_config(const char* language);
    // Read-only after construction: no lock.
    const relevance_config& get_relevance_config() const noexcept { return m_relevance; }
    const language_encoding_config& get_language_encoding_config() const noexcept { return m_language_encoding; }
    const name_catalog_configuration& get_name_catalog_configuration() const noexcept { return m_name_catalog; }
    velnor::platform_interface& get_platform() noexcept { return m_platform; }

    // The directory followed by the separator the engine puts before file names.
    static CvPQCString get_lang_dir(const char* directory);

private:
    typedef velnor::hash_map<velnor::char_ptr, category_config*> category_cache;
    typedef velnor::hash_map<velnor::char_ptr, aliasing_config*> aliasing_cache;

    static CvPQCString file_name(const char* language, const char* suffix);

    velnor::char_ptr m_directory;
    velnor::suballocator m_arena;
    velnor::file_accessor m_accessor;
    velnor::platform m_platform;
    relevance_config m_relevance;
    aliasing_cache m_aliasing;
    category_cache m_categories;
    name_catalog_configuration m_name_catalog;
    language_encoding_config m_language_encoding;
    bool m_threaded;
    velnor::lock m_lock;
};

#endif

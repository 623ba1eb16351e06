/*
 * Builds the configuration cache of a finder. The constructor reads three language-independent
 * files through an accessor and platform of its own. Two maps, filled on demand, hold each
 * language's category and aliasing configurations, keyed by language name. Both getters reject a
 * null language, then take the cache lock and return a stored entry if there is one; otherwise
 * they read the file, insert the new object and give the map ownership of it. The destructor
 * deletes every stored value.
 */
#include "entities/resources/cvpq_resource_cache.h"

#include "entities/resources/engine_config_reading.h"

#include <memory>

namespace {

// A null directory reaches the accessor as an empty string.
const char* given(const char* directory) { return directory ? directory : ""; }

const char* checked_language(const char* language) {
    // A null language is raised as an invalid-argument error before any lock is taken.
    if (language == nullptr)
        engine_config::raise("NULL is not a valid value for aLanguage", PQ_INVALID_ARGUMENT_ERROR);
    return language;
}

}  // namespace

// Members start in declaration order: m_directory is ready before the configurations that read
// from it, and m_threaded is set before m_lock is built from it.
cvpq_resource_cache::cvpq_resource_cache(const char* directory)
    : m_directory(get_lang_dir(directory).c_str()),
      m_arena(1024, 2.0f),
      m_accessor(given(directory)),
      m_platform(m_accessor, velnor::multithreading_option),
      m_relevance(m_directory, "pq.relevance-config", m_platform),
      m_aliasing(m_arena),
      m_categories(m_arena),
      m_name_catalog(m_directory, "pq.nc-config", m_platform),
      m_language_encoding(m_directory, "pq.language-encoding-config", m_platform),
      m_threaded(true),
      m_lock(m_threaded) {}

cvpq_resource_cache::~cvpq_resource_cache() {
    for (auto& entry : m_aliasing)
        delete entry.second;
    for (auto& entry : m_categories)
        delete entry.second;
}

CvPQCString cvpq_resource_cache::get_lang_dir(const char* directory) {
    return engine_config::directory_with_separator(directory);
}

CvPQCString cvpq_resource_cache::file_name(const char* language, const char* suffix) {
    // For example, "english" and "-pq.config" give "english-pq.config".
    return CvPQCString(language) + CvPQCString(suffix);
}

// The lock is held for the whole call, file reading included, and released
// on every way out; the platform's own locks are taken inside it.
const category_config& cvpq_resource_cache::get_category_config(const char* language) {
    const velnor::char_ptr key(checked_language(language));
    velnor::lock_acquisition held(m_lock);
    category_cache::iterator found = m_categories.find(key);
    if (found != m_categories.end())
        return *(*found).second;
    // The unique_ptr frees the configuration if the insert throws, so a failed request leaves
    // nothing half-owned.
    std::unique_ptr<category_config> config(
        new category_config(m_directory, file_name(language, "-pq.config").c_str(), m_platform));
    m_categories.insert(category_cache::value_type(key, config.get()));
    // Ownership is released only after the insert succeeds; from then on the destructor deletes
    // it.
    return *config.release();
}

const aliasing_config& cvpq_resource_cache::get_aliasing_config(const char* language) {
    const velnor::char_ptr key(checked_language(language));
    velnor::lock_acquisition held(m_lock);
    aliasing_cache::iterator found = m_aliasing.find(key);
    if (found != m_aliasing.end())
        return *(*found).second;
    // A partly read configuration is dropped, so that the next request
    // reads the file again.
    std::unique_ptr<aliasing_config> config(new aliasing_config);
    aliasing_config& filling = *config;
    // Read_engine_file reads the file under the language "english" with "utf_8" as the default
    // encoding.
    engine_config::read_engine_file(m_platform, m_directory, file_name(language, "-pq.aliasing-config").c_str(),
                                    "utf_8",
                                    [&filling](const velnor::segment_interface& s) { filling.read_config_file(s); });
    m_aliasing.insert(aliasing_cache::value_type(key, config.get()));
    return *config.release();
}

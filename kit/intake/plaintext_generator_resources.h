#ifndef VELNOR_INTAKE_PLAINTEXT_GENERATOR_RESOURCES_H
#define VELNOR_INTAKE_PLAINTEXT_GENERATOR_RESOURCES_H

// The plain-text generator's resources taken from a platform's cache and
// lexicon pool: the plain-text configuration's numbers, the list-item
// lexicon (given back when the generator goes) and, per segment, the
// analysis language configuration of the document's language.
//
// `configured_plaintext_resources` is written over any platform class that
// offers the cache and pool operations:
//   get_lexicon(const lexicon_spec&, const char* language, const char* directory, bool) -> L&
//   release_lexicon(L&)
//   get_plaintext_config(spec, language, directory) -> const plaintext_config&
//   get_analysis_language_config(spec, language, directory) -> const analysis_language_config&
//   get_language_encoding_config(spec, language, directory) -> const language_encoding_map&
// where L answers lookup(word, position, arena) with sorted, duplicate-free
// results.

#include "kit/intake/plaintext_generator.h"
#include "kit/platform/analysis_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/resource_configuration.h"

#include <map>
#include <memory>
#include <type_traits>

namespace velnor {

// Copies the segment size and the paragraph count.
void take_plaintext_settings(plaintext_resources& resources, const plaintext_config& config);

// The two lists of one analysis language configuration.
class analysis_language_word_lists : public paragraph_word_lists {
public:
    explicit analysis_language_word_lists(const analysis_language_config& config) : s_config(config) {}
    bool is_sentence_ending_punct(const text& t) const override;
    bool is_uncapitalized_title_word(const text& t) const override;

private:
    const analysis_language_config& s_config;
};

// A lexicon taken from a pool, given back when the lookup goes.
template <class Pool, class Lexicon>
class pooled_list_item_lookup : public list_item_lookup_interface {
public:
    pooled_list_item_lookup(Pool& pool, Lexicon& lexicon) : s_pool(pool), s_lexicon(lexicon) {}
    ~pooled_list_item_lookup() override {
        try {
            s_pool.release_lexicon(s_lexicon);
        } catch (...) {
            // A destructor cannot report the pool's refusal; the lexicon
            // stays with the pool either way.
        }
    }
    sequence<text>::iterator lookup(const text& word, sequence<text>::iterator position,
                                    suballocator& arena) override {
        return s_lexicon.lookup(word, position, arena);
    }

private:
    Pool& s_pool;
    Lexicon& s_lexicon;
};

// Word lists from the analysis language configurations a cache holds; the
// wrappers live as long as the source.
template <class Cache>
class cached_word_list_source : public paragraph_word_list_source {
public:
    cached_word_list_source(Cache& cache, const resource_configuration_interface& configuration)
        : s_cache(cache), s_configuration(configuration) {}
    const paragraph_word_lists* word_lists(const char* language) override {
        const analysis_language_config& config =
            s_cache.get_analysis_language_config(s_configuration.analysis_language_config(), language, nullptr);
        std::unique_ptr<analysis_language_word_lists>& lists = s_lists[&config];
        if (!lists) lists.reset(new analysis_language_word_lists(config));
        return lists.get();
    }

private:
    Cache& s_cache;
    const resource_configuration_interface& s_configuration;
    std::map<const analysis_language_config*, std::unique_ptr<analysis_language_word_lists>> s_lists;
};

// The resources named by the configuration, in the order the generator takes
// them: list-item lexicon, plain-text configuration, language-encoding
// configuration. When a later one fails, the lexicon is given back.
template <class Platform>
plaintext_resources configured_plaintext_resources(Platform& platform,
                                                   const resource_configuration_interface& configuration,
                                                   bool skip_analysis_config) {
    plaintext_resources resources;
    auto& lexicon = platform.get_lexicon(configuration.list_item(), "no_language", nullptr, false);
    typedef typename std::remove_reference<decltype(lexicon)>::type lexicon_type;
    try {
        resources.list_item_lookup.reset(new pooled_list_item_lookup<Platform, lexicon_type>(platform, lexicon));
    } catch (...) {
        platform.release_lexicon(lexicon);
        throw;
    }
    take_plaintext_settings(
        resources, platform.get_plaintext_config(configuration.plain_text_config(), "no_language", nullptr));
    resources.language_map =
        &platform.get_language_encoding_config(configuration.language_encoding_config(), nullptr, nullptr);
    if (!skip_analysis_config)
        resources.word_list_source.reset(new cached_word_list_source<Platform>(platform, configuration));
    return resources;
}

}  // namespace velnor

#endif

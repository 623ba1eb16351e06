// The platform's getters of the markup configurations. Each file is read
// once, through the strict HTML generator, segment by segment, into its
// configuration object, which the platform's cache keeps.

#include "kit/foundation/byte_stream.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/segment.h"
#include "kit/platform/analysis_config.h"
#include "kit/platform/html_config.h"
#include "kit/platform/langid_config.h"
#include "kit/platform/language_encoding_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/platform_cache.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/wordseg_config.h"

#include <memory>

namespace velnor {

namespace {

// The block size handed to each HTML generator that reads a configuration file here; every getter
// below shares it.
const unsigned long markup_block_size = 4096;

}  // namespace

// Reads the configuration file through the strict reader, segment by
// segment. The configuration is the caller's until it is cached; the
// stream and the generator go on every path.
template <class Config>
Config* platform_implementation::read_markup_config(const resource_spec_interface& spec,
                                                    const char* language, const char* directory,
                                                    Config* config) {
    // Owning the configuration from the start means a throw from the stream fetch, the generator
    // or any read_config_file call deletes it; the release at the end passes it back to the caller
    // only once the whole file was read.
    std::unique_ptr<Config> owned(config);
    stream_lease stream(*s_accessor, s_accessor->get(spec, language, directory));
    const char* identification = s_accessor->get_spec_identification(spec, language, directory);
    html_generator_implementation generator(*this, *stream, markup_block_size, identification);
    // The generator's language is always english, whatever `language` argument picked the file;
    // that argument only steers which file the accessor opens.
    generator.set_language("english");
    while (generator.more()) {
        // Each segment is filled by the generator in its constructor and destroyed at the end of
        // the iteration, so one segment's records and arena live only while the configuration
        // reads them.
        segment s(generator);
        owned->read_config_file(s);
    }
    // The stream is handed back explicitly only after the last segment; when reading throws, the
    // lease is left to its destructor.
    stream.hand_back();
    return owned.release();
}

// Shared by the typed getters: the factory passed to cached builds an empty configuration through
// `make`, named by the spec's identification, and fills it with read_markup_config. `make` runs
// before any reading, so a throw from it leaves nothing to free.
template <class Config, class Make>
const Config& platform_implementation::cached_markup(resource_cache& store, lock& store_lock,
                                                     const resource_spec_interface& spec,
                                                     const char* language, const char* directory,
                                                     Make make) {
    return cached<Config>(store, store_lock, spec, language, directory, [&]() -> Config* {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        return read_markup_config(spec, language, directory, make(identification));
    });
}

const html_config& platform_implementation::get_html_config(const resource_spec_interface& spec,
                                                            const char* language,
                                                            const char* directory) {
    // The HTML configuration sits in the general store s_cache under *s_cache_lock, as does every
    // getter here except the language-encoding one.
    return cached_markup<html_config>(s_cache, *s_cache_lock, spec, language, directory,
                                      [](const char* id) { return new html_config(id); });
}

const plaintext_config& platform_implementation::get_plaintext_config(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return cached_markup<plaintext_config>(
        s_cache, *s_cache_lock, spec, language, directory,
        [this](const char* id) { return new plaintext_config(s_allocator, id); });
}

const analysis_markup_config& platform_implementation::get_analysis_markup_config(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return cached_markup<analysis_markup_config>(
        s_cache, *s_cache_lock, spec, language, directory,
        [](const char* id) { return new analysis_markup_config(id); });
}

const analysis_language_config& platform_implementation::get_analysis_language_config(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return cached_markup<analysis_language_config>(
        s_cache, *s_cache_lock, spec, language, directory,
        [](const char* id) { return new analysis_language_config(id); });
}

const wordseg_config& platform_implementation::get_wordseg_config(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return cached_markup<wordseg_config>(s_cache, *s_cache_lock, spec, language, directory,
                                         [](const char* id) { return new wordseg_config(id); });
}

const unsupported_config& platform_implementation::get_unsupported_config(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return cached_markup<unsupported_config>(
        s_cache, *s_cache_lock, spec, language, directory,
        [](const char* id) { return new unsupported_config(id); });
}

const langid_config& platform_implementation::get_langid_config(
    const resource_configuration_interface& configuration, const resource_spec_interface& spec,
    const char* language, const char* directory) {
    return cached_markup<langid_config>(
        s_cache, *s_cache_lock, spec, language, directory, [&](const char* id) {
            const language_encoding_map& names = get_language_encoding_config(
                configuration.language_encoding_config(), nullptr, nullptr);
            return new langid_config(*this, configuration, id, &names);
        });
}

const frequency_file& platform_implementation::get_frequency_file(const resource_spec_interface& spec,
                                                                  const char* language,
                                                                  const char* directory) {
    // Frequency files skip cached_markup because finish_reading must run after the segments are
    // read; the unique_ptr deletes the file if that call throws.
    return cached<frequency_file>(s_cache, *s_cache_lock, spec, language, directory, [&]() {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        std::unique_ptr<frequency_file> file(
            read_markup_config(spec, language, directory, new frequency_file(identification)));
        file->finish_reading();
        return file.release();
    });
}

const language_encoding_map& platform_implementation::get_language_encoding_config(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    const language_encoding_config& config = cached_markup<language_encoding_config>(
        s_encoding_cache, *s_encoding_cache_lock, spec, language, directory,
        [](const char* id) { return new language_encoding_config(id); });
    // The caller gets the cached configuration seen as its language_encoding_map rather than as
    // the configuration type.
    return config;
}

}  // namespace velnor

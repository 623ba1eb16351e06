// The platform's resource cache: every read-only resource is built once per
// (specification, language, directory) and kept until the platform goes.

#include "kit/analysis/hmm_network.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/segment.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/platform/analysis_config.h"
#include "kit/platform/html_config.h"
#include "kit/platform/langid_config.h"
#include "kit/platform/language_encoding_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/platform.h"
#include "kit/platform/wordseg_config.h"

#include <memory>

namespace velnor {

namespace {

const unsigned long markup_block_size = 4096;
const character tag_open = 0xFFFFFFFE;
const character tag_close = 0xFFFFFFFF;

// Hands a stream back to the accessor on every path. The normal path hands
// it back explicitly so that the accessor's failure reaches the caller; on
// the unwinding path the first failure is the one reported.
class stream_lease {
public:
    stream_lease(serialized_resource_accessor& accessor, byte_stream_interface* stream)
        : s_accessor(accessor), s_stream(stream) {}
    ~stream_lease() {
        if (s_stream) {
            try {
                s_accessor.deallocate_byte_stream(s_stream);
            } catch (...) {
            }
        }
    }
    byte_stream_interface& operator*() const { return *s_stream; }
    void hand_back() {
        byte_stream_interface* s = s_stream;
        s_stream = nullptr;
        s_accessor.deallocate_byte_stream(s);
    }

private:
    stream_lease(const stream_lease&) = delete;
    stream_lease& operator=(const stream_lease&) = delete;

    serialized_resource_accessor& s_accessor;
    byte_stream_interface* s_stream;
};

}  // namespace

cache_element_interface* platform_implementation::lookup_in_cache(
    resource_cache& store, const resource_spec_interface& spec, const char* language,
    const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    resource_cache::iterator i = store.find(key);
    return i == store.end() ? nullptr : (*i).second;
}

cache_element_interface* platform_implementation::update_cache(
    resource_cache& store, cache_element_interface* element, const resource_spec_interface& spec,
    const char* language, const char* directory) {
    const res_spec_pointer key(&spec, &s_allocator, language, directory);
    store.insert(resource_cache::value_type(key, element));
    return element;
}

template <class T>
const T& platform_implementation::as_kind(cache_element_interface* element,
                                          const resource_spec_interface& spec,
                                          const char* language, const char* directory) {
    const T* object = dynamic_cast<const T*>(element);
    if (!object)
        refuse_other_kind(spec, language, directory);
    return *object;
}

void platform_implementation::refuse_other_kind(const resource_spec_interface& spec,
                                                const char* language, const char* directory) {
    const char* identification = s_accessor->get_spec_identification(spec, language, directory);
    message m(4096);
    m << "Resource \"" << identification << "\" is cached as another kind of resource";
    throw resource_mismatch(m, identification);
}

// Build returns a new object that the caller owns; it is kept only once it
// is complete, so a failure leaves the store as it was.
template <class T, class Build>
const T& platform_implementation::cached(resource_cache& store, lock& store_lock,
                                         const resource_spec_interface& spec, const char* language,
                                         const char* directory, Build build) {
    lock_acquisition guard(store_lock);
    if (cache_element_interface* hit = lookup_in_cache(store, spec, language, directory))
        return as_kind<T>(hit, spec, language, directory);
    std::unique_ptr<T> made(build());
    cache_element_interface* element = made.get();
    update_cache(store, element, spec, language, directory);
    made.release();
    return as_kind<T>(element, spec, language, directory);
}

template <class T, class Build>
const T& platform_implementation::cached_from_stream(const resource_spec_interface& spec,
                                                     const char* language, const char* directory,
                                                     Build build) {
    return cached<T>(s_cache, *s_cache_lock, spec, language, directory, [&]() -> T* {
        stream_lease stream(*s_accessor, s_accessor->get(spec, language, directory));
        std::unique_ptr<T> made(build(*stream));
        stream.hand_back();
        return made.release();
    });
}

// Reads the configuration file through the strict reader, segment by
// segment. The configuration is the caller's until it is cached; the
// stream and the generator go on every path.
template <class Config>
Config* platform_implementation::read_markup_config(const resource_spec_interface& spec,
                                                    const char* language, const char* directory,
                                                    Config* config) {
    std::unique_ptr<Config> owned(config);
    stream_lease stream(*s_accessor, s_accessor->get(spec, language, directory));
    const char* identification = s_accessor->get_spec_identification(spec, language, directory);
    html_generator_implementation generator(*this, *stream, markup_block_size, identification);
    generator.set_language("english");
    while (generator.more()) {
        segment s(generator);
        owned->read_config_file(s);
    }
    stream.hand_back();
    return owned.release();
}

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

const fsmindex& platform_implementation::get_fsmindex(const resource_spec_interface& spec,
                                                      const char* language, const char* directory) {
    return cached_from_stream<fsmindex>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        return new fsmindex(s_allocator, s, identification, tag_open, tag_close);
    });
}

const hmm_network& platform_implementation::get_hmm_network(const resource_spec_interface& spec,
                                                            const char* language,
                                                            const char* directory) {
    return cached_from_stream<hmm_network>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        return new hmm_network(s_allocator, s, identification);
    });
}

const dictionary& platform_implementation::get_dictionary(const resource_spec_interface& spec,
                                                          const char* language,
                                                          const char* directory) {
    return cached_from_stream<dictionary>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        std::unique_ptr<dictionary> made(new dictionary(*this, tag_open, tag_close));
        made->load_entries(s, stored_language(language), identification);
        return made.release();
    });
}

const cj_dictionary& platform_implementation::get_cj_dictionary(const tag_table& tags,
                                                                const matrix_table& matrix,
                                                                const resource_spec_interface& spec,
                                                                const char* language,
                                                                const char* directory) {
    cjk_platform_functions_for(language);
    return cached_from_stream<cj_dictionary>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        std::unique_ptr<cj_dictionary> made(new cj_dictionary(*this, tags, matrix, tag_open, tag_close));
        made->load_entries(s, stored_language(language), identification);
        return made.release();
    });
}

const html_config& platform_implementation::get_html_config(const resource_spec_interface& spec,
                                                            const char* language,
                                                            const char* directory) {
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
    return config;
}

}  // namespace velnor

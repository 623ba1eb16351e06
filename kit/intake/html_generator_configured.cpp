// The configured HTML generators: their settings come from the HTML
// configuration and the language-encoding configuration that a resource
// configuration names, as the platform's cache holds them.

#include "kit/intake/html_generator.h"

#include "kit/foundation/failure.h"
#include "kit/platform/html_config.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

namespace velnor {

namespace {

// Returns the platform's implementation and throws assertion_failure when the platform has none,
// since the settings are read from its caches.
platform_implementation& configured_implementation(platform_interface& platform) {
    platform_implementation* p = implementation_or_null(platform);
    if (p == nullptr)
        throw assertion_failure("The HTML generator needs the platform's implementation");
    return *p;
}

html_generator_implementation::configured_settings settings_from(
    const resource_configuration_interface& config, platform_interface& platform, bool strict,
    bool ignore_lang_attributes) {
    platform_implementation& p = configured_implementation(platform);
    html_generator_implementation::configured_settings settings;
    // The settings hold addresses of the configuration and of the cached entries, not copies of
    // them.
    settings.config_spec = &config.html_config();
    settings.language_map = &p.get_language_encoding_config(config.language_encoding_config(), nullptr, nullptr);
    // Looked up under the fixed name "no_language", so these settings do not depend on any
    // language a document sets later.
    const html_config& html = p.get_html_config(config.html_config(), "no_language", nullptr);
    settings.configuration = &html;
    settings.favor_cp1252 = html.favor_cp1252_numeric_references();
    settings.max_segment_size = html.maximum_segment_size();
    settings.max_markup_depth = html.maximum_markup_depth();
    settings.boundary_threshold = html.segment_boundary_threshold();
    settings.strict = strict;
    settings.ignore_lang_attributes = ignore_lang_attributes;
    return settings;
}

}  // namespace

// For bytes: strictness comes from the caller; the generator is returned newly allocated and
// nothing here keeps it.
html_generator_interface* make_html_generator(const resource_configuration_interface& config,
                                              platform_interface& platform,
                                              byte_stream_interface& stream, unsigned long block_size,
                                              bool strict, bool ignore_lang_attributes) {
    return new html_generator_implementation(platform, stream, block_size,
                                             settings_from(config, platform, strict, ignore_lang_attributes));
}

// For characters already decoded: this generator is never strict.
html_generator_interface* make_html_generator(const resource_configuration_interface& config,
                                              platform_interface& platform,
                                              unicode_character_stream_with_offset_interface& stream,
                                              unsigned long block_size, bool ignore_lang_attributes) {
    return new html_generator_implementation(platform, stream, block_size,
                                             settings_from(config, platform, false, ignore_lang_attributes));
}

}  // namespace velnor

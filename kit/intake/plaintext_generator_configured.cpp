/*
 * Builds plain-text generators from a resource configuration. Each overload gathers the resources
 * the configuration names through configured_plaintext_resources over the platform's
 * implementation, then passes the stream and those resources to the resource-taking factory.
 */
#include "kit/intake/plaintext_generator_configured.h"

#include "kit/intake/plaintext_generator_resources.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"

namespace velnor {

generator_interface* make_plain_text_generator(const resource_configuration_interface& config,
                                               platform_interface& platform,
                                               byte_stream_interface& stream,
                                               bool skip_analysis_config) {
    // The resources are built before the factory is called, so a platform that yields no
    // implementation fails before any generator exists.
    return make_plain_text_generator(
        platform, stream,
        configured_plaintext_resources(implementation_of(platform), config, skip_analysis_config));
}

generator_interface* make_plain_text_generator(const resource_configuration_interface& config,
                                               platform_interface& platform,
                                               unicode_character_stream_with_offset_interface& stream,
                                               bool skip_analysis_config) {
    // Same path for a character stream whose characters carry byte offsets.
    return make_plain_text_generator(
        platform, stream,
        configured_plaintext_resources(implementation_of(platform), config, skip_analysis_config));
}

}  // namespace velnor

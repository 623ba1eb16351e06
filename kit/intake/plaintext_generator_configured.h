#ifndef VELNOR_INTAKE_PLAINTEXT_GENERATOR_CONFIGURED_H
#define VELNOR_INTAKE_PLAINTEXT_GENERATOR_CONFIGURED_H

// Plain-text generators over the resources that a resource configuration
// names, taken from the platform's cache and lexicon pool. The list-item
// lexicon goes back to the pool when the generator is destroyed, or at once
// when making the generator fails.

#include "kit/foundation/byte_stream.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/platform/platform_interface.h"
#include "kit/platform/resource_configuration.h"

namespace velnor {

// `platform` must be (or hand out through get_implementation) the kit's
// platform_implementation; any other raises std::bad_cast.
generator_interface* make_plain_text_generator(const resource_configuration_interface& config,
                                               platform_interface& platform,
                                               byte_stream_interface& stream,
                                               bool skip_analysis_config);
generator_interface* make_plain_text_generator(const resource_configuration_interface& config,
                                               platform_interface& platform,
                                               unicode_character_stream_with_offset_interface& stream,
                                               bool skip_analysis_config);

}  // namespace velnor

#endif

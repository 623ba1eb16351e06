#ifndef VELNOR_TESTS_SUPPORT_INTAKE_CONFIGURED_HTML_H
#define VELNOR_TESTS_SUPPORT_INTAKE_CONFIGURED_HTML_H

// An installation directory holding "default.html-config" and
// "default.language-encoding-config", a platform reading it, and the
// resource configuration that names both: what the configured HTML
// generators are made from.

#include "kit/foundation/byte_stream.h"
#include "kit/intake/html_generator.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/resource_tree.h"

#include <memory>

namespace velnor_test {

struct html_generator_deleter {
    void operator()(velnor::html_generator_interface* g) const { velnor::delete_html_generator(g); }
};
typedef std::unique_ptr<velnor::html_generator_interface, html_generator_deleter> html_generator_ptr;

// English, French and Japanese; utf_8 as "utf-8" and cp_1252 as
// "windows-1252".
config_markup standard_names_file();

struct configured_html_kit {
    resource_tree tree;
    velnor::new_delete_memory_allocator memory;
    std::unique_ptr<velnor::file_accessor> files;
    std::unique_ptr<velnor::platform_implementation> platform;
    velnor::file_configuration configuration{"default"};

    explicit configured_html_kit(const config_markup& html, const config_markup& names = standard_names_file());

    // Factory 1 over the stream: not strict.
    html_generator_ptr generator(velnor::byte_stream_interface& stream, unsigned long block_size = 65536,
                                 bool ignore_lang_attributes = true);
};

}  // namespace velnor_test

#endif

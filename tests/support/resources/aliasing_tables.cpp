/*
 * Turns an aliasing description into a parsed aliasing_config. The description is written as
 * English's aliasing file into a scratch resource tree, then read back through a file accessor and
 * platform rooted at that tree, the same path the engine uses.
 */
#include "tests/support/resources/aliasing_tables.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/platform/resource_tree.h"

namespace velnor_test {

std::unique_ptr<aliasing_config> read_aliasing(const aliasing_description& d) {
    resource_tree tree;
    engine_config_files files(tree.root());
    const std::string path = files.aliasing("english", d);
    velnor::file_accessor accessor(tree.root().c_str());
    velnor::platform platform(accessor, velnor::multithreading_option);
    std::unique_ptr<aliasing_config> config(new aliasing_config);
    // The callback receives the parsed file segment and feeds it into the fresh config, which is
    // returned once reading is done.
    engine_config::read_file(platform, path.c_str(), "english", "utf_8", engine_config::encoding_call::default_encoding,
                             [&config](const velnor::segment_interface& s) { config->read_config_file(s); });
    return config;
}

}  // namespace velnor_test

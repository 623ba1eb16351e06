#ifndef TESTS_SUPPORT_RESOURCES_ALIASING_TABLES_H
#define TESTS_SUPPORT_RESOURCES_ALIASING_TABLES_H

// An aliasing configuration read from a description, through the file the
// description makes, for the tests of what consults it:
//
//   auto config = velnor_test::read_aliasing({{{"titles", {{"mr"}}}}});

#include "entities/resources/aliasing_config.h"
#include "tests/support/resources/engine_config_files.h"

#include <memory>

namespace velnor_test {

std::unique_ptr<aliasing_config> read_aliasing(const aliasing_description& d);

}  // namespace velnor_test

#endif

#ifndef VELNOR_TESTS_SUPPORT_INTAKE_TEST_PLATFORM_H
#define VELNOR_TESTS_SUPPORT_INTAKE_TEST_PLATFORM_H

// A platform for intake tests: the kit's own implementation with its
// built-in language and encoding names. No resource is ever read.

#include "kit/platform/platform_interface.h"

#include <memory>

namespace velnor {
class language_encoding_map;
}

namespace velnor_test {

class test_platform {
public:
    test_platform();
    ~test_platform();
    velnor::platform_interface& get();

private:
    struct parts;
    std::unique_ptr<parts> s_parts;
};

// The platform's built-in language and encoding names.
const velnor::language_encoding_map* built_in_names(test_platform& platform);

}  // namespace velnor_test

#endif

#include "tests/support/intake/test_platform.h"

#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"

namespace velnor_test {

// The accessor is never asked for a file: the intake tests need only the
// platform's built-in names.
struct test_platform::parts {
    velnor::file_accessor accessor{"/nonexistent-intake-test-resources"};
    velnor::platform handle{accessor, velnor::single_threading_option};
};

test_platform::test_platform() : s_parts(new parts()) {}
test_platform::~test_platform() {}
velnor::platform_interface& test_platform::get() { return s_parts->handle; }

const velnor::language_encoding_map* built_in_names(test_platform& platform) {
    return static_cast<velnor::platform_implementation&>(platform.get().get_implementation())
        .get_language_encoding_map();
}

}  // namespace velnor_test

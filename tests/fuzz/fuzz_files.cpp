/*
 * Holds one resource_tree for the process, made on the first call to either function, and routes
 * the directory and every file write through it.
 */
#include "tests/fuzz/fuzz_files.h"

#include "tests/support/platform/resource_tree.h"

namespace fuzz {

namespace {

velnor_test::resource_tree& tree() {
    static velnor_test::resource_tree t;
    return t;
}

}  // namespace

const std::string& directory() { return tree().root(); }

std::string write_file(const std::string& name, const std::string& bytes) { return tree().write(name, bytes); }

}  // namespace fuzz

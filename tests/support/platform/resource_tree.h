#ifndef VELNOR_TESTS_SUPPORT_PLATFORM_RESOURCE_TREE_H
#define VELNOR_TESTS_SUPPORT_PLATFORM_RESOURCE_TREE_H

#include <string>

namespace velnor_test {

// A fresh installation directory under the system's temporary directory,
// removed with everything in it when the object goes.
class resource_tree {
public:
    resource_tree();
    ~resource_tree();
    resource_tree(const resource_tree&) = delete;
    resource_tree& operator=(const resource_tree&) = delete;

    // The directory, without a trailing '/'.
    const std::string& root() const { return s_root; }
    // Writes a file at a path relative to the root, making its directories.
    std::string write(const std::string& relative_path, const std::string& contents);

private:
    std::string s_root;
};

// Everything a file holds.
std::string read_all(const std::string& path);

}  // namespace velnor_test

#endif

/*
 * Manages a throwaway directory tree. The constructor makes a uniquely named directory with
 * mkdtemp, write() puts files below it, and the destructor deletes the whole tree, ignoring
 * errors.
 */
#include "tests/support/platform/resource_tree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velnor_test {

resource_tree::resource_tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velnor-kit-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it gets a writable, nul-terminated copy of
    // the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    s_root = buffer.data();
}

resource_tree::~resource_tree() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(s_root, ignored);
}

std::string resource_tree::write(const std::string& relative_path, const std::string& contents) {
    const std::filesystem::path path = std::filesystem::path(s_root) / relative_path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
    // The stream state catches both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

std::string read_all(const std::string& path) {
    // A file that cannot be opened gives an empty string rather than an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

}  // namespace velnor_test

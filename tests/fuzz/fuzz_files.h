#ifndef TESTS_FUZZ_FUZZ_FILES_H
#define TESTS_FUZZ_FUZZ_FILES_H

// For readers that open their files by path: a directory of this process
// (made on first use, removed when the process ends) where a target writes
// the files of each input.

#include <string>

namespace fuzz {

// The directory, without a trailing '/'.
const std::string& directory();
// Writes the file under the directory, replacing it; returns its path.
std::string write_file(const std::string& name, const std::string& bytes);

}  // namespace fuzz

#endif

#ifndef TESTS_SUPPORT_LEXICON_FILE_FAILURE_H
#define TESTS_SUPPORT_LEXICON_FILE_FAILURE_H

// Checks on readers of damaged files: the only failure they may raise is
// the file failure naming the file.

#include <functional>

namespace lexicon_test {

// Runs f over a damaged file: true when it answers, false when it raises the
// file failure (resource_mangled or resource_absent) naming the file. Any
// other failure, or a file failure naming another file, fails the test.
bool answers_or_file_failure(const std::function<void()>& f, const char* name = "test.fsm");

}  // namespace lexicon_test

#endif

#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_ON_THREADS_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_ON_THREADS_H

// Concurrency tests of the stages: the same analysis run over and over on
// several threads at once, each answer kept for comparison.

#include <functional>
#include <string>
#include <vector>

namespace velnor_test {

// Runs `run` `rounds` times on each of `threads` threads at once; the last
// answer of each thread.
std::vector<std::string> last_answers_on_threads(const std::function<std::string()>& run, int threads = 8,
                                                 int rounds = 3);

}  // namespace velnor_test

#endif

/*
 * Runs a callback repeatedly on several threads at once, keeping each thread's last answer.
 */
#include "tests/support/analysis/on_threads.h"

#include <thread>

namespace velnor_test {

std::vector<std::string> last_answers_on_threads(const std::function<std::string()>& run, int threads, int rounds) {
    std::vector<std::string> answers(static_cast<std::size_t>(threads));
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&, i] {
            for (int round = 0; round < rounds; ++round)
                answers[static_cast<std::size_t>(i)] = run();
        });
    for (std::thread& t : running)
        t.join();
    return answers;
}

}  // namespace velnor_test

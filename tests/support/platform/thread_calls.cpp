/*
 * While a mutex_calls object lives, it swaps the kit's mutex init and destroy entries for counting
 * wrappers and restores the system entries when it goes. The counters and failure targets are
 * file-level globals shared by every instance, and each constructor resets them to 0.
 */
#include "tests/support/platform/thread_calls.h"

#include "kit/foundation/lock.h"

#include <cerrno>

namespace velnor_test {

namespace {

int attempted_count = 0;
int created_count = 0;
int destroyed_count = 0;
int failing_creation = 0;
int failing_destruction = 0;

int counting_init(pthread_mutex_t* m, const pthread_mutexattr_t* a) {
    // Attempts are counted whether or not they fail. A chosen failure returns EAGAIN without
    // calling the system, so no mutex exists and created_count stays unchanged.
    if (++attempted_count == failing_creation)
        return EAGAIN;
    const int result = velnor::system_thread_library().mutex_init(m, a);
    if (result == 0)
        ++created_count;
    return result;
}

int counting_destroy(pthread_mutex_t* m) {
    const int result = velnor::system_thread_library().mutex_destroy(m);
    // The mutex is destroyed before the failure is reported, so destroyed() counts it even when
    // EBUSY comes back.
    if (++destroyed_count == failing_destruction)
        return EBUSY;
    return result;
}

}  // namespace

mutex_calls::mutex_calls() {
    attempted_count = created_count = destroyed_count = failing_creation = failing_destruction = 0;
    velnor::thread_library_calls().mutex_init = counting_init;
    velnor::thread_library_calls().mutex_destroy = counting_destroy;
}

mutex_calls::~mutex_calls() {
    velnor::thread_library_calls().mutex_init = velnor::system_thread_library().mutex_init;
    velnor::thread_library_calls().mutex_destroy = velnor::system_thread_library().mutex_destroy;
}

int mutex_calls::created() const { return created_count; }
int mutex_calls::destroyed() const { return destroyed_count; }
// Targets are absolute counts. After 3 attempts, fail_creation(2) fails attempt 5, the second from
// now. An n of 0 or less clears the target.
void mutex_calls::fail_creation(int n) { failing_creation = n > 0 ? attempted_count + n : 0; }
void mutex_calls::fail_destruction(int n) { failing_destruction = n > 0 ? destroyed_count + n : 0; }

}  // namespace velnor_test

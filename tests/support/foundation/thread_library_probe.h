#ifndef TESTS_SUPPORT_FOUNDATION_THREAD_LIBRARY_PROBE_H
#define TESTS_SUPPORT_FOUNDATION_THREAD_LIBRARY_PROBE_H

#include "kit/foundation/lock.h"

namespace velnor_test {

// While alive, routes the kit's thread-library calls through counters and
// lets a test make chosen calls report an error. One probe at a time.
class thread_library_probe {
public:
    enum operation {
        mutex_init,
        mutex_destroy,
        mutex_lock,
        mutex_unlock,
        cond_init,
        cond_wait,
        cond_signal,
        cond_broadcast,
        cond_destroy,
        operation_count
    };

    thread_library_probe();
    ~thread_library_probe();
    thread_library_probe(const thread_library_probe&) = delete;
    thread_library_probe& operator=(const thread_library_probe&) = delete;

    unsigned long count(operation op) const;
    unsigned long total() const;

    // From now on op returns result. With call_real the system's function
    // still runs first (so a mutex is really unlocked or destroyed).
    void fail(operation op, int result, bool call_real = true);
    void succeed(operation op);
};

}  // namespace velnor_test

#endif

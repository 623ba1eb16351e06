/*
 * Swaps the kit's table of thread-library function pointers for forwarding functions that count
 * each call and, for operations a test has marked failing, return a chosen result instead. Every
 * probe shares this one file-level state, so the constructor zeroes it and the destructor copies
 * the system table back over the kit's table.
 */
#include "tests/support/foundation/thread_library_probe.h"

namespace velnor_test {

namespace {

typedef thread_library_probe probe;

struct state {
    unsigned long counts[probe::operation_count];
    bool failing[probe::operation_count];
    bool call_real[probe::operation_count];
    int results[probe::operation_count];
};

state s;

// Counts the call, then either forwards it or, for a failing operation, optionally runs the real
// call for its side effect, discards that result and returns the configured one.
template <class Call>
int route(probe::operation op, Call real) {
    ++s.counts[op];
    if (!s.failing[op])
        return real();
    if (s.call_real[op])
        real();
    return s.results[op];
}

// Forwarding goes to the system library rather than to thread_library_calls(), because the probe
// has overwritten that table with these functions and calling it would recurse.
const velnor::thread_library& sys() { return velnor::system_thread_library(); }

int p_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* a) {
    return route(probe::mutex_init, [&] { return sys().mutex_init(m, a); });
}
int p_mutex_destroy(pthread_mutex_t* m) {
    return route(probe::mutex_destroy, [&] { return sys().mutex_destroy(m); });
}
int p_mutex_lock(pthread_mutex_t* m) {
    return route(probe::mutex_lock, [&] { return sys().mutex_lock(m); });
}
int p_mutex_unlock(pthread_mutex_t* m) {
    return route(probe::mutex_unlock, [&] { return sys().mutex_unlock(m); });
}
int p_cond_init(pthread_cond_t* c, const pthread_condattr_t* a) {
    return route(probe::cond_init, [&] { return sys().cond_init(c, a); });
}
int p_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    return route(probe::cond_wait, [&] { return sys().cond_wait(c, m); });
}
int p_cond_signal(pthread_cond_t* c) {
    return route(probe::cond_signal, [&] { return sys().cond_signal(c); });
}
int p_cond_broadcast(pthread_cond_t* c) {
    return route(probe::cond_broadcast, [&] { return sys().cond_broadcast(c); });
}
int p_cond_destroy(pthread_cond_t* c) {
    return route(probe::cond_destroy, [&] { return sys().cond_destroy(c); });
}

}  // namespace

thread_library_probe::thread_library_probe() {
    // Value-initialising the state sets every count to zero and every operation to not failing.
    s = state();
    velnor::thread_library& t = velnor::thread_library_calls();
    t.mutex_init = p_mutex_init;
    t.mutex_destroy = p_mutex_destroy;
    t.mutex_lock = p_mutex_lock;
    t.mutex_unlock = p_mutex_unlock;
    t.cond_init = p_cond_init;
    t.cond_wait = p_cond_wait;
    t.cond_signal = p_cond_signal;
    t.cond_broadcast = p_cond_broadcast;
    t.cond_destroy = p_cond_destroy;
}

// Restores the whole table by copying the system library over it.
thread_library_probe::~thread_library_probe() { velnor::thread_library_calls() = sys(); }

unsigned long thread_library_probe::count(operation op) const { return s.counts[op]; }

unsigned long thread_library_probe::total() const {
    unsigned long n = 0;
    for (unsigned long c : s.counts)
        n += c;
    return n;
}

void thread_library_probe::fail(operation op, int result, bool call_real) {
    s.failing[op] = true;
    s.results[op] = result;
    s.call_real[op] = call_real;
}

// Keeps the stored result and call_real flag; only the next fail() replaces them.
void thread_library_probe::succeed(operation op) { s.failing[op] = false; }

}  // namespace velnor_test

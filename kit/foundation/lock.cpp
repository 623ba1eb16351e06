/*
 * Implements lock, lock_acquisition and condition_variable by sending every thread-library call
 * through calls_in_use, a mutable table of function pointers that thread_library_calls hands out
 * for replacement. An object built unthreaded skips every call. Mutex errors become the specific
 * lock failures, and condition-variable results go through handle_error. Destructors still make
 * their release call while an exception is unwinding but then drop the error.
 */
#include "kit/foundation/lock.h"

#include <cerrno>
#include <exception>

namespace velnor {

namespace {

const thread_library system_calls = {
    pthread_mutex_init, pthread_mutex_destroy, pthread_mutex_lock, pthread_mutex_unlock,
    pthread_cond_init,  pthread_cond_wait,     pthread_cond_signal, pthread_cond_broadcast,
    pthread_cond_destroy,
};

// A copy of the system table, so replacing its entries changes what the wrappers call while
// system_thread_library still returns the originals to restore.
thread_library calls_in_use = system_calls;

// uncaught_exceptions is nonzero while a destructor runs during unwinding, so the check comes out
// false there.
bool may_throw() noexcept { return std::uncaught_exceptions() == 0; }

}  // namespace

thread_library& thread_library_calls() noexcept { return calls_in_use; }

const thread_library& system_thread_library() noexcept { return system_calls; }

lock::lock(bool threaded) : s_threaded(threaded) {
    if (s_threaded && calls_in_use.mutex_init(&s_mutex, nullptr) != 0)
        throw lock_creation_failure();
}

lock::~lock() noexcept(false) {
    if (s_threaded && calls_in_use.mutex_destroy(&s_mutex) != 0 && may_throw())
        throw lock_destroy_failure();
}

// s_held turns true only after a successful lock call; an unthreaded lock counts as held without
// any call.
lock_acquisition::lock_acquisition(lock& l) : s_lock(l), s_held(false) {
    if (s_lock.s_threaded && calls_in_use.mutex_lock(&s_lock.s_mutex) != 0)
        throw lock_acquire_failure();
    s_held = true;
}

// The mutex is released also while a failure leaves the guarded scope.
lock_acquisition::~lock_acquisition() noexcept(false) {
    // The may_throw test comes last, so the unlock call still happens during unwinding and only
    // the report of its failure is dropped.
    if (s_held && s_lock.s_threaded && calls_in_use.mutex_unlock(&s_lock.s_mutex) != 0 && may_throw())
        throw lock_release_failure();
}

condition_variable::condition_variable(bool threaded) : s_threaded(threaded) {
    if (s_threaded) {
        pthread_cond_t initial = PTHREAD_COND_INITIALIZER;
        s_cond = initial;
        handle_error(calls_in_use.cond_init(&s_cond, nullptr));
    }
}

condition_variable::~condition_variable() noexcept(false) {
    if (s_threaded) {
        // cond_destroy runs even during unwinding; only the check of its result is skipped.
        int result = calls_in_use.cond_destroy(&s_cond);
        if (may_throw())
            handle_error(result);
    }
}

void condition_variable::wait(lock& l) {
    if (s_threaded)
        handle_error(calls_in_use.cond_wait(&s_cond, &l.s_mutex));
}

void condition_variable::signal() {
    if (s_threaded)
        handle_error(calls_in_use.cond_signal(&s_cond));
}

void condition_variable::broadcast() {
    if (s_threaded)
        handle_error(calls_in_use.cond_broadcast(&s_cond));
}

// EAGAIN, ENOMEM and EINVAL get their own messages; any other nonzero result, such as EBUSY, gets
// the generic one.
void condition_variable::handle_error(int result) {
    switch (result) {
    case 0:
        return;
    case EAGAIN:
        throw condition_variable_failure("Failed to initialize a condition variable");
    case ENOMEM:
        throw condition_variable_failure("Insufficient memory");
    case EINVAL:
        throw condition_variable_failure("Invalid address for condition variable");
    default:
        throw condition_variable_failure("Internal synchronization error in condition variable");
    }
}

}  // namespace velnor

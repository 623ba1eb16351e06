#ifndef VELNOR_FOUNDATION_LOCK_H
#define VELNOR_FOUNDATION_LOCK_H

// Wrappers over POSIX mutexes and condition variables. An unthreaded
// wrapper never calls the thread library and all its operations do nothing.

#include "kit/foundation/failure.h"

#include <pthread.h>

namespace velnor {

class lock_failure : public failure {
protected:
    explicit lock_failure(const char* message) : failure(message) {}
};

class lock_creation_failure : public lock_failure {
public:
    lock_creation_failure() : lock_failure("An error occurred while trying to create a lock") {}
};

class lock_acquire_failure : public lock_failure {
public:
    lock_acquire_failure() : lock_failure("An error occurred while trying to acquire a lock") {}
};

class lock_release_failure : public lock_failure {
public:
    lock_release_failure() : lock_failure("An error occurred while trying to release a lock") {}
};

class lock_destroy_failure : public lock_failure {
public:
    lock_destroy_failure() : lock_failure("An error occurred while trying to destroy a lock") {}
};

class condition_variable_failure : public failure {
public:
    explicit condition_variable_failure(const char* message) : failure(message) {}
};

// The thread-library calls the wrappers make. The table starts with the
// system's functions; tests replace entries to count calls or inject
// errors, and restore them afterwards.
struct thread_library {
    int (*mutex_init)(pthread_mutex_t*, const pthread_mutexattr_t*);
    int (*mutex_destroy)(pthread_mutex_t*);
    int (*mutex_lock)(pthread_mutex_t*);
    int (*mutex_unlock)(pthread_mutex_t*);
    int (*cond_init)(pthread_cond_t*, const pthread_condattr_t*);
    int (*cond_wait)(pthread_cond_t*, pthread_mutex_t*);
    int (*cond_signal)(pthread_cond_t*);
    int (*cond_broadcast)(pthread_cond_t*);
    int (*cond_destroy)(pthread_cond_t*);
};

thread_library& thread_library_calls() noexcept;
const thread_library& system_thread_library() noexcept;

// Destructors below may throw, but only when no exception is already in
// flight: a second exception during unwinding would end the process, so an
// error found then goes unreported.
class lock {
public:
    explicit lock(bool threaded);
    ~lock() noexcept(false);

    lock(const lock&) = delete;
    lock& operator=(const lock&) = delete;

    bool is_threaded() const noexcept { return s_threaded; }

private:
    friend class lock_acquisition;
    friend class condition_variable;

    bool s_threaded;
    pthread_mutex_t s_mutex;
};

// Holds a lock from construction to the end of its scope.
class lock_acquisition {
public:
    explicit lock_acquisition(lock& l);
    ~lock_acquisition() noexcept(false);

    lock_acquisition(const lock_acquisition&) = delete;
    lock_acquisition& operator=(const lock_acquisition&) = delete;

    bool is_held() const noexcept { return s_held; }

private:
    lock& s_lock;
    bool s_held;
};

class condition_variable {
public:
    explicit condition_variable(bool threaded);
    ~condition_variable() noexcept(false);

    condition_variable(const condition_variable&) = delete;
    condition_variable& operator=(const condition_variable&) = delete;

    // The caller holds l.
    void wait(lock& l);
    void signal();
    void broadcast();

    // Maps a thread-library result to condition_variable_failure; 0 passes.
    static void handle_error(int result);

private:
    bool s_threaded;
    pthread_cond_t s_cond;
};

}  // namespace velnor

#endif

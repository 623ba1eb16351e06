/*
 * Tests velnor's lock, lock_acquisition guard and condition_variable against thread_library_probe,
 * which counts each thread-library operation and can make one fail with a chosen error number.
 * Unthreaded objects make no library calls, and threaded ones init, lock, unlock and destroy once
 * each. Library errors become lock_failure or condition_variable_failure objects with fixed texts
 * and UNKNOWN_ERROR. Destructors stay silent while another failure unwinds. Real threads check
 * mutual exclusion and waiting.
 */
#include "kit/foundation/lock.h"

#include "tests/support/foundation/thread_library_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

using namespace velnor;
using probe = velnor_test::thread_library_probe;

// Built with false, the guard still reports held, and signal, broadcast and wait return at once.
// The probe's total of zero shows the library was never called.
TEST(Lock, UnthreadedWrappersNeverCallTheThreadLibrary) {
    probe p;
    {
        lock l(false);
        EXPECT_FALSE(l.is_threaded());
        lock_acquisition guard(l);
        EXPECT_TRUE(guard.is_held());
        condition_variable cv(false);
        cv.signal();
        cv.broadcast();
        cv.wait(l);
    }
    EXPECT_EQ(p.total(), 0u);
}

// The guard locks once on construction and unlocks once at scope exit. The lock itself initialises
// and destroys its mutex once.
TEST(Lock, ThreadedGuardLocksAndUnlocksOnce) {
    probe p;
    {
        lock l(true);
        {
            lock_acquisition guard(l);
            EXPECT_TRUE(guard.is_held());
            EXPECT_EQ(p.count(probe::mutex_lock), 1u);
            EXPECT_EQ(p.count(probe::mutex_unlock), 0u);
        }
        EXPECT_EQ(p.count(probe::mutex_unlock), 1u);
    }
    EXPECT_EQ(p.count(probe::mutex_init), 1u);
    EXPECT_EQ(p.count(probe::mutex_destroy), 1u);
}

// The guard's destructor releases the mutex while resource_absent unwinds. If it did not, the
// other thread would block and join would never return.
TEST(LockConcurrency, GuardReleasesWhenAFailureLeavesItsScope) {
    probe p;
    lock l(true);
    try {
        lock_acquisition guard(l);
        throw resource_absent("gone");
    } catch (const failure& f) {
        EXPECT_STREQ(f.what(), "gone");
    }
    EXPECT_EQ(p.count(probe::mutex_unlock), 1u);
    // Another thread can take the lock now.
    bool taken = false;
    std::thread other([&] {
        lock_acquisition guard(l);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}

// Three threads each add 20000 under the lock. An increment lost to a race would leave the total
// below 60000.
TEST(LockConcurrency, SerialisesThreads) {
    lock l(true);
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            lock_acquisition guard(l);
            ++counter;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

// The error number is UNKNOWN_ERROR whatever errno the library returned.
void expect_lock_failure(const std::function<void()>& action, const char* text) {
    try {
        action();
        ADD_FAILURE() << "no throw, expected: " << text;
    } catch (const lock_failure& e) {
        EXPECT_STREQ(e.what(), text);
        EXPECT_EQ(e.error_number(), UNKNOWN_ERROR);
    }
}

// A failed init throws from the constructor, so no destroy follows. A failed lock leaves the guard
// unheld, so nothing is unlocked. Unlock and destroy failures are thrown from destructors when no
// other failure is unwinding.
TEST(Lock, ThreadLibraryErrorsBecomeLockFailures) {
    {
        probe p;
        p.fail(probe::mutex_init, EAGAIN, false);
        expect_lock_failure([] { lock l(true); }, "An error occurred while trying to create a lock");
        EXPECT_EQ(p.count(probe::mutex_destroy), 0u);  // never created, never destroyed
    }
    {
        probe p;
        lock l(true);
        p.fail(probe::mutex_lock, EDEADLK, false);
        expect_lock_failure([&] { lock_acquisition guard(l); },
                            "An error occurred while trying to acquire a lock");
        EXPECT_EQ(p.count(probe::mutex_unlock), 0u);  // an unheld guard releases nothing
    }
    {
        probe p;
        lock l(true);
        p.fail(probe::mutex_unlock, EPERM);
        expect_lock_failure([&] { lock_acquisition guard(l); },
                            "An error occurred while trying to release a lock");
    }
    {
        probe p;
        p.fail(probe::mutex_destroy, EBUSY);
        expect_lock_failure([] { lock l(true); }, "An error occurred while trying to destroy a lock");
    }
}

// Each default-constructed subclass carries its own text and is caught as lock_failure.
TEST(Lock, FailureTextsAndNumbers) {
    struct Case {
        std::function<void()> raise;
        const char* text;
    };
    const Case cases[] = {
        {[] { throw lock_creation_failure(); }, "An error occurred while trying to create a lock"},
        {[] { throw lock_acquire_failure(); }, "An error occurred while trying to acquire a lock"},
        {[] { throw lock_release_failure(); }, "An error occurred while trying to release a lock"},
        {[] { throw lock_destroy_failure(); }, "An error occurred while trying to destroy a lock"},
    };
    for (const Case& c : cases)
        expect_lock_failure(c.raise, c.text);
}

// A release or destruction error while another failure unwinds the stack
// is not thrown: the first failure reaches its handler.
TEST(Lock, DestructorsStayQuietWhileAFailureUnwinds) {
    // The guard, condition variable and lock each fail in their destructors while
    // encoding_not_declared unwinds. The handler still sees "first" with its own number, and each
    // failing call was still made once.
    probe p;
    p.fail(probe::mutex_unlock, EPERM);
    p.fail(probe::mutex_destroy, EBUSY);
    p.fail(probe::cond_destroy, EINVAL);
    try {
        lock l(true);
        condition_variable cv(true);
        lock_acquisition guard(l);
        throw encoding_not_declared("first");
    } catch (const failure& f) {
        EXPECT_STREQ(f.what(), "first");
        EXPECT_EQ(f.error_number(), ENCODING_NOT_DECLARED_ERROR);
    }
    EXPECT_EQ(p.count(probe::mutex_unlock), 1u);
    EXPECT_EQ(p.count(probe::mutex_destroy), 1u);
    EXPECT_EQ(p.count(probe::cond_destroy), 1u);
}

// Zero passes silently. EAGAIN, ENOMEM and EINVAL each get their own text, and any other result,
// such as 16 or -1, gets the generic internal text.
TEST(ConditionVariable, HandleErrorMapsResults) {
    EXPECT_NO_THROW(condition_variable::handle_error(0));
    struct Case {
        int result;
        const char* text;
    };
    const Case cases[] = {
        {EAGAIN, "Failed to initialize a condition variable"},
        {ENOMEM, "Insufficient memory"},
        {EINVAL, "Invalid address for condition variable"},
        {16, "Internal synchronization error in condition variable"},
        {-1, "Internal synchronization error in condition variable"},
    };
    for (const Case& c : cases) {
        try {
            condition_variable::handle_error(c.result);
            ADD_FAILURE() << "no throw for " << c.result;
        } catch (const condition_variable_failure& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.error_number(), UNKNOWN_ERROR);
        }
    }
}

// signal, broadcast and wait each route the library's result through handle_error, so EINVAL
// yields the address text. A failed destroy with EAGAIN is thrown from the destructor with the
// init text, which shows destroy uses the same mapping.
TEST(ConditionVariable, EveryOperationReportsThroughTheMapping) {
    struct Case {
        probe::operation op;
        std::function<void(condition_variable&, lock&)> action;
    };
    const Case cases[] = {
        {probe::cond_signal, [](condition_variable& cv, lock&) { cv.signal(); }},
        {probe::cond_broadcast, [](condition_variable& cv, lock&) { cv.broadcast(); }},
        {probe::cond_wait, [](condition_variable& cv, lock& l) { cv.wait(l); }},
    };
    for (const Case& c : cases) {
        probe p;
        lock l(true);
        condition_variable cv(true);
        p.fail(c.op, EINVAL, false);
        try {
            lock_acquisition guard(l);
            c.action(cv, l);
            ADD_FAILURE() << "no throw";
        } catch (const condition_variable_failure& e) {
            EXPECT_STREQ(e.what(), "Invalid address for condition variable");
        }
    }
    {
        probe p;
        p.fail(probe::cond_init, ENOMEM, false);
        EXPECT_THROW(condition_variable cv(true), condition_variable_failure);
    }
    {
        probe p;
        p.fail(probe::cond_destroy, EAGAIN);
        bool thrown = false;
        try {
            condition_variable cv(true);
        } catch (const condition_variable_failure& e) {
            thrown = true;
            EXPECT_STREQ(e.what(), "Failed to initialize a condition variable");
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(p.count(probe::cond_destroy), 1u);
    }
}

// The waiter checks ready in a loop under the lock, and the producer sets it and signals while
// holding the lock. The flag therefore cannot change between the check and the wait, and a wakeup
// before ready is set just loops.
TEST(ConditionVariableConcurrency, WaitsUntilSignalled) {
    lock l(true);
    condition_variable cv(true);
    bool ready = false;
    std::thread producer([&] {
        lock_acquisition guard(l);
        ready = true;
        cv.signal();
    });
    {
        lock_acquisition guard(l);
        while (!ready)
            cv.wait(l);
    }
    producer.join();
    EXPECT_TRUE(ready);
}

}  // namespace

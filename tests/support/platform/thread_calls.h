#ifndef VELNOR_TESTS_SUPPORT_PLATFORM_THREAD_CALLS_H
#define VELNOR_TESTS_SUPPORT_PLATFORM_THREAD_CALLS_H

namespace velnor_test {

// While it lives, counts the mutexes that the kit's locks create and destroy,
// and makes chosen calls fail. Calls that do not fail reach the system.
class mutex_calls {
public:
    mutex_calls();
    ~mutex_calls();
    mutex_calls(const mutex_calls&) = delete;
    mutex_calls& operator=(const mutex_calls&) = delete;

    // Mutexes made successfully, and mutexes destroyed.
    int created() const;
    int destroyed() const;
    // The n-th creation (counted from 1 from now on) fails; 0 for none.
    void fail_creation(int n);
    // The n-th destruction reports an error after destroying the mutex; 0 for none.
    void fail_destruction(int n);
};

}  // namespace velnor_test

#endif

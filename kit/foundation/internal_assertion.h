#ifndef VELNOR_FOUNDATION_INTERNAL_ASSERTION_H
#define VELNOR_FOUNDATION_INTERNAL_ASSERTION_H

#include <exception>

namespace velnor {

// A broken internal invariant. It needs nothing else of the kit, so the text
// types and containers can throw it; the text is a literal that is never
// copied or freed.
class internal_assertion_failure : public std::exception {
public:
    explicit internal_assertion_failure(const char* what) noexcept : s_what(what) {}
    ~internal_assertion_failure() override = default;
    const char* what() const noexcept override { return s_what; }

private:
    const char* s_what;
};

}  // namespace velnor

// VELNOR_CHECK(cond, "velnor-array") throws the failure with the literal
// "assertion failed (cond) in velnor-array", the condition as written.
#define VELNOR_CHECK(cond, file)                                                  \
    do {                                                                          \
        if (!(cond))                                                              \
            throw ::velnor::internal_assertion_failure(                           \
                "assertion failed (" #cond ") in " file);                         \
    } while (0)

#endif

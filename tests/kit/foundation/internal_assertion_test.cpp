/*
 * Checks that internal_assertion_failure returns the pointer it was given, and that VELNOR_CHECK
 * throws it, reachable through std::exception, quoting the condition's source text and the given
 * name.
 */
#include "kit/foundation/internal_assertion.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void check_index(unsigned long i, unsigned long size) {
    VELNOR_CHECK(i < size, "velnor-array");
}

TEST(InternalAssertion, KeepsTheCallersPointer) {
    static const char text[] = "assertion failed (x) in velnor-text";
    velnor::internal_assertion_failure f(text);
    // Compares pointers, not text: what() is the very array passed in.
    EXPECT_EQ(f.what(), text);
}

TEST(InternalAssertion, CheckMacroQuotesConditionAndFile) {
    EXPECT_NO_THROW(check_index(1, 2));
    try {
        check_index(2, 2);
        FAIL() << "no throw";
    } catch (const std::exception& e) {  // caught through the standard base
        EXPECT_STREQ(e.what(), "assertion failed (i < size) in velnor-array");
    }
}

}  // namespace

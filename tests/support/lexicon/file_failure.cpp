/*
 * Catches the two file failures by type and checks their resource_name against name with
 * EXPECT_STREQ; any other exception becomes a gtest failure, and every caught case returns false.
 */
#include "tests/support/lexicon/file_failure.h"

#include "kit/foundation/failure.h"

#include <gtest/gtest.h>

#include <exception>

namespace lexicon_test {

bool answers_or_file_failure(const std::function<void()>& f, const char* name) {
    try {
        f();
        return true;
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.resource_name(), name) << e.what();
    } catch (const velnor::resource_absent& e) {
        EXPECT_STREQ(e.resource_name(), name) << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not the file failure: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "not the file failure";
    }
    return false;
}

}  // namespace lexicon_test

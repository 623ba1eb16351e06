#ifndef TESTS_ENTITIES_RESOURCES_ENGINE_FILES_FIXTURE_H
#define TESTS_ENTITIES_RESOURCES_ENGINE_FILES_FIXTURE_H

#include "entities/engine/types/pq_error.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A resource directory for the engine's files and a platform over it.
class EngineFiles : public ::testing::Test {
protected:
    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
    velnor::file_accessor accessor{tree.root().c_str()};
    // Held through a pointer: the platform's destructor may throw, the
    // fixture's may not.
    std::unique_ptr<velnor::platform> platform_holder{
        new velnor::platform(accessor, velnor::multithreading_option)};
    velnor::platform& platform = *platform_holder;

    const char* dir() const { return tree.root().c_str(); }
};

// Runs f and checks that it throws PQ_Error with the message and errnum().
template <class F>
void expect_pq_error(F f, const std::string& message, int errnum) {
    try {
        f();
        ADD_FAILURE() << "no PQ_Error; expected: " << message;
    } catch (const PQ_Error& e) {
        EXPECT_EQ(std::string(e.what()), message);
        EXPECT_EQ(e.errnum(), errnum);
    }
}

#endif

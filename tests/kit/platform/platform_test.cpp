/*
 * These tests check platform_implementation and the platform handle, which builds its own
 * implementation, its own allocator and its own locks. They cover the version string, the
 * implementation and allocator getters, the factory functions, spec identification passed through
 * to the client's accessor, and the built-in language and encoding map. The lock tests count mutex
 * creation and destruction through mutex_calls: a multithreaded platform makes seven mutexes and a
 * single-threaded one none. A failed creation undoes the ones already made. A failed destruction
 * still destroys all seven and is reported, except while an exception is already unwinding.
 */
#include "kit/platform/platform.h"

#include "kit/foundation/failure.h"
#include "tests/support/platform/thread_calls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace {

using velnor::multithreading_option;
using velnor::platform_implementation;
using velnor::platform_interface;
using velnor::single_threading_option;

TEST(Platform, VersionThroughImplementationAndHandle) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    for (velnor::platform_threading_option option : {multithreading_option, single_threading_option}) {
        platform_implementation implementation(memory, accessor, option);
        EXPECT_STREQ(implementation.software_version(), "3.7.0.14");
        EXPECT_EQ(&implementation.get_implementation(), &implementation);
        EXPECT_EQ(&implementation.get_memory_allocator(), &memory);
        EXPECT_EQ(implementation.is_multithreaded(), option == multithreading_option);

        // The handle makes a separate implementation of its own rather than acting as one.
        velnor::platform handle(accessor, option);
        EXPECT_STREQ(handle.software_version(), "3.7.0.14");
        platform_interface& made = handle.get_implementation();
        EXPECT_NE(&made, static_cast<platform_interface*>(&handle));
        platform_implementation& cast = dynamic_cast<platform_implementation&>(made);
        // An implementation's get_implementation returns the implementation itself.
        EXPECT_EQ(&cast.get_implementation(), &made);
        // The handle's platform runs on the handle's own allocator.
        EXPECT_EQ(&handle.get_memory_allocator(), &made.get_memory_allocator());
        // The handle is not itself a platform_implementation, so a reference cast of it throws
        // bad_cast.
        EXPECT_THROW((void)dynamic_cast<platform_implementation&>(static_cast<platform_interface&>(handle)),
                     std::bad_cast);
    }
}

TEST(Platform, FactoryFunctions) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    platform_interface* p = velnor::make_platform(memory, accessor, multithreading_option);
    ASSERT_NE(dynamic_cast<platform_implementation*>(p), nullptr);
    EXPECT_STREQ(p->software_version(), "3.7.0.14");
    velnor::delete_platform(p);
    // delete_platform accepts a null pointer without throwing.
    velnor::delete_platform(nullptr);
}

TEST(Platform, IdentificationComesFromTheClientsAccessor) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    platform_implementation p(memory, accessor, multithreading_option);
    const velnor::file_spec spec("std", "hmm");
    EXPECT_EQ(p.get_spec_identification(spec, "english", "custom"),
              accessor.get_spec_identification(spec, "english", "custom"));
    // Without a directory the identification is built from the accessor's root, the language and
    // the spec: "std" and "hmm" under "english" give "/opt/kit/english-std.hmm".
    EXPECT_STREQ(p.get_spec_identification(spec, "english", nullptr), "/opt/kit/english-std.hmm");
}

TEST(Platform, OwnsTheBuiltInNameMap) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    platform_implementation p(memory, accessor, single_threading_option);
    const velnor::language_encoding_map* map = p.get_language_encoding_map();
    ASSERT_NE(map, nullptr);
    EXPECT_NE(dynamic_cast<const velnor::default_language_encoding_map*>(map), nullptr);
    EXPECT_STREQ(map->map_encoding("big-five"), "big5");
    EXPECT_STREQ(map->map_language("farsi"), "persian");
    // A repeated call returns the same pointer: the platform keeps one map for its lifetime.
    EXPECT_EQ(p.get_language_encoding_map(), map);
}

TEST(Platform, CopyStrCopiesIntoTheArena) {
    velnor::suballocator sub(1024, 2.0f);
    const char* name = "english";
    char* copy = velnor::copy_str(sub, name);
    EXPECT_STREQ(copy, "english");
    EXPECT_NE(copy, name);
    // An empty string is copied into the arena as an empty string.
    EXPECT_STREQ(velnor::copy_str(sub, ""), "");
}

TEST(PlatformLocks, OneMutexPerStoreAndOneForTheAccessorWhenThreaded) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    struct row {
        velnor::platform_threading_option option;
        int mutexes;
    } rows[] = {{multithreading_option, 7}, {single_threading_option, 0}};
    for (const row& r : rows) {
        velnor_test::mutex_calls calls;
        {
            platform_implementation p(memory, accessor, r.option);
            EXPECT_EQ(calls.created(), r.mutexes);
            EXPECT_EQ(calls.destroyed(), 0);
        }
        EXPECT_EQ(calls.destroyed(), r.mutexes);
        {
            velnor::platform handle(accessor, r.option);
            // The counters accumulate across both blocks, so the handle's own implementation adds
            // another full set.
            EXPECT_EQ(calls.created(), 2 * r.mutexes);
        }
        EXPECT_EQ(calls.destroyed(), 2 * r.mutexes);
    }
}

TEST(PlatformLocks, FailedMutexCreationLeavesNothingBehind) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    for (int failing = 1; failing <= 7; ++failing) {
        SCOPED_TRACE(failing);
        velnor_test::mutex_calls calls;
        // Creation number failing is made to fail. With failing = 3, two mutexes exist by then,
        // and both must be destroyed again before the exception leaves the constructor.
        calls.fail_creation(failing);
        try {
            velnor::platform handle(accessor, multithreading_option);
            ADD_FAILURE() << "made a platform without its locks";
        } catch (const velnor::lock_creation_failure& e) {
            EXPECT_STREQ(e.what(), "An error occurred while trying to create a lock");
        }
        // Every mutex made before the failure was destroyed again; the
        // sanitizer's leak check covers the arenas and the handle.
        EXPECT_EQ(calls.created(), failing - 1);
        EXPECT_EQ(calls.destroyed(), failing - 1);
    }
}

TEST(PlatformLocks, DestructionCarriesOnPastAFailingLock) {
    velnor::file_accessor accessor("/opt/kit");
    velnor::new_delete_memory_allocator memory(false);
    for (int failing = 1; failing <= 7; ++failing) {
        SCOPED_TRACE(failing);
        velnor_test::mutex_calls calls;
        platform_interface* p = velnor::make_platform(memory, accessor, multithreading_option);
        // Destruction is made to fail only after the platform is built, so creation is unaffected.
        calls.fail_destruction(failing);
        try {
            velnor::delete_platform(p);
            ADD_FAILURE() << "a lock that could not be destroyed went unreported";
        } catch (const velnor::lock_destroy_failure& e) {
            EXPECT_STREQ(e.what(), "An error occurred while trying to destroy a lock");
        }
        // All seven mutexes are destroyed even though one of them failed; the failure is reported
        // once everything is gone.
        EXPECT_EQ(calls.destroyed(), 7);
    }
}

TEST(PlatformLocks, DestructionDuringUnwindingDoesNotThrow) {
    velnor::file_accessor accessor("/opt/kit");
    velnor_test::mutex_calls calls;
    try {
        velnor::platform handle(accessor, multithreading_option);
        // The handle is destroyed while the runtime_error unwinds. The lock failure must not
        // escape then, or the program would terminate before the catch below runs.
        calls.fail_destruction(1);
        throw std::runtime_error("request failed");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "request failed");
    }
    EXPECT_EQ(calls.destroyed(), 7);
}

TEST(PlatformLocks, HandleReportsAFailingLock) {
    velnor::file_accessor accessor("/opt/kit");
    velnor_test::mutex_calls calls;
    auto* handle = new velnor::platform(accessor, multithreading_option);
    calls.fail_destruction(7);  // the accessor's lock goes last
    // The handle reports the failure even when it comes from the last lock destroyed, after all
    // seven have gone.
    EXPECT_THROW(delete handle, velnor::lock_destroy_failure);
    EXPECT_EQ(calls.destroyed(), 7);
}

}  // namespace

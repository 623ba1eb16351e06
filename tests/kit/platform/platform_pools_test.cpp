// The platform's pools: objects handed to one user at a time, reused after
// release, refused when given back twice or under other arguments.

#include "kit/analysis/hmm_activation.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/platform/platform.h"

#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace velnor;
using velnor_test::memory_accessor;

namespace {

const file_spec model_spec("default", "hmm");

struct PlatformPools : ::testing::Test {
    new_delete_memory_allocator memory;
    memory_accessor accessor;
    platform_implementation platform{memory, accessor, single_threading_option};
    ~PlatformPools() noexcept override {}

    PlatformPools() {
        accessor.put(memory_accessor::name_of(model_spec, "english", nullptr),
                     velnor_test::write_hmm_model(velnor_test::small_hmm_model()));
    }
};

}  // namespace

TEST_F(PlatformPools, ActivationsAreBuiltPerConcurrentUserAndReusedAfterRelease) {
    hmm_activation& a = platform.get_hmm_activation(model_spec, "english", nullptr);
    hmm_activation& b = platform.get_hmm_activation(model_spec, "english", nullptr);
    EXPECT_NE(&a, &b);
    // Both activations share the one cached network.
    EXPECT_EQ(accessor.gets(), 1);

    platform.release_hmm_activation(a, model_spec, "english", nullptr);
    platform.release_hmm_activation(b, model_spec, "english", nullptr);
    hmm_activation& c = platform.get_hmm_activation(model_spec, "english", nullptr);
    hmm_activation& d = platform.get_hmm_activation(model_spec, "english", nullptr);
    EXPECT_EQ(std::set<hmm_activation*>({&a, &b}), std::set<hmm_activation*>({&c, &d}));
    EXPECT_EQ(accessor.gets(), 1);
    platform.release_hmm_activation(c, model_spec, "english", nullptr);
    platform.release_hmm_activation(d, model_spec, "english", nullptr);
}

TEST_F(PlatformPools, ASecondReleaseIsAnInternalAssertionAndTheEntryStaysAvailable) {
    hmm_activation& a = platform.get_hmm_activation(model_spec, "english", nullptr);
    platform.release_hmm_activation(a, model_spec, "english", nullptr);
    try {
        platform.release_hmm_activation(a, model_spec, "english", nullptr);
        FAIL() << "a second release was accepted";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(),
                     "hmm_activation is already closed: assertion failed (!((*i).second.second)) in platform");
    }
    EXPECT_EQ(&platform.get_hmm_activation(model_spec, "english", nullptr), &a);
    platform.release_hmm_activation(a, model_spec, "english", nullptr);
}

TEST_F(PlatformPools, AReleaseUnderOtherArgumentsIsRefusedNamingThem) {
    hmm_activation& a = platform.get_hmm_activation(model_spec, "english", nullptr);
    const struct {
        const char* language;
        const char* directory;
    } others[] = {{"german", nullptr}, {"english", "sub"}, {nullptr, nullptr}};
    for (const auto& o : others) {
        try {
            platform.release_hmm_activation(a, model_spec, o.language, o.directory);
            FAIL() << "released under other arguments";
        } catch (const assertion_failure& e) {
            EXPECT_EQ(e.error_number(), 2);
            const std::string expected = "Unable to release hmm_activation \"" +
                                         memory_accessor::name_of(model_spec, o.language, o.directory) + "\"";
            EXPECT_EQ(e.what(), expected);
        }
    }
    // Still held: the right release goes through once.
    platform.release_hmm_activation(a, model_spec, "english", nullptr);
}

TEST_F(PlatformPools, AFailedBuildLeavesThePoolUnchanged) {
    const file_spec missing("missing", "hmm");
    EXPECT_THROW(platform.get_hmm_activation(missing, "english", nullptr), file_not_found);
    accessor.put(memory_accessor::name_of(missing, "english", nullptr),
                 velnor_test::write_hmm_model(velnor_test::small_hmm_model()));
    hmm_activation& a = platform.get_hmm_activation(missing, "english", nullptr);
    platform.release_hmm_activation(a, missing, "english", nullptr);
    EXPECT_EQ(accessor.handed_back(), accessor.gets());
}

TEST_F(PlatformPools, ObjectsStillHeldAtDestructionAreDeletedOnce) {
    // The sanitizer reports a leak or a double deletion.
    platform.get_hmm_activation(model_spec, "english", nullptr);
    hmm_activation& b = platform.get_hmm_activation(model_spec, "english", nullptr);
    platform.release_hmm_activation(b, model_spec, "english", nullptr);
}

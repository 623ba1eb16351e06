// The platform's CJK getters without the CJK analyser, which lives in a
// library above the platform and is not linked here.

#include "kit/foundation/failure.h"
#include "kit/platform/cjk_analyser_seam.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace velnor;

TEST(PlatformCjk, GettersRefuseWhileTheAnalyserIsNotInstalled) {
    // The test needs a process where no CJK analyser has been installed through the seam. If
    // another test installed one, the getters could answer instead of throwing, so the test stops
    // here rather than reporting misleading failures.
    ASSERT_EQ(installed_cjk_platform_functions(), nullptr);
    velnor_test::memory_accessor accessor;
    new_delete_memory_allocator memory;
    platform_implementation platform(memory, accessor, single_threading_option);
    file_configuration config("std");
    // Each getter asks for the language "thai" with a null directory. Every one must throw
    // language_not_supported naming that language before it touches the accessor.
    const std::function<void()> getters[] = {
        [&] { platform.get_tag_table(config.tag_table_spec(), "thai", nullptr); },
        [&] { platform.get_matrix_table(config.matrix_spec(), config.matrix_table_spec(), "thai", nullptr); },
        [&] { platform.get_conjugation_table(config.conjugation_form_spec(), "thai", nullptr); },
        [&] { platform.get_pat_index(config.pat_lexicon_spec(), config.pat_index_spec(), "thai", nullptr); },
        [&] { platform.get_cha_lexicon(config, config.segmenter(), "thai", nullptr); },
    };
    for (const auto& get : getters) {
        try {
            get();
            // This is reached only when a getter returned normally. The loop still goes on, so the
            // remaining getters are checked in the same run.
            ADD_FAILURE() << "a CJK getter answered";
        } catch (const language_not_supported& e) {
            EXPECT_STREQ(e.what(), "The morphological analyser for the language thai is not installed");
            EXPECT_STREQ(e.language(), "thai");
        }
    }
    // Nothing was read.
    EXPECT_EQ(accessor.gets(), 0);
}

}  // namespace

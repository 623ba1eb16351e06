// The entity entry points over the engine's finder: what reaches the host
// from the finder's own checks and from its resource files.
#include "plugin/termkit.h"
#include "tests/plugin/plugin_requests.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plugin_test::failure_of;

struct EngineFinder : ::testing::Test {
    EngineFinder() { files.language_independent(); }
    ~EngineFinder() override { freeFinder(); }

    char* load(const char* language) {
        return loadFinder(const_cast<char*>(language), const_cast<char*>(tree.root().c_str()), nullptr);
    }
    char* find(const char* language, const char* encoding) {
        char document[] = "Mr John Smith met IBM in Boston.";
        return pellquist(document, sizeof document - 1, 0, 0, nullptr, nullptr, const_cast<char*>(language),
                         const_cast<char*>(encoding), 0);
    }

    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files{tree.root()};
};

TEST_F(EngineFinder, TheFindersFailuresReachTheHost) {
    ASSERT_EQ(load("italian"), nullptr);
    const std::string dir = tree.root();
    const struct {
        const char* language;
        const char* encoding;
        std::string message;
    } cases[] = {
        {"english", "utf_8", "In file_byte_stream, the file \"" + dir + "/english-pq.config\" could not be opened"},
        {"auto", "utf_8", "In file_byte_stream, the file \"" + dir + "/pq.langid-config\" could not be opened"},
        {"a/b", "utf_8", "Language \"a/b\" is not supported."},
        {"english", nullptr, "NULL is not a valid value for aLanguage or aEncoding"},
        {nullptr, "utf_8", "NULL is not a valid value for aLanguage or aEncoding"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(find(c.language, c.encoding)), c.message);
}

TEST_F(EngineFinder, ALanguageWithACatalogNeedsItsFile) {
    EXPECT_EQ(failure_of(load("english")), "cannot open file  " + tree.root() + "/english.nc\n");
    EXPECT_EQ(failure_of(find("english", "utf_8")), "Finder is not loaded: call loadFinder first");
}

}  // namespace

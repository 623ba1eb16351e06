// createResources and deleteResources: what they refuse, what a failure
// leaves behind, and requests made without complete resources.
#include "tests/plugin/plugin_requests.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plugin_test;

char* create_resources(char* host_list, const char* language, const char* output, const char* directory) {
    return createResources(host_list, const_cast<char*>(language), const_cast<char*>(output),
                           const_cast<char*>(directory), nullptr);
}

const std::string not_created = "Resources are not created: call createResources first";

TEST_F(English, NullArgumentsAreRefusedAndNothingIsBuilt) {
    struct {
        const char* language;
        const char* output;
        const char* directory;
        const char* message;
    } cases[] = {{nullptr, "utf_8", dir.root(), "NULL is not a valid value for language"},
                 {"english", nullptr, dir.root(), "NULL is not a valid value for encoding"},
                 {"english", "utf_8", nullptr, "NULL is not a valid value for installation_dir"}};
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of(create_resources(nullptr, c.language, c.output, c.directory)), c.message);
        EXPECT_EQ(failure_of(ask(NoStemmingTag, "dogs", "english", "utf_8", 0)), not_created);
    }
}

TEST_F(English, RequestsNeedCompleteResources) {
    // None yet.
    EXPECT_EQ(failure_of(ask(NoStemmingNoTag, "dogs", "english", "utf_8", 0)), not_created);
    // Made and deleted.
    create("utf_8");
    EXPECT_EQ(records_of(ask(NoStemmingNoTag, "dogs", "english", "utf_8", 0)).size(), 1u);
    EXPECT_EQ(deleteResources(), nullptr);
    EXPECT_EQ(failure_of(ask(NoStemmingNoTag, "dogs", "english", "utf_8", 0)), not_created);
    // Part made: the converter fails after everything else exists.
    EXPECT_EQ(failure_of(create_resources(nullptr, "english", "x", dir.root())), "\"x\" is not supported by Platform.");
    EXPECT_EQ(failure_of(ask(NoStemmingTag, "dogs", "english", "utf_8", 0x4000)), not_created);
}

TEST_F(English, AFailureNamesTheFileThatCannotBeOpened) {
    velnor_test::resource_tree empty;
    EXPECT_EQ(failure_of(create_resources(nullptr, "english", "utf_8", empty.root().c_str())),
              "In file_byte_stream, the file \"" + empty.root() + "/std.language-encoding-config\" could not be opened");
    // The objects made before the failure wait for deleteResources (at the
    // end of the test).
}

TEST_F(English, DeletingNothingDoesNothing) {
    EXPECT_EQ(deleteResources(), nullptr);
    EXPECT_EQ(deleteResources(), nullptr);
}

// A second call replaces the first one's objects (the leak check of the
// sanitizer build sees anything lost).
TEST_F(English, ASecondCreateReplacesTheFirst) {
    create("utf_8");
    create("cp_1252");
    const auto r = records_of(ask(NoStemmingNoTag, "caf\xc3\xa9", "english", "utf_8", 0));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].term, "caf\xe9");
}

}  // namespace

// The host's multi-term list: a configuration whose multi-word lexicon
// consults the list first, and an accessor that names the list for it and
// every other file as the kit's accessor does.
#include "plugin/custom_resources.h"

#include "kit/foundation/failure.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/platform.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/plugin/plugin_installation.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using termkit::custom_file_accessor;
using termkit::customConfiguration;
using velnor::file_spec;

// Forwards to get_spec_identification so each expectation below reads as one line; language and
// directory are passed through unchanged and may be null.
std::string id(custom_file_accessor& a, const file_spec& spec, const char* language, const char* directory) {
    return a.get_spec_identification(spec, language, directory);
}

TEST(CustomFileAccessor, NamesTheHostListAndEveryOtherFileAsTheKitDoes) {
    // Both paths are copied in, and the host list path is handed back verbatim for the list types;
    // no directory is joined onto it.
    custom_file_accessor a("/inst", "/host/terms.xml");
    const file_spec list("std", "multiword-cd"), other_list("sub", "m-cd"), words("std", "multiword"),
        config("std", "wordseg-config", file_spec::no_language), dictionary("std", "abbrev-cd");
    // The "multiword-cd" and "m-cd" specs always name the host list, whatever their variant,
    // language or directory, while "abbrev-cd" below is named like any kit file.
    EXPECT_EQ(id(a, list, "english", nullptr), "/host/terms.xml");
    EXPECT_EQ(id(a, list, "german", "extra"), "/host/terms.xml");
    EXPECT_EQ(id(a, other_list, nullptr, nullptr), "/host/terms.xml");
    // Kit naming is <installation>/[<directory>/]<language>-<variant>.<type>; a no_language spec
    // drops the language part, so "english" is ignored on the config line.
    EXPECT_EQ(id(a, words, "english", nullptr), "/inst/english-std.multiword");
    EXPECT_EQ(id(a, words, "english", "extra"), "/inst/extra/english-std.multiword");
    EXPECT_EQ(id(a, config, "english", nullptr), "/inst/std.wordseg-config");
    EXPECT_EQ(id(a, dictionary, "english", nullptr), "/inst/english-std.abbrev-cd");
    // The accessor keeps its own copy of the host's path.
    std::string path = "/host/mine.xml";
    // A trailing delimiter on the installation directory is not doubled: the words spec still
    // comes out as "/inst/english-std.multiword".
    custom_file_accessor b("/inst/", &path[0]);
    // Changing the caller's buffer after construction shows whether the accessor read from it
    // later; the expectations require that it does not.
    path[1] = 'X';
    EXPECT_STREQ(b.multiword_path(), "/host/mine.xml");
    EXPECT_EQ(id(b, words, "english", nullptr), "/inst/english-std.multiword");
}

TEST(CustomFileAccessor, KeepsTheInstallationDirectorysDelimiter) {
    // Joining uses the backslash found in "C:\\inst", both before the directory and before the
    // file name.
    custom_file_accessor a("C:\\inst", "terms.xml");
    EXPECT_EQ(id(a, file_spec("std", "multiword"), "english", "extra"), "C:\\inst\\extra\\english-std.multiword");
}

TEST(CustomFileAccessor, RefusesNamesThatLeaveTheInstallationDirectory) {
    custom_file_accessor a("/inst", "/host/terms.xml");
    const file_spec words("std", "multiword");
    // A language containing "..", a slash or a backslash is refused with language_not_supported
    // before any path is built; the message quotes the code as given.
    for (const char* language : {"english/../x", "..", "a\\b"}) {
        try {
            id(a, words, language, nullptr);
            ADD_FAILURE() << language << " was accepted";
        } catch (const velnor::language_not_supported& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Language code \"") + language + "\" is not supported.");
        }
    }
    // A directory that climbs out is refused with resource_absent, a different exception from the
    // language case.
    EXPECT_THROW(id(a, words, "english", "../up"), velnor::resource_absent);
    // A spec that is not a file_spec cannot be named and surfaces as std::bad_cast.
    EXPECT_THROW(a.get_spec_identification(velnor::empty_resource_spec(), "english", nullptr), std::bad_cast);
}

TEST(CustomFileAccessor, OpensFilesAndHandsOnlyItsOwnStreamsBack) {
    // The tree is a scratch directory; write returns the full path of the file it creates.
    velnor_test::resource_tree tree;
    const std::string list = tree.write("terms.xml", "host list");
    tree.write("english-std.multiword", "standard");
    custom_file_accessor a(tree.root().c_str(), list.c_str());
    for (const char* type : {"multiword-cd", "multiword"}) {
        velnor::byte_stream_interface* s = a.get(file_spec("std", type), "english", nullptr);
        char buffer[16] = {};
        // At most 15 bytes are read, and the returned count places the terminator.
        buffer[s->read(buffer, sizeof buffer - 1)] = '\0';
        EXPECT_STREQ(buffer, type == std::string("multiword") ? "standard" : "host list");
        // Every stream from get is given back through the same accessor.
        a.deallocate_byte_stream(s);
    }
    try {
        a.get(file_spec("std", "abbrev"), "english", nullptr);
        ADD_FAILURE();
    } catch (const velnor::file_not_found& e) {
        // The message carries the path the accessor built, so it also checks naming for a file
        // that does not exist.
        EXPECT_EQ(std::string(e.what()),
                  "In file_byte_stream, the file \"" + tree.root() + "/english-std.abbrev\" could not be opened");
    }
    // This stream lives on the stack, so the accessor must not free it.
    velnor::byte_array_byte_stream foreign(nullptr, 0);
    a.deallocate_byte_stream(&foreign);  // not the accessor's: left alone
}

TEST(CustomConfiguration, TheHostListComesBeforeTheStandardMultiwordLexicon) {
    customConfiguration custom("std");
    velnor::file_configuration standard("std");
    const velnor::lexicon_spec& spec = custom.multiword();
    // In a priority union the first child that knows a word answers, and later children are not
    // consulted for it.
    ASSERT_EQ(spec.type(), velnor::lexicon_spec::priority_union);
    std::vector<std::string> types;
    for (auto child = spec.first_expr(); child != spec.end_expr(); ++child) {
        // The reference dynamic_cast throws if a child is anything but a simple file spec, which
        // fails the test.
        const file_spec& f = dynamic_cast<const file_spec&>(child->get_simple_spec());
        EXPECT_STREQ(f.variant(), "std");
        types.push_back(f.type());
    }
    // The order is the point: host list first, standard multiword lexicon second.
    EXPECT_EQ(types, (std::vector<std::string>{"multiword-cd", "multiword"}));
    // Everything else is the standard configuration's.
    EXPECT_EQ(custom.abbrev(), standard.abbrev());
    EXPECT_EQ(custom.grouper(), standard.grouper());
    EXPECT_TRUE(custom.hmm() == standard.hmm());
}

// Through a platform: the host's list answers first, the standard lexicon
// only for what the list does not know.
TEST(CustomConfiguration, AMultiwordLookupReadsTheHostListFirst) {
    velnor_test::resource_tree tree;
    // The host list holds only "ice cream"; the standard lexicon holds "ice", "ice age" and "hot
    // dog".
    const std::string list = tree.write("terms.xml", plugin_test::host_phrase_list({"ice cream"}));
    tree.write("english-std.multiword",
               lexicon_test::write_fsm_image(plugin_test::phrase_fsm({"ice", "ice age", "hot dog"})).data());
    customConfiguration configuration("std");
    custom_file_accessor accessor(tree.root().c_str(), list.c_str());
    velnor::platform platform(accessor, velnor::multithreading_option);
    // The lexicon comes from the implementation, so it has to be released there at the end.
    auto& implementation = dynamic_cast<velnor::platform_implementation&>(platform.get_implementation());
    velnor::lexicon& phrases = implementation.get_lexicon(configuration.multiword(), "english", nullptr, false);
    // Each lookup gets a fresh arena and result sequence, and every answer is concatenated into
    // one string.
    auto answers = [&](const std::string& words) {
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<velnor::text> results(arena);
        const auto characters = lexicon_test::word_chars(words);
        phrases.lookup(lexicon_test::as_text(characters), results.end(), arena);
        std::string shown;
        for (const velnor::text& r : results)
            shown += lexicon_test::show(r);
        return shown;
    };
    // The list knows "ice": the standard lexicon, which would also call it
    // complete, is not asked.
    EXPECT_EQ(answers("ice"), "<Prefix>");
    EXPECT_EQ(answers("ice cream"), "<Complete>");
    // What the list does not know the standard lexicon answers.
    EXPECT_EQ(answers("ice age"), "<C>");
    // "hot" only begins "hot dog" in the standard lexicon, so it is a prefix there.
    EXPECT_EQ(answers("hot"), "<P>");
    // Released before platform and accessor leave scope, since the lexicon was obtained through
    // them.
    implementation.release_lexicon(phrases);
}

}  // namespace

/*
 * Tests how file_accessor turns a resource specification, a language and an optional sub-directory
 * into an interned path string, which paths it refuses, and how it opens and takes back file
 * streams. It then tests serialized_resource_accessor, which forwards each call to a wrapped
 * accessor under a lock. The expected names have the shape install, delimiter, directory, then
 * language-variant.type, or variant.type when the specification ignores the language.
 * recording_accessor is the wrapped client here, so calls, results and thrown failures can be
 * counted through the wrapper. thread_library_probe makes the mutex calls fail on demand, so lock
 * failures can be observed.
 */
#include "kit/platform/resource_accessor.h"

#include "kit/foundation/failure.h"
#include "tests/support/foundation/thread_library_probe.h"
#include "tests/support/platform/resource_tree.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using velnor::file_accessor;
using velnor::file_spec;

// Reads until a read returns 0, seven bytes at a time, so any stream longer than the buffer needs
// several reads and their results are appended in order.
std::string read_stream(velnor::byte_stream_interface& stream) {
    std::string out;
    char buffer[7];
    for (unsigned long n; (n = stream.read(buffer, sizeof buffer)) != 0;)
        out.append(buffer, n);
    return out;
}

// Each row holds the constructor argument, the specification words, the call arguments and the
// full expected name. The rows show that a trailing delimiter on the installation or sub-directory
// is never doubled, that a null and an empty directory both mean none, and that the delimiter
// comes from the installation directory even when it also contains the other one.
TEST(FileAccessor, NamesResourceFiles) {
    struct row {
        const char* install;
        const char* variant;
        const char* type;
        file_spec::spec_type kind;
        const char* language;
        const char* directory;
        const char* expected;
    } rows[] = {
        {"/opt/kit", "std", "multiword", file_spec::use_language, "english", nullptr,
         "/opt/kit/english-std.multiword"},
        {"/opt/kit/", "std", "multiword", file_spec::use_language, "english", "",
         "/opt/kit/english-std.multiword"},
        {"/opt/kit", "std", "html-config", file_spec::no_language, "english", nullptr,
         "/opt/kit/std.html-config"},
        {"/opt/kit", "sub", "grouper", file_spec::use_language, "german", "custom",
         "/opt/kit/custom/german-sub.grouper"},
        {"/opt/kit", "sub", "grouper", file_spec::use_language, "german", "custom/",
         "/opt/kit/custom/german-sub.grouper"},
        {"/opt/kit", "pq", "list-item", file_spec::no_language, "german", "custom",
         "/opt/kit/custom/pq.list-item"},
        {"/opt/kit", "std", "hmm", file_spec::use_language, "klingon", "a/b",
         "/opt/kit/a/b/klingon-std.hmm"},
        {"C:\\kit", "std", "hmm", file_spec::use_language, "english", nullptr,
         "C:\\kit\\english-std.hmm"},
        {"C:\\kit\\", "std", "hmm", file_spec::use_language, "english", "custom",
         "C:\\kit\\custom\\english-std.hmm"},
        {"C:\\data/kit", "std", "hmm", file_spec::use_language, "english", nullptr,
         "C:\\data/kit\\english-std.hmm"},
        {"kit", "std", "hmm", file_spec::use_language, "english", nullptr, "kit/english-std.hmm"},
        // An empty installation directory is the current directory.
        {"", "std", "hmm", file_spec::use_language, "english", nullptr, "./english-std.hmm"},
        // A missing language is stored and named as "no_language".
        {"/opt/kit", "std", "hmm", file_spec::use_language, nullptr, nullptr,
         "/opt/kit/no_language-std.hmm"},
    };
    // A fresh accessor per row, so names interned by earlier rows cannot affect later ones; the
    // streamed message identifies the failing row.
    for (const row& r : rows) {
        file_accessor accessor(r.install);
        const file_spec spec(r.variant, r.type, r.kind);
        EXPECT_STREQ(accessor.get_spec_identification(spec, r.language, r.directory), r.expected)
            << r.install << " | " << (r.directory ? r.directory : "(null)");
    }
}

// Each string containing both delimiters gets the one it meets first, and a string with neither,
// including the empty one, gets '/'. The stored installation directory always ends in its
// delimiter, and an empty one becomes "./".
TEST(FileAccessor, DelimiterAndStoredInstallationDirectory) {
    EXPECT_EQ(file_accessor::get_delim("C:\\data/kit"), '\\');
    EXPECT_EQ(file_accessor::get_delim("/data\\kit"), '/');
    EXPECT_EQ(file_accessor::get_delim("kit"), '/');
    EXPECT_EQ(file_accessor::get_delim(""), '/');

    EXPECT_STREQ(file_accessor("/opt/kit/").install_dir(), "/opt/kit/");
    EXPECT_STREQ(file_accessor("/opt/kit").install_dir(), "/opt/kit/");
    EXPECT_STREQ(file_accessor("C:\\kit").install_dir(), "C:\\kit\\");
    EXPECT_STREQ(file_accessor("").install_dir(), "./");
    velnor::new_delete_memory_allocator memory(false);
    // The constructor that takes an allocator normalises the directory in the same way.
    EXPECT_STREQ(file_accessor(memory, "/x").install_dir(), "/x/");
}

// Equal names come back as the same pointer, so callers may compare identifications by address.
// "custom" and "custom/" normalise to one name and therefore to one pointer, and a different
// language gives a different pointer.
TEST(FileAccessor, IdentificationsAreInterned) {
    file_accessor accessor("/opt/kit");
    const file_spec spec("std", "hmm");
    const char* first = accessor.get_spec_identification(spec, "english", "custom");
    EXPECT_EQ(accessor.get_spec_identification(file_spec("std", "hmm"), "english", "custom/"),
              first);
    EXPECT_NE(accessor.get_spec_identification(spec, "german", "custom"), first);

    // A language-independent resource is one file for every language.
    const file_spec config("std", "html-config", file_spec::no_language);
    // The language is not part of a no_language name, so the two calls give one path and, being
    // interned, one pointer.
    EXPECT_EQ(accessor.get_spec_identification(config, "english", nullptr),
              accessor.get_spec_identification(config, "japanese", nullptr));
}

// Only file_spec is accepted; any other specification class makes the accessor's cast throw
// std::bad_cast.
TEST(FileAccessor, RefusesOtherSpecificationClasses) {
    file_accessor accessor("/opt/kit");
    EXPECT_THROW(accessor.get_spec_identification(velnor::empty_resource_spec(), "english", nullptr),
                 std::bad_cast);
}

// Any language that contains either delimiter, or is exactly "..", is refused with
// language_not_supported. The error number and the quoted message are pinned.
TEST(FileAccessor, LanguagesThatWouldLeaveTheFileNameAreRefused) {
    file_accessor accessor("/opt/kit");
    const file_spec spec("std", "hmm");
    for (const char* language : {"../english", "a/b", "a\\b", "/etc/passwd", ".."}) {
        try {
            accessor.get_spec_identification(spec, language, nullptr);
            ADD_FAILURE() << "accepted " << language;
        } catch (const velnor::language_not_supported& e) {
            EXPECT_EQ(e.error_number(), 11);
            EXPECT_EQ(std::string(e.what()),
                      std::string("Language code \"") + language + "\" is not supported.");
        }
    }
    // Names that stay one file name keep working, also when the resource
    // ignores the language.
    EXPECT_STREQ(accessor.get_spec_identification(spec, "english", nullptr),
                 "/opt/kit/english-std.hmm");
    // A leading ".." is allowed when more follows, since "..english" is still a single file name.
    EXPECT_STREQ(accessor.get_spec_identification(spec, "..english", nullptr),
                 "/opt/kit/..english-std.hmm");
    // With a no_language specification the language is neither checked nor used, so "../x" passes
    // and leaves no trace in the name.
    EXPECT_STREQ(accessor.get_spec_identification(file_spec("std", "hmm", file_spec::no_language),
                                                  "../x", nullptr),
                 "/opt/kit/std.hmm");
}

// Absolute paths, drive-qualified ones such as "c:x", and any ".." component are refused with
// resource_absent, which carries the directory as given. This includes "custom/..", which would
// not leave the installation.
TEST(FileAccessor, SubDirectoriesOutsideTheInstallationAreRefused) {
    file_accessor accessor("/opt/kit");
    const file_spec spec("std", "hmm");
    for (const char* directory : {"..", "../other", "custom/../../etc", "a\\..\\..", "/etc",
                                  "\\etc", "C:\\windows", "c:x", "custom/.."}) {
        try {
            accessor.get_spec_identification(spec, "english", directory);
            ADD_FAILURE() << "accepted " << directory;
        } catch (const velnor::resource_absent& e) {
            EXPECT_EQ(e.error_number(), 6);
            EXPECT_STREQ(e.resource_name(), directory);
        }
    }
    // "..x" and "v1.2" are ordinary components, and "./custom" is kept exactly as written.
    EXPECT_STREQ(accessor.get_spec_identification(spec, "english", "custom/..x/v1.2"),
                 "/opt/kit/custom/..x/v1.2/english-std.hmm");
    EXPECT_STREQ(accessor.get_spec_identification(spec, "english", "./custom"),
                 "/opt/kit/./custom/english-std.hmm");
}

// resource_tree creates files under a temporary root on disk, so this get opens a real file.
TEST(FileAccessor, OpensAndHandsBackFileStreams) {
    velnor_test::resource_tree tree;
    tree.write("custom/english-std.multiword", "multi-word lexicon bytes");
    file_accessor accessor(tree.root().c_str());

    velnor::byte_stream_interface* stream =
        accessor.get(file_spec("std", "multiword"), "english", "custom");
    ASSERT_NE(stream, nullptr);
    // The accessor hands out file_byte_stream objects.
    EXPECT_NE(dynamic_cast<velnor::file_byte_stream*>(stream), nullptr);
    EXPECT_EQ(read_stream(*stream), "multi-word lexicon bytes");
    // The stream goes back to the accessor that created it.
    accessor.deallocate_byte_stream(stream);

    // Streams of other classes, and null, are left alone.
    const char bytes[] = "abc";
    // A stream the accessor did not create is ignored by deallocate_byte_stream, as is null;
    // foreign still reads in full afterwards.
    velnor::byte_array_byte_stream foreign(bytes, 3);
    accessor.deallocate_byte_stream(&foreign);
    accessor.deallocate_byte_stream(nullptr);
    EXPECT_EQ(read_stream(foreign), "abc");
}

// A missing file raises file_not_found, which carries the full path it tried; the message quotes
// that path.
TEST(FileAccessor, MissingFileRaisesFileNotFound) {
    velnor_test::resource_tree tree;
    file_accessor accessor(tree.root().c_str());
    const std::string path = tree.root() + "/german-std.hmm";
    try {
        accessor.get(file_spec("std", "hmm"), "german", nullptr);
        FAIL() << "opened a missing file";
    } catch (const velnor::file_not_found& e) {
        EXPECT_EQ(e.error_number(), 3);
        EXPECT_STREQ(e.file(), path.c_str());
        EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos);
    }
}

// An accessor that records its calls and can be told to fail.
class recording_accessor : public velnor::resource_accessor_interface {
public:
    // Counts the call, then either throws resource_absent or returns the address of its own
    // stream, so results can be compared by pointer.
    velnor::byte_stream_interface* get(const velnor::resource_spec_interface&, const char* language,
                                       const char*) override {
        ++calls;
        if (fail)
            throw velnor::resource_absent("no such resource", language);
        return &stream;
    }
    // Records the last stream handed back so the test can see that the wrapper passed it through
    // unchanged.
    void deallocate_byte_stream(velnor::byte_stream_interface* s) override {
        ++calls;
        handed_back = s;
    }
    const char* get_spec_identification(const velnor::resource_spec_interface&, const char*,
                                        const char*) override {
        ++calls;
        return "identification";
    }

    // One counter shared by all three overrides.
    int calls = 0;
    bool fail = false;
    velnor::byte_array_byte_stream stream{"", 0};
    velnor::byte_stream_interface* handed_back = nullptr;
};

// Run once with locking and once without. The client sees five calls: get, deallocate,
// identification, the failing get and the final get.
TEST(SerializedResourceAccessor, PassesCallsResultsAndFailuresThrough) {
    for (bool threaded : {true, false}) {
        recording_accessor client;
        // The wrapper keeps the client by reference; the flag selects whether the calls are
        // serialised with a mutex.
        velnor::serialized_resource_accessor serialized(client, threaded);
        const file_spec spec("std", "hmm");
        EXPECT_EQ(serialized.get(spec, "english", nullptr), &client.stream);
        serialized.deallocate_byte_stream(&client.stream);
        EXPECT_EQ(client.handed_back, &client.stream);
        EXPECT_STREQ(serialized.get_spec_identification(spec, "english", nullptr), "identification");
        client.fail = true;
        EXPECT_THROW(serialized.get(spec, "english", nullptr), velnor::resource_absent);
        // The lock was given back when the failure passed: the next call gets in.
        client.fail = false;
        EXPECT_EQ(serialized.get(spec, "english", nullptr), &client.stream);
        EXPECT_EQ(client.calls, 5);
    }
}

// The probe makes a chosen thread-library call fail with a given errno until succeed is called for
// it.
TEST(SerializedResourceAccessor, ReportsItsLocksFailures) {
    recording_accessor client;
    const file_spec spec("std", "hmm");
    velnor_test::thread_library_probe probe;
    velnor::serialized_resource_accessor serialized(client, true);

    // A failed lock throws lock_acquire_failure before the client is entered, which the zero call
    // count shows.
    probe.fail(velnor_test::thread_library_probe::mutex_lock, EINVAL, false);
    EXPECT_THROW(serialized.get_spec_identification(spec, "english", nullptr),
                 velnor::lock_acquire_failure);
    EXPECT_EQ(client.calls, 0);  // never entered without the lock
    probe.succeed(velnor_test::thread_library_probe::mutex_lock);

    // A failed unlock surfaces after the client has run, so the call is counted and its stream
    // result is not returned.
    probe.fail(velnor_test::thread_library_probe::mutex_unlock, EPERM);
    EXPECT_THROW(serialized.get(spec, "english", nullptr), velnor::lock_release_failure);
    EXPECT_EQ(client.calls, 1);
    probe.succeed(velnor_test::thread_library_probe::mutex_unlock);
    EXPECT_EQ(serialized.get(spec, "english", nullptr), &client.stream);

    // An unthreaded accessor makes no thread-library call at all.
    const unsigned long before = probe.total();
    velnor::serialized_resource_accessor quiet(client, false);
    quiet.get(spec, "english", nullptr);
    EXPECT_EQ(probe.total(), before);
}

}  // namespace

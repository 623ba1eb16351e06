/*
 * Tests the helpers that the engine's configuration readers share: building a directory prefix
 * with the right separator, parsing integers both strictly and the C library's way, and reading a
 * markup file segment by segment through a callback. The fixture's read helper collects the
 * attribute values of every x element, so a test can see exactly what text the reader produced.
 * The encoding test uses it to show how the reader chooses the file's character encoding.
 */
#include "entities/resources/engine_config_reading.h"

#include "engine_files_fixture.h"
#include "kit/foundation/failure.h"

#include <vector>

namespace {

using velnor_test::config_encoding;
using velnor_test::config_markup;

TEST(EngineConfigPath, SeparatorFollowsTheDirectory) {
    struct Case {
        const char* directory;
        const char* expected;
    };
    // The added separator matches the last separator already in the path ("a\\b/c" gets a slash);
    // a path with none gets a slash, and empty or null gives an empty prefix.
    const Case cases[] = {
        {"/opt/res", "/opt/res/"},    {"/opt/res/", "/opt/res/"}, {"C:\\data", "C:\\data\\"},
        {"C:\\data\\", "C:\\data\\"}, {"res", "res/"},            {"a\\b/c", "a\\b/c/"},
        {"", ""},  // the bare file name
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(engine_config::directory_with_separator(c.directory).c_str(), c.expected)
            << (c.directory ? c.directory : "null");
}

TEST(EngineConfigParsers, DecimalAndCLibraryIntegers) {
    struct Case {
        std::u32string text;
        bool ok;
        int value;
        int atoi_value;
    };
    // convert_to_int returns false on trailing letters or a leading blank, yet can still store a
    // value ("12abc" leaves 12, " -7" leaves 0). Empty text succeeds with 0. Both parsers clamp an
    // overflowing number to INT_MAX, and c_library_integer skips the blank and reads -7.
    const Case cases[] = {
        {U"", true, 0, 0},
        {U"12", true, 12, 12},
        {U"12abc", false, 12, 12},
        {U" -7", false, 0, -7},
        {U"99999999999999", true, 2147483647, 2147483647},
        {U"x", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<velnor::character> chars(c.text.begin(), c.text.end());
        velnor::text t(chars.data(), chars.size());
        // The -1 start shows that every case overwrites value, including the failing ones.
        int value = -1;
        EXPECT_EQ(engine_config::convert_to_int(t, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(engine_config::c_library_integer(t), c.atoi_value);
    }
}

class EngineConfigReading : public EngineFiles {
protected:
    // The top-level element names of every segment, as read.
    std::vector<std::string> read(const std::string& path) {
        std::vector<std::string> names;
        engine_config::read_file(platform, path.c_str(), "english", "utf_8",
                                 engine_config::encoding_call::default_encoding,
                                 [&names](const velnor::segment_interface& s) {
                                     // Walks each segment's markup and keeps every attribute value
                                     // of an x element, in document order, converted to UTF-8.
                                     for (auto e = s.first_markup(); e != s.end_markup(); ++e)
                                         if (engine_config::compare((*e).type_name(), "x"))
                                         for (auto a = (*e).first_attribute(); a != (*e).end_attribute(); ++a)
                                             names.push_back(engine_config::utf8((*a).value()));
                                 });
        return names;
    }
};

TEST_F(EngineConfigReading, MissingFileNamesThePath) {
    const std::string path = tree.root() + "/absent-pq.config";
    try {
        read(path);
        FAIL();
    } catch (const velnor::file_not_found& e) {
        EXPECT_EQ(std::string(e.what()), "In file_byte_stream, the file \"" + path + "\" could not be opened");
    }
}

// The strict reader takes the file's own declaration; without one the
// bytes are cp_1252, whatever the reader names. (Its texts come decomposed:
// e and U+0301.)
TEST_F(EngineConfigReading, EncodingComesFromTheFile) {
    config_markup m;
    m.element("x", {{"key", "caf\xC3\xA9"}});
    const std::string declared = files.write("declared", m);
    EXPECT_EQ(read(declared), std::vector<std::string>{"cafe\xCC\x81"});
    // The same markup encoded as cp_1252 with no declaration reads back identically to the
    // declared file.
    const std::string bare = files.write_bytes("bare", m.bytes(config_encoding::cp_1252));
    EXPECT_EQ(read(bare), std::vector<std::string>{"cafe\xCC\x81"});
    // UTF-8 bytes without a declaration: C3 is A with a tilde, A9 the copyright sign.
    const std::string undeclared = files.write_bytes("undeclared", m.source());
    EXPECT_EQ(read(undeclared), std::vector<std::string>{"cafA\xCC\x83\xC2\xA9"});
}

}  // namespace

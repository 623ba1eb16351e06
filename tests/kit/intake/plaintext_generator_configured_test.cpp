// Plain-text generators made over the resources a configuration names, read
// through the platform's cache and lexicon pool.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/plaintext_generator_configured.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include "tests/support/intake/plaintext_resources.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velnor;
using velnor_test::config_encoding;
using velnor_test::config_markup;
using velnor_test::memory_accessor;

namespace {

// Fixture giving each test a single-threaded platform that reads every resource from an in-memory
// accessor. The plain-text configuration is left out of the constructor so each test decides
// whether it exists.
struct ConfiguredPlainText : ::testing::Test {
    new_delete_memory_allocator memory;
    memory_accessor accessor;
    file_configuration configuration{"std"};
    platform_implementation platform{memory, accessor, single_threading_option};
    ~ConfiguredPlainText() noexcept override {}

    ConfiguredPlainText() {
        // Stores a compiled lexicon image under the list-item name for "no_language", the language
        // the generator is later asked to use.
        accessor.put(memory_accessor::name_of(configuration.list_item().get_simple_spec(), "no_language", nullptr),
                     lexicon_test::write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n").data());
        accessor.put(memory_accessor::name_of(configuration.language_encoding_config(), nullptr, nullptr),
                     config_markup()
                         .open("language-list").list("english").item("en").close().close()
                         .open("encoding-list").list("utf_8").item("utf-8").close().close()
                         .bytes(config_encoding::cp_1252));
        accessor.put(memory_accessor::name_of(configuration.analysis_language_config(), "english", nullptr),
                     config_markup().open("sentence-ending-punct").item(".").close().bytes(config_encoding::cp_1252));
    }

    // Kept separate from the constructor so one test can first see the generator fail without this
    // resource and then succeed once it is stored.
    void put_plaintext_config() {
        accessor.put(memory_accessor::name_of(configuration.plain_text_config(), "no_language", nullptr),
                     config_markup().open("paragraphs-in-segment").item("1").close().bytes(config_encoding::cp_1252));
    }
};

}  // namespace

TEST_F(ConfiguredPlainText, ReadsTheConfiguredNumbersAndGivesTheLexiconBack) {
    put_plaintext_config();
    // The stream starts empty because run_document supplies the text.
    byte_array_byte_stream stream("", 0);
    generator_interface* generator = make_plain_text_generator(configuration, platform, stream, false);
    // One paragraph per segment, as the plain-text configuration says.
    EXPECT_EQ(velnor_test::outline(velnor_test::run_document(*generator, stream, "Alpha one.\n\nBeta two.\n")),
              "[p]Alpha one.\n\n / [p]Beta two.\n");
    delete_plain_text_generator(generator);

    // The list-item lexicon is free again: the pool hands it out without
    // building another, and nothing is read twice.
    const int reads = accessor.gets();
    // Getting and releasing the lexicon without a new read shows that deleting the first generator
    // returned it to the pool.
    lexicon& again = platform.get_lexicon(configuration.list_item(), "no_language", nullptr, false);
    platform.release_lexicon(again);
    generator = make_plain_text_generator(configuration, platform, stream, true);
    delete_plain_text_generator(generator);
    EXPECT_EQ(accessor.gets(), reads);
}

TEST_F(ConfiguredPlainText, AMissingConfigurationFailsAndLeavesTheLexiconInThePool) {
    byte_array_byte_stream stream("", 0);
    // Fails because no plain-text configuration has been stored yet.
    EXPECT_THROW(make_plain_text_generator(configuration, platform, stream, false), file_not_found);
    put_plaintext_config();
    generator_interface* generator = make_plain_text_generator(configuration, platform, stream, false);
    delete_plain_text_generator(generator);
    // One list-item index, one plain-text configuration, one language map.
    EXPECT_EQ(accessor.gets(), 3);
    // Every buffer the accessor gave out is expected to have been given back, including those from
    // the failed attempt.
    EXPECT_EQ(accessor.handed_back(), 3);
}

TEST(ConfiguredPlainTextPlatform, AnotherPlatformClassIsRefused) {
    // A platform_interface that is not a platform_implementation. Building a generator over it is
    // expected to raise std::bad_cast, the error a reference dynamic_cast throws.
    struct other_platform : platform_interface {
        new_delete_memory_allocator memory;
        const char* software_version() const override { return ""; }
        memory_allocator_interface& get_memory_allocator() const override {
            // The getter is const but must return a non-const reference, hence the cast.
            return const_cast<new_delete_memory_allocator&>(memory);
        }
        platform_interface& get_implementation() override { return *this; }
    } other;
    file_configuration configuration("std");
    byte_array_byte_stream stream("", 0);
    EXPECT_THROW(make_plain_text_generator(configuration, other, stream, false), std::bad_cast);
}

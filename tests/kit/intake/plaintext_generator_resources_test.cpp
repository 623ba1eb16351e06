/*
 * Tests how configured_plaintext_resources takes a plain-text generator's lexicon and
 * configurations from a platform object, and how the generator then uses them. resource_platform
 * plays that platform. Each get_ method checks that it was handed the matching spec of the
 * file_configuration stored in configuration, logs the call in calls, and returns a member built
 * in the constructor. configuration must be set before any resource is requested, because every
 * getter dereferences it. lexicons_out shows when the lexicon goes back.
 */
#include "kit/intake/plaintext_generator_resources.h"

#include "kit/foundation/failure.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/intake/plaintext_resources.h"
#include "tests/support/intake/test_platform.h"
#include "tests/support/platform/config_markup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::config_markup;

namespace {

// A list-item lexicon that knows "*".
struct star_lexicon {
    // Returns position unchanged for any word other than "*". For "*" it inserts a four-character
    // tag before position and returns the iterator that insert_before gives back, which lets the
    // caller tell a match from a miss.
    sequence<text>::iterator lookup(const text& word, sequence<text>::iterator position, suballocator& arena) {
        if (velnor_test::characters(word) != U"*")
            return position;
        // The tag's storage comes from the arena passed in, so the inserted text points into
        // memory the caller's suballocator handed out.
        character* tag = static_cast<character*>(arena.allocate(4 * sizeof(character)));
        tag[0] = character(0xFFFFFFFEu);
        tag[1] = character('L');
        tag[2] = character('I');
        tag[3] = character(0xFFFFFFFFu);
        return position.insert_before(text(tag, 4));
    }
};

// Each config is filled through its own read_config_file from a segment built out of the markup,
// rather than by setting its fields.
template <class Config>
void read(Config& config, const config_markup& markup, platform_interface& platform) {
    segment s(platform);
    markup.fill(s);
    config.read_config_file(s);
}

// The cache and pool operations the generator's resources come from, with a
// record of what was asked.
struct resource_platform {
    velnor_test::test_platform platform;
    new_delete_memory_allocator allocator;
    default_language_encoding_map names;
    plaintext_config plaintext{allocator, "plaintext-test"};
    std::map<std::string, std::unique_ptr<analysis_language_config>> analysis;
    star_lexicon lexicon;
    // Each test sets this before any resources are requested; every getter compares its spec
    // argument against this configuration's specs.
    const resource_configuration_interface* configuration = nullptr;
    std::vector<std::string> calls;
    // get_lexicon raises this count and release_lexicon lowers it, so zero after a run means the
    // lexicon handed out came back.
    int lexicons_out = 0;
    // When set, get_plaintext_config logs its call and then throws, after the lexicon has already
    // been handed out.
    bool refuse_plaintext = false;

    // Both numbers go in as markup strings, so the plain-text config parses them itself. Only an
    // "english" analysis config exists.
    resource_platform(const char* segment_size, const char* per_segment) {
        config_markup numbers;
        numbers.open("maximum-segment-size").item(segment_size).close();
        numbers.open("paragraphs-in-segment").item(per_segment).close();
        read(plaintext, numbers, platform.get());
        config_markup words;
        words.open("sentence-ending-punct").item(".").close();
        words.open("uncapitalized-title-words").item("of").item("the").close();
        analysis["english"].reset(new analysis_language_config("analysis-test"));
        read(*analysis["english"], words, platform.get());
    }

    star_lexicon& get_lexicon(const lexicon_spec& spec, const char* language, const char* directory,
                              bool alphabetic_only) {
        // The resources must be requested with the configuration's own spec objects, with no
        // directory and without alphabetic-only lookup.
        EXPECT_EQ(&spec, &configuration->list_item());
        EXPECT_EQ(directory, nullptr);
        EXPECT_FALSE(alphabetic_only);
        calls.push_back(std::string("lexicon ") + language);
        ++lexicons_out;
        return lexicon;
    }
    void release_lexicon(star_lexicon& l) {
        EXPECT_EQ(&l, &lexicon);
        calls.push_back("release");
        --lexicons_out;
    }
    const plaintext_config& get_plaintext_config(const resource_spec_interface& spec, const char* language,
                                                 const char* directory) {
        EXPECT_EQ(&spec, &configuration->plain_text_config());
        EXPECT_EQ(directory, nullptr);
        calls.push_back(std::string("plaintext ") + language);
        if (refuse_plaintext)
            throw resource_load_failure("no plain-text configuration", "plaintext-test");
        return plaintext;
    }
    const analysis_language_config& get_analysis_language_config(const resource_spec_interface& spec,
                                                                 const char* language, const char* directory) {
        EXPECT_EQ(&spec, &configuration->analysis_language_config());
        EXPECT_EQ(directory, nullptr);
        calls.push_back(std::string("analysis ") + language);
        // The lookup uses the language name exactly as passed; a name missing from the map becomes
        // a resource_load_failure that carries the name.
        auto it = analysis.find(language);
        if (it == analysis.end())
            throw resource_load_failure("no analysis configuration", language);
        return *it->second;
    }
    const language_encoding_map& get_language_encoding_config(const resource_spec_interface& spec,
                                                              const char* language, const char* directory) {
        EXPECT_EQ(&spec, &configuration->language_encoding_config());
        EXPECT_EQ(language, nullptr);
        EXPECT_EQ(directory, nullptr);
        calls.push_back("language-encoding");
        return names;
    }
};

}  // namespace

TEST(PlainTextResources, GeneratorRunsOnTheConfiguredResources) {
    resource_platform resources("64", "1");
    file_configuration configuration("std");
    resources.configuration = &configuration;
    {
        byte_array_byte_stream unread("", 0);
        plain_text_generator generator(resources.platform.get(), unread,
                                       configured_plaintext_resources(resources, configuration, false));
        // Building the resources asks for the lexicon, the plain-text config and the encoding map
        // in that order, each under no_language, and the lexicon stays out while the generator
        // lives.
        EXPECT_EQ(resources.calls,
                  (std::vector<std::string>{"lexicon no_language", "plaintext no_language", "language-encoding"}));
        EXPECT_EQ(resources.lexicons_out, 1);
    }
    // Leaving the scope destroys the generator, and with it the lexicon goes back.
    EXPECT_EQ(resources.lexicons_out, 0);

    resources.calls.clear();
    byte_array_byte_stream stream("", 0);
    plain_text_generator generator(resources.platform.get(), stream,
                                   configured_plaintext_resources(resources, configuration, false));
    const std::string document = "Alpha one.\n\nThe Lord of the Rings\n\nThe lord of the Rings\nWe need:\n* milk\n";
    // One paragraph per segment; the title words and the sentence-ending
    // punctuation come from the analysis configuration.
    EXPECT_EQ(velnor_test::outline(velnor_test::run_document(generator, stream, document)),
              "[p]Alpha one.\n\n / [h1]The Lord of the Rings\n\n / [p]The lord of the Rings\nWe need:\n / "
              "[li]* milk\n");
    std::vector<std::string> expected{"lexicon no_language", "plaintext no_language", "language-encoding"};
    // The plain-text config allows one paragraph per segment, so four paragraphs make four
    // segments, and the analysis config is asked for once per segment.
    for (int i = 0; i < 4; ++i) expected.push_back("analysis english");
    EXPECT_EQ(resources.calls, expected);
}

TEST(PlainTextResources, SegmentSizeComesFromThePlainTextConfiguration) {
    // A budget of 7 cuts "aaaa bbbb cccc\n" after each space: "aaaa " and "bbbb " are five
    // characters each, and "cccc\n" fits whole.
    resource_platform resources("7", "3");
    file_configuration configuration("std");
    resources.configuration = &configuration;
    byte_array_byte_stream stream("", 0);
    plain_text_generator generator(resources.platform.get(), stream,
                                   configured_plaintext_resources(resources, configuration, true));
    // Skipped analysis configuration: every word passes as a title word.
    EXPECT_EQ(velnor_test::outline(velnor_test::run_document(generator, stream, "aaaa bbbb cccc\n")),
              "[h1]aaaa  / [h1]bbbb  / [h1]cccc\n");
    for (const std::string& call : resources.calls) EXPECT_NE(call.rfind("analysis", 0), 0u) << call;
}

TEST(PlainTextResources, LexiconGoesBackWhenALaterResourceFails) {
    resource_platform resources("64", "3");
    file_configuration configuration("std");
    resources.configuration = &configuration;
    resources.refuse_plaintext = true;
    // The refusal comes after the lexicon was obtained; construction must throw and still release
    // the lexicon, as the release entry and the zero count show.
    EXPECT_THROW(configured_plaintext_resources(resources, configuration, false), resource_load_failure);
    EXPECT_EQ(resources.lexicons_out, 0);
    EXPECT_EQ(resources.calls,
              (std::vector<std::string>{"lexicon no_language", "plaintext no_language", "release"}));
}

TEST(PlainTextResources, MissingAnalysisConfigurationReachesTheClient) {
    resource_platform resources("64", "3");
    file_configuration configuration("std");
    resources.configuration = &configuration;
    byte_array_byte_stream stream("", 0);
    plain_text_generator generator(resources.platform.get(), stream,
                                   configured_plaintext_resources(resources, configuration, false));
    const std::string document = "Hola.\n";
    // Only English has an analysis config, so the Spanish request throws while a segment is built,
    // and the failure comes out of run_document.
    EXPECT_THROW(velnor_test::run_document(generator, stream, document, "spanish"), resource_load_failure);
}

// The identification files fetched through the platform's cache, and an
// identifier over them.

#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/segment.h"
#include "kit/platform/langid_config.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/intake/langid_resources.h"
#include "tests/support/platform/langid_files.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <string>

namespace velnor {
namespace {

using velnor_test::config_encoding;
using velnor_test::memory_accessor;

// Each test starts from an empty memory accessor, so a resource is found only if the test has put
// it there under the name the accessor gives it. The accessor counts each file it hands out and
// each file handed back; the counts below are measured against those totals.
struct IdentificationFilesFromThePlatform : ::testing::Test {
    new_delete_memory_allocator memory;
    memory_accessor accessor;
    platform_implementation platform{memory, accessor, single_threading_option};
    file_configuration configuration{"std"};
    ~IdentificationFilesFromThePlatform() noexcept override {}

    // Both put and remove go through this name, so a file stored here is found when the platform
    // asks the accessor for the same spec and language.
    std::string name(const resource_spec_interface& spec, const char* language) {
        return memory_accessor::name_of(spec, language, nullptr);
    }
    // The list item lexicon has not been put yet, so the platform's request fails with
    // file_not_found, and the exception names the file it looked for. The test then stores a
    // lexicon under that name. An empty string comes back only if the request succeeds.
    std::string list_item_name() {
        try {
            platform.get_lexicon(configuration.list_item(), "no_language", nullptr, false);
        } catch (const file_not_found& e) {
            return e.file();
        }
        return std::string();
    }
    // Stores the langid configuration, the language-encoding configuration and one frequency file
    // per language. The langid configuration names both languages under both encodings, with a
    // detection buffer of 100 and markup element p. The language-encoding configuration holds only
    // a comment, which leaves the built-in names. A caller can replace English's lambda values, as
    // the refusal test does with {0.6, 0.4}.
    void put_files(const std::vector<double>& english_lambdas = {0.6, 0.3, 0.1}) {
        velnor_test::langid_settings settings;
        settings.detection_buffer_size = "100";
        settings.markup_elements = {"p"};
        settings.encodings_languages = {{"cp_1252", {"english", "french"}}, {"utf_8", {"english", "french"}}};
        accessor.put(name(configuration.lang_id_config(), "english"),
                     velnor_test::langid_config_file(settings).bytes(config_encoding::utf_8_declared));
        accessor.put(name(configuration.language_encoding_config(), nullptr),
                     velnor_test::config_markup().comment("built-in names").bytes(config_encoding::cp_1252));
        for (const auto& l : velnor_test::english_and_french()) {
            // Only English takes the caller's lambdas; French keeps its own.
            const std::vector<double>& lambdas = l.first == "english" ? english_lambdas : l.second.lambda_values;
            accessor.put(name(configuration.frequency_file_config(), l.first.c_str()),
                         velnor_test::frequency_file_markup(lambdas, l.second.alpha_values, l.second.scores)
                             .bytes(config_encoding::utf_8_declared));
        }
    }
};

// The second round must be answered from the platform's cache, which is why the totals after both
// rounds are still four.
TEST_F(IdentificationFilesFromThePlatform, EachFileIsReadOnce) {
    put_files();
    for (int round = 0; round < 2; ++round) {
        const langid_config& config =
            platform.get_langid_config(configuration, configuration.lang_id_config(), "english", nullptr);
        EXPECT_EQ(config.detection_buffer_size(), 100u);
        EXPECT_EQ(config.get_language_list("utf_8").size(), 2u);
        const frequency_file& english =
            platform.get_frequency_file(configuration.frequency_file_config(), "english", nullptr);
        EXPECT_EQ(english.lambda_values().size(), 3u);
        // Each language gets its own cached frequency file object.
        EXPECT_NE(&english, &platform.get_frequency_file(configuration.frequency_file_config(), "french", nullptr));
    }
    // langid-config, its language-encoding configuration, two frequency files.
    EXPECT_EQ(accessor.gets(), 4);
    // Each file handed out has also been handed back.
    EXPECT_EQ(accessor.handed_back(), 4);
}

// English's file carries two lambda values where the others carry three, and it is refused with
// resource_wrong_syntax. The accessor's count rises on each attempt, which shows a refused file is
// read again and not kept in the cache.
TEST_F(IdentificationFilesFromThePlatform, ARefusedFrequencyFileIsNotCached) {
    put_files({0.6, 0.4});
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_THROW(platform.get_frequency_file(configuration.frequency_file_config(), "english", nullptr),
                     resource_wrong_syntax);
        EXPECT_EQ(accessor.gets(), attempt);
        EXPECT_EQ(accessor.handed_back(), attempt);
    }
}

// The identifier's own generators, over the platform's built-in names.
class test_generators : public platform_langid_resources {
public:
    using platform_langid_resources::platform_langid_resources;
    // Builds the plain-text generator with only a language map, taken from the platform's
    // language-encoding map; all other resources stay at their defaults.
    std::unique_ptr<generator_interface> make_plain_text_generator(
        unicode_character_stream_with_offset_interface& stream) override {
        plaintext_resources resources;
        resources.language_map = platform().get_language_encoding_map();
        return std::unique_ptr<generator_interface>(velnor::make_plain_text_generator(platform(), stream,
                                                                                      std::move(resources)));
    }
    // The HTML generator likewise gets only the platform's language map in its settings.
    std::unique_ptr<html_generator_interface> make_html_generator(
        unicode_character_stream_with_offset_interface& stream) override {
        html_generator_implementation::configured_settings settings;
        settings.language_map = platform().get_language_encoding_map();
        return std::unique_ptr<html_generator_interface>(
            new html_generator_implementation(platform(), stream, 65536, settings));
    }
};

// The UTF-8 accented bytes lead to utf_8, and one language range ends at the last byte, so the
// whole document was read as French.
TEST_F(IdentificationFilesFromThePlatform, AnIdentifierOverThePlatformsFiles) {
    put_files();
    const std::string document = "le th\xc3\xa9 et la cr\xc3\xa8me est une \xc3\xa9t\xc3\xa9";
    byte_array_byte_stream stream(document.data(), document.size());
    language_id_generator identifier(platform, std::unique_ptr<langid_resources>(new test_generators(platform, configuration)),
                                     stream);
    document_properties properties(identifier);
    EXPECT_STREQ(properties.get_character_encoding(), "utf_8");
    EXPECT_STREQ(properties.get_language_list()[0].language(), "french");
    EXPECT_EQ(properties.get_language_list()[0].end_byte_offset(), document.size());

    // A missing frequency file stops the construction.
    accessor.remove(name(configuration.frequency_file_config(), "french"));
    // Without emptying the cache, the French file fetched by the first identifier would still be
    // served, and the next construction would not notice the removal.
    platform.reset_all_cache();
    EXPECT_THROW(language_id_generator(platform,
                                       std::unique_ptr<langid_resources>(new test_generators(platform, configuration)),
                                       stream),
                 failure);
}

// The identifier as clients make it: every resource named by the
// configuration.
TEST_F(IdentificationFilesFromThePlatform, TheConfiguredIdentifier) {
    // Building from the configuration alone loads the plain-text and HTML configurations and the
    // list item lexicon, so all three are stored first. The two configurations hold only a
    // comment, so their defaults apply.
    put_files();
    const std::string empty = velnor_test::config_markup().comment("defaults").bytes(config_encoding::cp_1252);
    accessor.put(name(configuration.plain_text_config(), nullptr), empty);
    accessor.put(name(configuration.html_config(), nullptr), empty);
    accessor.put(list_item_name(), lexicon_test::write_fsm_image(
                                       "special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n").data());
    struct {
        std::string document;
        const char* format;
        const char* language;
    } cases[] = {{"this is the end and this is the hand", "plaintext", "english"},
                 {"<p>le th\xc3\xa9 et la cr\xc3\xa8me</p><p>la lune est une</p>", "html", "french"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        byte_array_byte_stream stream(c.document.data(), c.document.size());
        language_id_generator identifier(configuration, platform, stream, true);
        std::string words;
        int segments = 0;
        // Each pass turns one segment into a snapshot and gathers its units, so that the check
        // below can see the document was read to its end.
        while (identifier.more()) {
            segment s(identifier);
            velnor_test::read_segment r = velnor_test::snapshot(s);
            EXPECT_EQ(r.format, c.format);
            ASSERT_FALSE(r.languages.empty());
            EXPECT_EQ(r.languages[0].language, c.language);
            for (const auto& u : r.units)
                words += u.text + " ";
            ++segments;
        }
        EXPECT_GE(segments, 1);
        // Looks for the last words of each document, so a generator that stopped early fails the
        // check.
        EXPECT_NE(words.find(c.language == std::string("french") ? "la lune est une" : "the hand"), std::string::npos)
            << words;
    }
}

// Documents found to be HTML are read under the HTML configuration's markup
// rules and limits, as a configured HTML generator reads them.
TEST_F(IdentificationFilesFromThePlatform, TheHtmlConfigurationGovernsIdentifiedHtml) {
    // As in the test above, except that the HTML configuration is stored per case, inside the
    // loop.
    put_files();
    const std::string empty = velnor_test::config_markup().comment("defaults").bytes(config_encoding::cp_1252);
    accessor.put(name(configuration.plain_text_config(), nullptr), empty);
    accessor.put(list_item_name(), lexicon_test::write_fsm_image(
                                       "special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n").data());
    // Makes a script element be removed together with its content.
    velnor_test::config_markup region;
    region.open("remove-region").item("script").close();
    // Limits markup nesting to a depth of two. The nested document opens three div elements and
    // then a p element.
    velnor_test::config_markup shallow;
    shallow.open("maximum-markup-depth").item("2").close();
    const std::string scripted =
        "<p>le th\xc3\xa9 et la cr\xc3\xa8me</p><script>la lune</script><p>est une</p>";
    const std::string nested =
        "<div><div><div><p>le th\xc3\xa9 et la cr\xc3\xa8me</p><p>la lune est une</p></div></div></div>";
    struct {
        const char* what;
        velnor_test::config_markup html;
        const std::string& document;
        const char* words;  // the units, decomposed; null: the document is refused
    } cases[] = {
        {"script read as text by default", velnor_test::config_markup().comment("defaults"), scripted,
         "le the\xcc\x81 et la cre\xcc\x80me|la lune|est une|"},
        {"script dropped with its content", region, scripted, "le the\xcc\x81 et la cre\xcc\x80me|est une|"},
        {"three levels within the default depth", velnor_test::config_markup().comment("defaults"), nested,
         "le the\xcc\x81 et la cre\xcc\x80me|la lune est une|"},
        {"three levels past a depth of two", shallow, nested, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the HTML configuration, then empties the cache so the new bytes are
        // read and not the last case's configuration.
        accessor.put(name(configuration.html_config(), nullptr), c.html.bytes(config_encoding::cp_1252));
        platform.reset_all_cache();
        byte_array_byte_stream stream(c.document.data(), c.document.size());
        language_id_generator identifier(configuration, platform, stream, false);
        std::string words;
        try {
            while (identifier.more()) {
                segment s(identifier);
                velnor_test::read_segment r = velnor_test::snapshot(s);
                EXPECT_EQ(r.format, "html");
                for (const auto& u : r.units)
                    words += u.text + "|";
            }
        } catch (const unbalanced_markup& e) {
            EXPECT_EQ(c.words, nullptr) << e.what();
            continue;
        }
        // Reaching this point means every segment was read, so the case must list the words it
        // expects.
        ASSERT_NE(c.words, nullptr) << "nesting past the limit was accepted";
        EXPECT_EQ(words, c.words);
    }
}

}  // namespace
}  // namespace velnor

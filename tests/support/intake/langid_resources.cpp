/*
 * Builds language-identifier resources for tests: one langid config and one frequency file per
 * described language, each rendered to UTF-8 markup and read segment by segment through the strict
 * HTML reader. All of them are read in the constructor and kept in owned storage. frequency() then
 * serves them by language name and counts every request, and the two generator factories give each
 * generator the platform's built-in language names.
 */
#include "tests/support/intake/langid_resources.h"

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/segment.h"
#include "kit/platform/resource_configuration.h"

namespace velnor_test {

namespace {

// The file's bytes through the strict reader, segment by segment.
template <class Config>
void read_through_strict_reader(test_platform& platform, Config& config, const config_markup& markup) {
    // Each file is read with block size 4096, the object's identification as reader name and
    // English as language; every segment the reader yields is passed to read_config_file in order.
    const std::string bytes = markup.bytes(config_encoding::utf_8_declared);
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    velnor::html_generator_implementation generator(platform.get(), stream, 4096, config.identification());
    generator.set_language("english");
    while (generator.more()) {
        velnor::segment s(generator);
        config.read_config_file(s);
    }
}

}  // namespace

test_langid_resources::test_langid_resources(test_platform& platform, const langid_settings& settings,
                                             const std::map<std::string, frequency_description>& languages,
                                             unsigned long html_segment_size)
    : s_platform(platform), s_configuration(new velnor::file_configuration("std")),
      s_html_segment_size(html_segment_size) {
    // The config takes its configuration object from s_configuration, which the initializer list
    // has already built.
    s_config.reset(new velnor::langid_config(platform.get(), *s_configuration, "/test/langid-config",
                                             built_in_names(platform)));
    read_through_strict_reader(platform, *s_config, langid_config_file(settings));
    for (const auto& l : languages) {
        const std::string id = "/test/" + l.first + "-frequency-file";
        std::unique_ptr<velnor::frequency_file> file(new velnor::frequency_file(id.c_str()));
        read_through_strict_reader(
            platform, *file, frequency_file_markup(l.second.lambda_values, l.second.alpha_values, l.second.scores));
        // finish_reading runs only after every segment has been fed, and before the file is stored
        // under its language name.
        file->finish_reading();
        s_files[l.first] = std::move(file);
    }
}

test_langid_resources::~test_langid_resources() {}

const velnor::langid_config& test_langid_resources::langid_configuration() { return *s_config; }

const velnor::frequency_file& test_langid_resources::frequency(const char* language) {
    // Counted before the lookup, so refused languages appear in frequency_requests too.
    ++frequency_requests[language];
    auto it = s_files.find(language);
    if (it == s_files.end())
        throw velnor::resource_absent("Could not open file", language);
    return *it->second;
}

const velnor::language_encoding_map& test_langid_resources::language_names() {
    return *built_in_names(s_platform);
}

std::unique_ptr<velnor::generator_interface> test_langid_resources::make_plain_text_generator(
    velnor::unicode_character_stream_with_offset_interface& stream) {
    // Only the language map is set; every other plain-text resource keeps its default.
    velnor::plaintext_resources resources;
    resources.language_map = built_in_names(s_platform);
    return std::unique_ptr<velnor::generator_interface>(
        velnor::make_plain_text_generator(s_platform.get(), stream, std::move(resources)));
}

std::unique_ptr<velnor::html_generator_interface> test_langid_resources::make_html_generator(
    velnor::unicode_character_stream_with_offset_interface& stream) {
    velnor::html_generator_implementation::configured_settings settings;
    settings.language_map = built_in_names(s_platform);
    // The segment size given to the constructor becomes this generator's maximum segment size,
    // while the block size stays fixed at 65536.
    settings.max_segment_size = s_html_segment_size;
    return std::unique_ptr<velnor::html_generator_interface>(
        new velnor::html_generator_implementation(s_platform.get(), stream, 65536, settings));
}

std::map<std::string, frequency_description> english_and_french() {
    // Lambda and alpha values stay at frequency_description's defaults; among the ASCII entries,
    // one letter scores 0.5, two letters 0.2 and three letters 0.1.
    std::map<std::string, frequency_description> languages;
    languages["english"].scores = {{"t", 0.5},  {"h", 0.5},   {"e", 0.5},   {"a", 0.5},  {"n", 0.5},
                                   {"d", 0.5},  {"i", 0.5},   {"s", 0.5},   {"th", 0.2}, {"he", 0.2},
                                   {"an", 0.2}, {"nd", 0.2},  {"is", 0.2},  {"hi", 0.2}, {"the", 0.1},
                                   {"and", 0.1}, {"his", 0.1}, {"thi", 0.1}};
    languages["french"].scores = {{"l", 0.5},  {"e", 0.5},  {"a", 0.5},  {"t", 0.5},   {"s", 0.5},
                                  {"u", 0.5},  {"n", 0.5},  {"le", 0.2}, {"la", 0.2},  {"et", 0.2},
                                  {"es", 0.2}, {"st", 0.2}, {"un", 0.2}, {"ne", 0.2},  {"est", 0.1},
                                  {"une", 0.1}, {"\xc3\xa9", 0.5}, {"\xc3\xa9t", 0.2}, {"t\xc3\xa9", 0.2}};
    return languages;
}

}  // namespace velnor_test

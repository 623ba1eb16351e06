#ifndef VELNOR_TESTS_SUPPORT_INTAKE_LANGID_RESOURCES_H
#define VELNOR_TESTS_SUPPORT_INTAKE_LANGID_RESOURCES_H

// Resources of the language identifier for tests: a "langid-config" and one
// "frequency-file" per language, written from readable descriptions and read
// through the strict reader as the platform reads them, the platform's
// built-in names, and the two generators over the identifier's stream
// without further configuration.

#include "kit/intake/language_identifier.h"
#include "tests/support/intake/test_platform.h"
#include "tests/support/platform/langid_files.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

struct frequency_description {
    std::vector<double> lambda_values{0.6, 0.3, 0.1};
    std::vector<double> alpha_values{0.0};
    std::vector<std::pair<std::string, double>> scores;
};

class test_langid_resources : public velnor::langid_resources {
public:
    // The files are read at once; a language asked for later without a
    // description is refused as a missing resource.
    test_langid_resources(test_platform& platform, const langid_settings& settings,
                          const std::map<std::string, frequency_description>& languages,
                          unsigned long html_segment_size = 131072);
    ~test_langid_resources() override;

    const velnor::langid_config& langid_configuration() override;
    const velnor::frequency_file& frequency(const char* language) override;
    const velnor::language_encoding_map& language_names() override;
    std::unique_ptr<velnor::generator_interface> make_plain_text_generator(
        velnor::unicode_character_stream_with_offset_interface& stream) override;
    std::unique_ptr<velnor::html_generator_interface> make_html_generator(
        velnor::unicode_character_stream_with_offset_interface& stream) override;

    // How often each language's frequency file was asked for.
    std::map<std::string, int> frequency_requests;

private:
    test_platform& s_platform;
    std::unique_ptr<velnor::resource_configuration_interface> s_configuration;
    std::unique_ptr<velnor::langid_config> s_config;
    std::map<std::string, std::unique_ptr<velnor::frequency_file>> s_files;
    unsigned long s_html_segment_size;
};

// Two small languages over the letters of a few common words each: english
// (the, and, is, this) and french (le, la, et, est, une).
std::map<std::string, frequency_description> english_and_french();

}  // namespace velnor_test

#endif

#ifndef VELNOR_TESTS_SUPPORT_PLATFORM_LANGID_FILES_H
#define VELNOR_TESTS_SUPPORT_PLATFORM_LANGID_FILES_H

// Descriptions of the language-identification files for tests: a
// "langid-config" from its settings and a "frequency-file" from its weights
// and n-gram scores, written with config_markup.

#include "tests/support/platform/config_markup.h"

#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

struct langid_settings {
    // Settings written only when not empty, as the file's decimal texts.
    std::string highest_ngram_order;
    std::string markup_threshold;
    std::string langid_buffer_size;
    std::string detection_buffer_size;
    std::string encoding_buffer_size;
    bool automatic_encoding_detection = false;
    bool use_charset_setting = false;
    // "html", "encoding", "language": decided on the first block only.
    std::vector<std::string> first_time_only;
    std::vector<std::string> markup_elements;
    std::vector<std::string> remove_markup_content;
    // (encoding, languages) lists in file order.
    std::vector<std::pair<std::string, std::vector<std::string>>> encodings_languages;
};

config_markup langid_config_file(const langid_settings& settings);

// Weights as one item each, written with single blanks between numbers;
// numbers are written with ten decimals.
config_markup frequency_file_markup(const std::vector<double>& lambda_values,
                                    const std::vector<double>& alpha_values,
                                    const std::vector<std::pair<std::string, double>>& scores);

}  // namespace velnor_test

#endif

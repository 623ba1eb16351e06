/*
 * Builds the two language-identification descriptions as config_markup trees and returns them
 * unrendered, so the caller picks the encoding with bytes(). langid_config_file turns each
 * non-empty setting into an element holding items and leaves out empty strings, false flags and
 * empty lists. frequency_file_markup writes the weight lists and the per-n-gram scores as item
 * attributes.
 */
#include "tests/support/platform/langid_files.h"

#include <sstream>

namespace velnor_test {

namespace {

// A scalar setting becomes an element holding one item keyed by the value. An empty value writes
// no element of that name at all.
void setting(config_markup& file, const char* name, const std::string& value) {
    if (!value.empty())
        file.open(name).item(value).close();
}

// Each name becomes one item of the element. An empty list writes nothing rather than an empty
// element.
void names(config_markup& file, const char* name, const std::vector<std::string>& values) {
    if (values.empty())
        return;
    file.open(name);
    for (const std::string& v : values)
        file.item(v);
    file.close();
}

// Fixed notation with ten decimals, joined by single blanks with none leading or trailing: {0.6,
// 0.3} gives "0.6000000000 0.3000000000", and an empty list gives the empty string.
std::string numbers(const std::vector<double>& values) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(10);
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? " " : "") << values[i];
    return out.str();
}

}  // namespace

config_markup langid_config_file(const langid_settings& settings) {
    config_markup file;
    if (!settings.first_time_only.empty()) {
        file.open("first-time-only");
        for (const std::string& fact : settings.first_time_only)
            file.item(fact, "value", "true");
        file.close();
    }
    if (settings.automatic_encoding_detection)
        file.open("automatic-encoding-detection").item("true").close();
    if (settings.use_charset_setting)
        file.open("use-charset-setting").item("true").close();
    setting(file, "highest-ngram-order", settings.highest_ngram_order);
    setting(file, "markup-threshold", settings.markup_threshold);
    setting(file, "langid-buffer-size", settings.langid_buffer_size);
    setting(file, "detection-buffer-size", settings.detection_buffer_size);
    setting(file, "encoding-buffer-size", settings.encoding_buffer_size);
    names(file, "markup-elements", settings.markup_elements);
    names(file, "remove-markup-content", settings.remove_markup_content);
    // Each (encoding, languages) pair becomes a list keyed by the encoding. It is closed before
    // the next one opens, so the outer element holds the lists as siblings in input order.
    if (!settings.encodings_languages.empty()) {
        file.open("encodings-languages-covered");
        for (const auto& entry : settings.encodings_languages) {
            file.list(entry.first);
            for (const std::string& language : entry.second)
                file.item(language);
            file.close();
        }
        file.close();
    }
    return file;
}

config_markup frequency_file_markup(const std::vector<double>& lambda_values,
                                    const std::vector<double>& alpha_values,
                                    const std::vector<std::pair<std::string, double>>& scores) {
    config_markup file;
    // numbers() joins the whole vector into one attribute value, so each weight list is a single
    // item.
    file.open("lambda-values").item("lambda", "values", numbers(lambda_values)).close();
    file.open("alpha-values").item("alpha", "values", numbers(alpha_values)).close();
    file.open("frequency-scores");
    for (const auto& s : scores)
        file.item(s.first, "score", numbers({s.second}));
    file.close();
    return file;
}

}  // namespace velnor_test

#ifndef VELNOR_PLATFORM_LANGID_CONFIG_H
#define VELNOR_PLATFORM_LANGID_CONFIG_H

// The two configurations of language identification: the settings file
// "langid-config" (buffer sizes, n-gram order, markup treatment, decisions
// taken on the first block only, the languages considered per encoding) and
// one "frequency-file" per language (its n-gram scores and weights).

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/converter.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/heap_hash.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/analysis_config.h"
#include "kit/platform/platform_interface.h"

#include <cstdint>

namespace velnor {

class language_encoding_map;
class platform_implementation;
class resource_configuration_interface;

class langid_config : public analysis_config {
public:
    typedef HashMap<char_ptr, resizable_array<char_ptr> > languages_covered_map;

    // names: the language and encoding names to check the file against; by
    // default the platform's built-in ones.
    langid_config(platform_interface& platform, const resource_configuration_interface& configuration,
                  const char* identification, const language_encoding_map* names = nullptr);
    ~langid_config() override;

    void read_config_file(const segment_interface& segment);
    void read_list(iterator element) override;
    void read_item(iterator item) override;
    // The content of one encoding's list: its items name languages.
    void read_list(iterator list, const char* encoding);
    void read_item(iterator item, const char* encoding);

    // The languages listed for exactly this encoding name, in file order;
    // the empty array when it has no list.
    const resizable_array<char_ptr>& get_language_list(const char* encoding) const;
    // Every encoding that has a list, in file order (repeated when listed
    // twice).
    const resizable_array<char_ptr>& encodings() const { return c_encodings_in_order; }
    const languages_covered_map& languages_covered() const { return c_languages_covered; }

    bool automatic_encoding_detection() const { return c_automatic_encoding_detection; }
    bool use_charset_setting() const { return c_use_charset_setting; }
    std::uint32_t highest_ngram_order() const { return c_highest_ngram_order; }
    std::uint32_t markup_threshold() const { return c_markup_threshold; }
    std::uint32_t langid_buffer_size() const { return c_langid_buffer_size; }
    std::uint32_t detection_buffer_size() const { return c_detection_buffer_size; }
    std::uint32_t encoding_buffer_size() const { return c_encoding_buffer_size; }
    bool html_first_time_only() const { return c_html_first_time_only; }
    bool encoding_first_time_only() const { return c_encoding_first_time_only; }
    bool language_first_time_only() const { return c_language_first_time_only; }
    const text_set& markup_elements() const { return c_markup_elements; }
    const text_set& remove_markup_content() const { return c_remove_markup_content; }
    const language_encoding_map* language_encoding_names() const { return c_names; }

private:
    // A name read from the file as a NUL-terminated cp_1252 byte string.
    char_ptr to_bytes(const text& name);

    platform_interface& c_platform;
    platform_implementation* c_platform_implementation;
    int c_state;
    bool c_automatic_encoding_detection;
    bool c_use_charset_setting;
    std::uint32_t c_highest_ngram_order;
    std::uint32_t c_markup_threshold;
    std::uint32_t c_langid_buffer_size;
    std::uint32_t c_detection_buffer_size;
    std::uint32_t c_encoding_buffer_size;
    bool c_html_first_time_only;
    bool c_encoding_first_time_only;
    bool c_language_first_time_only;
    languages_covered_map c_languages_covered;
    text_set c_markup_elements;
    text_set c_remove_markup_content;
    const language_encoding_map* c_names;
    unicode_to_x_converter c_converter;
    char_ptr c_langid_identification;
    resizable_array<char_ptr> c_encodings_in_order;
    resizable_array<char_ptr> c_no_languages;
};

// One language's n-gram scores with its "lambda-values" (one weight per
// n-gram order) and "alpha-values".
class frequency_file : public cache_element_interface {
public:
    typedef config_reading::element iterator;
    typedef hash_map<text, double> score_table;

    // Scoring weighs n-grams up to the third order, so a file must give at
    // least this many lambda values.
    static const unsigned long minimum_lambda_values = 3;

    explicit frequency_file(const char* identification);
    ~frequency_file() override;

    void read_config_file(const segment_interface& segment);
    void read_list(iterator element);
    void read_item(iterator item);
    // Checks what only the whole file can show: fewer lambda values than
    // scoring needs are refused. The reader calls it after the last segment.
    void finish_reading() const;
    // A decimal number; anything else is refused.
    double convert_to_double(const text& value) const;

    const resizable_array<double>& lambda_values() const { return c_lambda_values; }
    const resizable_array<double>& alpha_values() const { return c_alpha_values; }
    // Every (n-gram, score) pair; the first score of an n-gram wins.
    const score_table& frequency_scores() const { return c_frequency_scores; }
    const char* identification() const { return c_identification.ptr(); }

private:
    [[noreturn]] void refuse(const char* message_text) const;
    void append_numbers(const text& value, resizable_array<double>& values) const;

    suballocator c_sub;
    int c_state;
    resizable_array<double> c_lambda_values;
    resizable_array<double> c_alpha_values;
    score_table c_frequency_scores;
    char_ptr c_identification;
};

}  // namespace velnor

#endif

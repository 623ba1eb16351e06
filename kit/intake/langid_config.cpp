// Declared with the platform, which caches it (kit/platform/langid_config.h); the code
// is here, beside the markup records that the strict reader makes of the file.

#include "kit/platform/langid_config.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/intake/config_reading.h"
#include "kit/platform/language_encoding_map.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include <cstring>
#include <limits>

namespace velnor {

namespace {

// One default comparator for text keys, shared by both text sets.
const analysis_config::text_set::key_compare text_order{};

// Takes the language and encoding name map from the platform implementation; a null implementation
// gives null.
const language_encoding_map* platform_names(const platform_implementation* platform) {
    return platform ? platform->get_language_encoding_map() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// langid_config

langid_config::langid_config(platform_interface& platform, const resource_configuration_interface&,
                             const char* identification, const language_encoding_map* names)
    : analysis_config(identification), c_platform(platform),
      c_platform_implementation(implementation_or_null(platform)),
      c_state(0), c_automatic_encoding_detection(false), c_use_charset_setting(false), c_highest_ngram_order(3),
      c_markup_threshold(0), c_langid_buffer_size(4096), c_detection_buffer_size(256),
      c_encoding_buffer_size(256), c_html_first_time_only(false), c_encoding_first_time_only(false),
      c_language_first_time_only(false), c_languages_covered(100), c_markup_elements(text_order, c_sub),
      c_remove_markup_content(text_order, c_sub), c_names(names ? names : platform_names(c_platform_implementation)),
      c_converter("cp_1252"), c_langid_identification(identification ? identification : "") {
    (void)c_platform;
    (void)c_platform_implementation;
    // Explicit names take precedence over the platform's map. One of the two must supply a map,
    // because read_list and read_item use c_names without testing it. The defaults are n-gram
    // order 3, a language-identification buffer of 4096, and detection and encoding buffers of
    // 256.
    VELNOR_CHECK(c_names != nullptr, "langid_config");
}

langid_config::~langid_config() {
    c_markup_elements.clear();
    c_remove_markup_content.clear();
}

// Converts a text to a byte string through c_converter; the result is owned by the returned
// char_ptr.
char_ptr langid_config::to_bytes(const text& name) {
    conversion_to_byte_string bytes(c_converter, name, false, true);
    return char_ptr(reinterpret_cast<const char*>(bytes.ptr()));
}

void langid_config::read_config_file(const segment_interface& segment) {
    // Each keyword maps to the state number that read_item switches on. The numbers are not in
    // table order: 10 is encodings-languages-covered and 11 is use-charset-setting.
    static const keyword_state table[] = {
        {"first-time-only", 1},
        {"automatic-encoding-detection", 2},
        {"highest-ngram-order", 3},
        {"markup-threshold", 4},
        {"langid-buffer-size", 5},
        {"detection-buffer-size", 6},
        {"encoding-buffer-size", 7},
        {"encodings-languages-covered", 10},
        {"markup-elements", 8},
        {"remove-markup-content", 9},
        {"use-charset-setting", 11},
    };
    read_top_level(segment, table, sizeof(table) / sizeof(table[0]), c_state);
}

void langid_config::read_list(iterator element) {
    // Reads a list's children. An item is read with no encoding, a comment ("!") is skipped, and
    // anything else is refused. A nested list is accepted only under encodings-languages-covered
    // and is keyed by an encoding name.
    for (iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (compare(name, "item")) {
            read_item(e, "");
        } else if (compare(name, "list")) {
            const text& key = config_reading::list_key(e, c_langid_identification.ptr()).value();
            if (c_state != 10)
                refuse("LID configuration does not expect a nested \"list\" markup except for "
                       "encodings-languages-covered");
            char_ptr encoding = to_bytes(key);
            // Unknown names fail here with encoding_not_supported.
            const char* canonical = c_names->map_encoding(encoding.ptr());
            // The identifier asks for languages by canonical name only, so a
            // list under another name would never be found.
            if (std::strcmp(canonical, encoding.ptr()) != 0) {
                message m(4096);
                m << "The encoding \"" << encoding.ptr() << "\" in encodings-languages-covered must be written "
                  << "by its canonical name \"" << canonical << "\"";
                refuse(m);
            }
            // A new encoding gets an empty language list and also its place in
            // c_encodings_in_order, which keeps the order the file gives.
            c_languages_covered.insert(languages_covered_map::value_type(encoding, resizable_array<char_ptr>()));
            c_encodings_in_order.push_back(encoding);
            // Items in the nested list are read under this encoding; any other children there are
            // ignored.
            read_list(e, encoding.ptr());
        } else if (!compare(name, "!")) {
            refuse("Only \"item\" or \"list\" markup or comments can be nested");
        }
    }
}

void langid_config::read_list(iterator list, const char* encoding) {
    for (iterator e = (*list).first_markup(); e != (*list).end_markup(); ++e)
        if (compare((*e).type_name(), "item"))
            read_item(e, encoding);
}

void langid_config::read_item(iterator item) { read_item(item, ""); }

void langid_config::read_item(iterator item, const char* encoding) {
    const text& value = config_reading::item_key(item, c_langid_identification.ptr()).value();
    // Every numeric setting is bounded to the uint32 range by to_integer, so the casts below
    // cannot truncate.
    const long long high = std::numeric_limits<std::uint32_t>::max();
    switch (c_state) {
    case 1: {
        // The item counts only when its second attribute is "true". Its value then names which of
        // the three first-time-only flags to set; other values are ignored.
        markup::attribute_list::const_iterator second = (*item).first_attribute();
        ++second;
        if (second == (*item).end_attribute() || !compare((*second).value(), "true"))
            break;
        if (compare(value, "html"))
            c_html_first_time_only = true;
        else if (compare(value, "encoding"))
            c_encoding_first_time_only = true;
        else if (compare(value, "language"))
            c_language_first_time_only = true;
        break;
    }
    case 2:
        // Only "true" changes these flags. Any other value leaves the default false, so the file
        // can switch them on but never off.
        if (compare(value, "true"))
            c_automatic_encoding_detection = true;
        break;
    case 11:
        if (compare(value, "true"))
            c_use_charset_setting = true;
        break;
    case 3:
        c_highest_ngram_order =
            static_cast<std::uint32_t>(config_reading::to_integer(value, 0, high, c_langid_identification.ptr()));
        break;
    case 4:
        c_markup_threshold =
            static_cast<std::uint32_t>(config_reading::to_integer(value, 0, high, c_langid_identification.ptr()));
        break;
    case 5:
        // Blocks of no bytes would end every document before its first
        // byte.
        c_langid_buffer_size =
            static_cast<std::uint32_t>(config_reading::to_integer(value, 1, high, c_langid_identification.ptr()));
        break;
    case 6:
        c_detection_buffer_size =
            static_cast<std::uint32_t>(config_reading::to_integer(value, 0, high, c_langid_identification.ptr()));
        break;
    case 7:
        c_encoding_buffer_size =
            static_cast<std::uint32_t>(config_reading::to_integer(value, 0, high, c_langid_identification.ptr()));
        break;
    case 8:
        add_text(c_markup_elements, value);
        break;
    case 9:
        add_text(c_remove_markup_content, value);
        break;
    case 10: {
        // The language is mapped first to check that it is known, then appended to its encoding's
        // list. An item with no encoding entry to match is dropped.
        char_ptr language = to_bytes(value);
        c_names->map_language(language.ptr());  // refuses an empty name
        languages_covered_map::iterator entry = c_languages_covered.find(char_ptr(encoding ? encoding : ""));
        if (entry != c_languages_covered.end())
            (*entry).second.push_back(language);
        break;
    }
    default:
        break;
    }
}

const resizable_array<char_ptr>& langid_config::get_language_list(const char* encoding) const {
    // A null or unlisted encoding gets the shared empty list c_no_languages.
    languages_covered_map::const_iterator entry = c_languages_covered.find(char_ptr(encoding ? encoding : ""));
    return entry == c_languages_covered.end() ? c_no_languages : (*entry).second;
}

// ---------------------------------------------------------------------------
// frequency_file

frequency_file::frequency_file(const char* identification)
    : c_sub(1024, 2.0f), c_state(0), c_frequency_scores(c_sub),
      c_identification(identification ? identification : "") {}

frequency_file::~frequency_file() { c_frequency_scores.clear(); }

void frequency_file::refuse(const char* message_text) const {
    config_reading::refuse(message_text, c_identification.ptr());
}

void frequency_file::read_config_file(const segment_interface& segment) {
    static const struct {
        const char* keyword;
        int state;
    } table[] = {{"lambda-values", 1}, {"alpha-values", 2}, {"frequency-scores", 3}};
    // Each top-level keyword sets the state for the items in its list. An item or list at the top
    // level is refused; other top-level elements are ignored.
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (config_reading::is_keyword(name, "item") || config_reading::is_keyword(name, "list"))
            refuse("An \"item\" or \"list\" markup must be nested");
        for (const auto& k : table) {
            if (config_reading::is_keyword(name, k.keyword)) {
                c_state = k.state;
                read_list(e);
                break;
            }
        }
    }
}

// Only items are allowed here. Everything else is refused, comments included, unlike
// langid_config::read_list.
void frequency_file::read_list(iterator element) {
    for (iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (config_reading::is_keyword(name, "item"))
            read_item(e);
        else if (config_reading::is_keyword(name, "list"))
            refuse("Language ID configuration does not expect a nested \"list\" markup");
        else
            refuse("Only \"item\" or \"list\" markup can be nested");
    }
}

void frequency_file::read_item(iterator item) {
    const text& key = config_reading::item_key(item, c_identification.ptr()).value();
    markup::attribute_list::const_iterator second = (*item).first_attribute();
    ++second;
    bool has_second = second != (*item).end_attribute();
    switch (c_state) {
    case 3: {
        // An n-gram without a score gets -20.0. The first score for an n-gram wins, and later
        // duplicates are ignored. The key is copied into c_sub.
        double score = has_second ? convert_to_double((*second).value()) : -20.0;
        if (c_frequency_scores.find(key) == c_frequency_scores.end()) {
            text ngram = text_suballocation(c_sub, key).get_text();
            c_frequency_scores.insert(score_table::value_type(ngram, score));
        }
        break;
    }
    case 1:
    case 2:
        if (!has_second)
            refuse("There must be a score associated with lambda or alpha values.");
        // The second attribute holds white-space-separated numbers; they are appended in order to
        // the lambda or the alpha list.
        append_numbers((*second).value(), c_state == 1 ? c_lambda_values : c_alpha_values);
        break;
    default:
        break;
    }
}

// Every white-space character ends a number, so an empty token (two white
// spaces in a row, or one at the start) is 0.0: stored files rely on the
// place of each value. Nothing is added after a final white space.
void frequency_file::append_numbers(const text& value, resizable_array<double>& values) const {
    const unsigned long n = value.length();
    unsigned long start = 0;
    for (unsigned long i = 0; i < n; ++i) {
        if (!unicode_utilities::is_white_space(value[i].code()))
            continue;
        // For example, "1 2" gives 1 and 2, " 1" gives 0.0 and 1, and "1 " gives only 1.
        values.push_back(i > start ? convert_to_double(text(value.characters() + start, i - start)) : 0.0);
        start = i + 1;
    }
    if (n > start)
        values.push_back(convert_to_double(text(value.characters() + start, n - start)));
}

double frequency_file::convert_to_double(const text& value) const {
    return config_reading::to_decimal(value, c_identification.ptr());
}

void frequency_file::finish_reading() const {
    // Only the count of lambda values is checked; alpha values are not.
    if (c_lambda_values.size() < minimum_lambda_values) {
        message m(4096);
        m << "At least " << minimum_lambda_values << " lambda values are needed; the file gives "
          << c_lambda_values.size();
        refuse(m);
    }
}

}  // namespace velnor

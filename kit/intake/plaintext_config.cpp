// Declared with the platform, which caches it (kit/platform/plaintext_config.h); the code
// is here, beside the markup records that the strict reader makes of the file.

#include "kit/platform/plaintext_config.h"

#include "kit/intake/config_reading.h"
#include "kit/platform/analysis_config.h"

#include <limits>

namespace velnor {

plaintext_config::plaintext_config(memory_allocator_interface&, const char* identification)
    : c_sub(1024, 2.0f), c_state(0), c_maximum_segment_size(131072), c_paragraphs_in_segment(3),
      c_uncapitalized_title_words(text_cmp(), c_sub),
      c_identification(identification ? identification : "") {}

plaintext_config::~plaintext_config() { c_uncapitalized_title_words.clear(); }

bool plaintext_config::compare(const text& name, const char* keyword) const {
    return config_reading::is_keyword(name, keyword);
}

void plaintext_config::read_config_file(const segment_interface& segment) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (compare(name, "item") || compare(name, "list"))
            config_reading::refuse("An \"item\" or \"list\" markup must be nested",
                                   c_identification.ptr());
        if (compare(name, "uncapitalized-title-words"))
            c_state = 1;
        else if (compare(name, "maximum-segment-size"))
            c_state = 2;
        else if (compare(name, "paragraphs-in-segment"))
            c_state = 3;
        else
            continue;
        read_list(e);
    }
}

void plaintext_config::read_list(iterator element) {
    for (iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (compare(name, "item"))
            read_item(e);
        else if (compare(name, "list"))
            config_reading::refuse("Plaintext configuration does not expect a nested \"list\" markup",
                                   c_identification.ptr());
        else
            config_reading::refuse("Only \"item\" or \"list\" markup can be nested",
                                   c_identification.ptr());
    }
}

void plaintext_config::read_item(iterator item) {
    const text& value = config_reading::item_key(item, c_identification.ptr()).value();
    const long long high = std::numeric_limits<unsigned int>::max();
    switch (c_state) {
    case 1:
        if (c_uncapitalized_title_words.find(value) == c_uncapitalized_title_words.end())
            c_uncapitalized_title_words.insert(text_suballocation(c_sub, value).get_text());
        break;
    case 2:
        c_maximum_segment_size = static_cast<unsigned int>(
            config_reading::to_integer(value, 0, high, c_identification.ptr()));
        break;
    case 3:
        c_paragraphs_in_segment = static_cast<unsigned int>(
            config_reading::to_integer(value, 0, high, c_identification.ptr()));
        break;
    default:
        break;
    }
}

}  // namespace velnor

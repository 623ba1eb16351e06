#ifndef VELNOR_PLATFORM_LANGUAGE_ENCODING_CONFIG_H
#define VELNOR_PLATFORM_LANGUAGE_ENCODING_CONFIG_H

// Language and encoding names read from a "language-encoding-config" file:
// one list per canonical name, holding the further names that map to it.
// Every canonical encoding is accepted even when the file does not list it.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/rb_tree.h"
#include "kit/platform/language_encoding_map.h"

namespace velnor {

// A configuration reads the markup records of the segments that intake's
// strict reader makes of its file (kit/intake/segment.h); its code lives
// in kit/intake beside them, and the platform only caches it.
class markup;
class segment_interface;

class language_encoding_config : public language_encoding_map {
public:
    typedef sequence_const_iterator<markup> iterator;  // markup_element_list::const_iterator
    typedef set<const char*, char_string_less> name_set;

    explicit language_encoding_config(const char* identification);
    ~language_encoding_config() override;

    const char* map_encoding(const char* name) const override;

    void read_config_file(const segment_interface& segment);
    void read_list(iterator element, name_table& table);
    void validate_item(iterator element, const char* expected_name);
    const char* allocate_char_string(const text& name);
    bool is_equal(const text& name, const char* keyword) const;

    const char* identification() const { return c_identification.ptr(); }

private:
    [[noreturn]] void refuse(const char* message_text) const;

    name_set c_default_encodings;
    char_ptr c_identification;
};

}  // namespace velnor

#endif

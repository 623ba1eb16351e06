#ifndef VELNOR_PLATFORM_LANGUAGE_ENCODING_MAP_H
#define VELNOR_PLATFORM_LANGUAGE_ENCODING_MAP_H

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

namespace velnor {

// Byte-for-byte equality of NUL-terminated strings.
struct char_string_equal {
    bool operator()(const char* a, const char* b) const;
};

// Shorter strings first; of equal lengths the first differing byte decides,
// bytes compared as signed 8-bit values.
struct char_string_less {
    bool operator()(const char* a, const char* b) const;
};

// One built-in (name as callers write it, canonical name) pair.
struct name_pair {
    const char* name;
    const char* canonical;
};

extern const name_pair language_array[];
extern const unsigned long number_languages;  // 53
extern const name_pair encoding_array[];
extern const unsigned long number_encodings;  // 50
// The canonical encoding of a standard (IANA or WHATWG) label, matched
// without regard to case or surrounding white space; null for other names.
const char* standard_encoding_label(const char* name);

// The 22 canonical encoding names.
extern const char* const internal_encoding_name_array[];
extern const unsigned long number_internal_encodings;  // 22

// Turns the names callers give for languages and encodings into the kit's
// canonical names, or refuses them.
class language_encoding_map : public cache_element_interface {
public:
    typedef hash_map<const char*, const char*, hash<const char*>, char_string_equal> name_table;

    language_encoding_map();
    ~language_encoding_map() override;

    // The canonical language; names outside the table pass through unchanged.
    // A null or empty name raises language_not_supported.
    virtual const char* map_language(const char* name) const;
    // A document's language code, possibly with a region after the letters;
    // never returns a name outside the table.
    virtual const char* map_document_language(const char* name) const;
    // The canonical encoding of a name in the table, else of a standard
    // label; anything else raises encoding_not_supported.
    virtual const char* map_encoding(const char* name) const;

    unsigned long language_count() const { return c_language_map.size(); }
    unsigned long encoding_count() const { return c_encoding_map.size(); }

protected:
    // Enters a pair; a name already present takes the new canonical name.
    static void enter(name_table& table, const char* name, const char* canonical);
    // A NUL-terminated copy of a name read as text, in the map's arena. A
    // character above U+00FF has no byte of its own and is refused with
    // resource_wrong_syntax naming the identification.
    const char* allocate_char_string(const text& name, const char* identification = "");

    [[noreturn]] static void refuse_language(const char* name);
    [[noreturn]] static void refuse_encoding(const char* name);

    suballocator c_sub;
    name_table c_language_map;
    name_table c_encoding_map;
};

// The map filled from the built-in tables.
class default_language_encoding_map : public language_encoding_map {
public:
    default_language_encoding_map();
};

}  // namespace velnor

#endif

#ifndef ENTITIES_RESOURCES_LANGUAGE_ENCODING_CONFIG_H
#define ENTITIES_RESOURCES_LANGUAGE_ENCODING_CONFIG_H

// The engine's own table of language and encoding names, read from
// "pq.language-encoding-config": canonical names with their aliases, used
// to map the names callers give. Not the kit's velnor::language_encoding_config,
// which reads the same file for the platform.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/rb_tree.h"
#include "kit/intake/segment.h"
#include "kit/platform/language_encoding_map.h"

namespace velnor {
class platform_interface;
}

class language_encoding_config {
public:
    typedef velnor::hash_map<const char*, const char*, velnor::hash<const char*>, velnor::char_string_equal>
        alias_map;
    typedef velnor::set<const char*, velnor::char_string_less> name_set;
    typedef velnor::markup_element_list::const_iterator iterator;

    static const char* const internal_language_name_array[];
    static const unsigned long internal_language_count;  // 18
    static const char* const internal_encoding_name_array[];
    static const unsigned long internal_encoding_count;  // 21

    // The built-in canonical names, then directory + file_name.
    language_encoding_config(const char* directory, const char* file_name, velnor::platform_interface& platform);
    ~language_encoding_config();

    language_encoding_config(const language_encoding_config&) = delete;
    language_encoding_config& operator=(const language_encoding_config&) = delete;

    // The canonical name of an alias or of a canonical name; anything else
    // (null included) raises PQ_Error -8.
    const char* map_language(const char* name) const;
    const char* map_encoding(const char* name) const;

private:
    void read_config_file(const velnor::segment_interface& segment);
    void read_list(iterator element, alias_map& map);
    void validate_item(iterator element, const char* expected_name) const;
    // The text cut to bytes, NUL-terminated, in the arena.
    const char* allocate_char_string(const velnor::text& name);
    static const char* map_name(const alias_map& aliases, const name_set& canonical, const char* name,
                                const char* kind);

    velnor::suballocator m_arena;
    alias_map m_language_map;
    alias_map m_encoding_map;
    name_set m_languages;
    name_set m_encodings;
};

#endif

#ifndef ENTITIES_RESOURCES_ALIASING_CONFIG_H
#define ENTITIES_RESOURCES_ALIASING_CONFIG_H

// The word lists and maps that alias resolution and entity matching
// consult, read from language + "-pq.aliasing-config". Every key is stored
// upper-cased; every text lives in the object's arena.

#include "entities/engine/types/cvpq_string.h"
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/rb_tree.h"
#include "kit/intake/segment.h"

class aliasing_config {
public:
    struct text_cmp {
        bool operator()(const velnor::text& a, const velnor::text& b) const { return a < b; }
    };
    typedef velnor::hash_map<velnor::text, velnor::text> text_map;
    typedef velnor::set<velnor::text, text_cmp> text_set;
    typedef velnor::set<CvPQString> string_set;

    aliasing_config();
    ~aliasing_config();

    aliasing_config(const aliasing_config&) = delete;
    aliasing_config& operator=(const aliasing_config&) = delete;

    // Adds the content of one segment of the file.
    void read_config_file(const velnor::segment_interface& segment);

    // The stored expansion of the key as given, or the empty text (null
    // characters, length 0) when the key is absent.
    velnor::text find_abbreviation(const velnor::text& key) const;
    velnor::text find_acronym(const velnor::text& key) const;

    // The upper case of every code point, allocated in the arena.
    void uppercase(const velnor::text& in, velnor::text& out);

    velnor::suballocator m_arena;
    text_map m_abbreviations;
    text_set m_titles;
    text_map m_acronyms;
    text_set m_skip_words;
    text_set m_ignored_punctuations;
    string_set m_entity_types;
    string_set m_organization_descriptors;
    string_set m_company_descriptors;

private:
    void read_item(const velnor::markup& list, const velnor::markup& item);
    velnor::text copy(const velnor::text& t);
};

#endif

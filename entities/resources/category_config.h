#ifndef ENTITIES_RESOURCES_CATEGORY_CONFIG_H
#define ENTITIES_RESOURCES_CATEGORY_CONFIG_H

// A language's categories, read from language + "-pq.config": the format
// version that selects the analysis pipeline, the remapper switch, the
// categories with their weights and the groupers that mark each category's
// entities.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/rb_tree.h"
#include "kit/intake/segment.h"

namespace velnor {
class platform_interface;
}

struct category_info {
    category_info(const CvPQString& category, int w) : name(category), weight(w) {}
    CvPQString name;
    int weight;
    bool operator<(const category_info& o) const noexcept { return name < o.name; }
};

class grouper_variant;

// Category (or grouper identifier) to grouper variants.
typedef velnor::hash_multimap<CvPQString, grouper_variant, CvPQString_hash> category_map;

// One grouper of a category. Only entries of the grouper index own a
// nested category map: the categories listed inside the item that named
// the grouper.
class grouper_variant {
public:
    grouper_variant(const CvPQCString& id, bool disambiguate) : m_id(id), m_disambiguate(disambiguate), m_nested(nullptr) {}
    // Variants are copied into the maps before anything is nested under
    // them; copying one that owns a nested map is an internal error.
    grouper_variant(const grouper_variant& other);
    ~grouper_variant();

    grouper_variant& operator=(const grouper_variant&) = delete;

    const CvPQCString& id() const noexcept { return m_id; }
    bool disambiguate() const noexcept { return m_disambiguate; }
    const category_map* nested() const noexcept { return m_nested; }
    // The nested map, made on the arena when there is none yet.
    category_map& nested_map(velnor::suballocator& arena);

private:
    CvPQCString m_id;
    bool m_disambiguate;
    category_map* m_nested;
};

class category_config {
public:
    typedef velnor::markup_element_list::const_iterator iterator;
    typedef velnor::set<category_info> category_set;

    // Reads directory + file_name at once.
    category_config(const char* directory, const char* file_name, velnor::platform_interface& platform);
    ~category_config();

    category_config(const category_config&) = delete;
    category_config& operator=(const category_config&) = delete;

    // Whether any list, at any depth, names the category.
    bool is_in_config_file(const CvPQString& category) const;

    bool full_pipeline() const noexcept { return m_full_pipeline; }
    bool use_remapper() const noexcept { return m_use_remapper; }
    const category_set& categories() const noexcept { return m_categories; }
    // Grouper identifier to its variant, each identifier once.
    const category_map& grouper_index() const noexcept { return m_grouper_index; }
    // Category to its groupers, each (category, identifier) once.
    const category_map& categories_to_groupers() const noexcept { return m_category_map; }

private:
    void read_config_file(const velnor::segment_interface& segment);
    void read_format_version(const velnor::markup& m);
    void read_list(const velnor::markup& list, category_map& target);

    velnor::suballocator m_arena;
    bool m_full_pipeline;
    bool m_use_remapper;
    category_set m_categories;
    category_map m_grouper_index;
    category_map m_category_map;
};

#endif

/*
 * Reads a language's category configuration into three structures sharing one arena: the set of
 * categories with weights, the map from each category to its grouper variants, and the index from
 * each grouper identifier to one variant. The constructor reads the file at once; read_config_file
 * dispatches the top-level elements, and read_list walks a list's items, recursing into lists
 * nested in an item, whose categories go into that grouper's nested map. A variant is inserted
 * into its map before its nested map is made, as the copy constructor requires.
 */
#include "entities/resources/category_config.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/foundation/internal_assertion.h"

using engine_config::compare;

grouper_variant::grouper_variant(const grouper_variant& other)
    : m_id(other.m_id), m_disambiguate(other.m_disambiguate), m_nested(nullptr) {
    // A copy starts without a nested map, so each nested map has exactly one owner, the variant
    // that made it.
    VELNOR_CHECK(other.m_nested == nullptr, "grouper-variant");
}

grouper_variant::~grouper_variant() { delete m_nested; }

category_map& grouper_variant::nested_map(velnor::suballocator& arena) {
    // The map object comes from new and is deleted by the destructor; the arena argument is used
    // only on the first call.
    if (m_nested == nullptr)
        m_nested = new category_map(arena);
    return *m_nested;
}

category_config::category_config(const char* directory, const char* file_name,
                                 velnor::platform_interface& platform)
    : m_arena(1024, 2.0f),
      m_full_pipeline(false),
      m_use_remapper(true),
      m_categories(m_arena),
      m_grouper_index(m_arena),
      m_category_map(m_arena) {
    engine_config::read_engine_file(platform, directory, file_name, "cp_1252",
                                    [this](const velnor::segment_interface& s) { read_config_file(s); });
}

// The category map goes before the grouper index, whose variants own the
// nested maps; the arena goes last.
category_config::~category_config() {
    m_category_map.clear();
    m_grouper_index.clear();
    m_categories.clear();
}

bool category_config::is_in_config_file(const CvPQString& category) const {
    // The set orders by name only, so a probe with weight 0 finds the entry whatever its stored
    // weight.
    return m_categories.find(category_info(category, 0)) != m_categories.end();
}

namespace {

// The value of the element's first attribute named `key`, or null.
const velnor::text* key_value(const velnor::markup& m) {
    for (auto a = m.first_attribute(); a != m.end_attribute(); ++a)
        if (compare((*a).attribute(), "key"))
            return &(*a).value();
    return nullptr;
}

}  // namespace

void category_config::read_config_file(const velnor::segment_interface& segment) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const velnor::markup& m = *e;
        // Elements other than these three are ignored; use-remapper turns the remapper off only
        // for the key value no.
        if (compare(m.type_name(), "list")) {
            read_list(m, m_category_map);
        } else if (compare(m.type_name(), "format-version")) {
            read_format_version(m);
        } else if (compare(m.type_name(), "use-remapper")) {
            const velnor::text* value = key_value(m);
            if (value && compare(*value, "no"))
                m_use_remapper = false;
        }
    }
}

// Versions 0.x, 1.x and 2.x, and 3.0 to 3.5, are read; 3.5 selects the
// full pipeline.
void category_config::read_format_version(const velnor::markup& m) {
    const velnor::text* value = key_value(m);
    // A format-version element without a key attribute is accepted without a check.
    if (value == nullptr)
        return;
    const velnor::text& v = *value;
    bool accepted = false;
    // Only the form digit, dot, digit is read: 2.9 is accepted, 3.5 is accepted and selects the
    // full pipeline, while 3.6 and 10.0 raise.
    if (v.length() == 3 && v[1].code() == '.' && v[0].code() >= '0' && v[2].code() >= '0') {
        const std::uint32_t major = v[0].code();
        const std::uint32_t minor = v[2].code();
        accepted = (major >= '0' && major <= '2') || (major == '3' && minor <= '5');
        if (major == '3' && minor == '5')
            m_full_pipeline = true;
    }
    if (!accepted)
        engine_config::raise("Unsupported Format version " + engine_config::utf8(v), PQ_FAILURE_ERROR);
}

void category_config::read_list(const velnor::markup& list, category_map& target) {
    const velnor::text* category = nullptr;
    int weight = 5;
    for (auto a = list.first_attribute(); a != list.end_attribute(); ++a) {
        if (compare((*a).attribute(), "category"))
            category = &(*a).value();
        else if (compare((*a).attribute(), "weight"))
            engine_config::convert_to_int((*a).value(), weight);  // a bad character keeps the digits read
    }
    // A list with no category or an empty one is skipped together with all its items.
    if (category == nullptr || category->length() == 0)
        return;
    const CvPQString name(*category);
    m_categories.insert(category_info(name, weight));

    for (iterator i = list.first_markup(); i != list.end_markup(); ++i) {
        const velnor::markup& item = *i;
        if (!compare(item.type_name(), "item"))
            continue;
        velnor::text id_text;
        bool disambiguate = false;
        for (auto a = item.first_attribute(); a != item.end_attribute(); ++a) {
            if (compare((*a).attribute(), "grouperID"))
                id_text = (*a).value();
            else if (compare((*a).attribute(), "disambiguate") && compare((*a).value(), "yes"))
                disambiguate = true;
        }
        const CvPQCString id(id_text);

        bool listed = false;
        // A (category, identifier) pair already in the target is not added twice; the check scans
        // every variant of the category.
        auto range = target.equal_range(name);
        for (auto v = range.first; v != range.second; ++v)
            if ((*v).second.id() == id)
                listed = true;
        if (!listed)
            target.insert(category_map::value_type(name, grouper_variant(id, disambiguate)));

        const CvPQString id_key(id_text);
        // The first item naming an identifier sets its disambiguate flag in the index; later items
        // reuse that entry, so their nested lists add to the same nested map.
        auto indexed = m_grouper_index.find(id_key);
        if (indexed == m_grouper_index.end())
            indexed = m_grouper_index.insert(category_map::value_type(id_key, grouper_variant(id, disambiguate)));
        grouper_variant& entry = (*indexed).second;

        // Nested lists are read by the same rules, so their categories also enter the category set
        // and the grouper index.
        for (iterator n = item.first_markup(); n != item.end_markup(); ++n)
            if (compare((*n).type_name(), "list"))
                read_list(*n, entry.nested_map(m_arena));
    }
}

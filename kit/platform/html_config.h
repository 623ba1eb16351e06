#ifndef VELNOR_PLATFORM_HTML_CONFIG_H
#define VELNOR_PLATFORM_HTML_CONFIG_H

// The HTML generator's settings, read from the "html-config" file: which
// tags have their content cut out or set aside, which have no end tag, where
// a segment may be cut and with which priority, which start tags end an
// element whose end tag is optional, and three limits. Tag names are kept
// exactly as the file writes them.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/rb_tree.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

#include <functional>

namespace velnor {

// A configuration reads the markup records of the segments that intake's
// strict reader makes of its file (kit/intake/segment.h); its code lives
// in kit/intake beside them, and the platform only caches it.
class markup;
class segment_interface;

class html_config : public cache_element_interface {
public:
    typedef sequence_const_iterator<markup> iterator;  // markup_element_list::const_iterator
    typedef set<text, std::less<text>> tag_set;
    typedef hash_map<text, unsigned long, hash<text>> priority_map;
    // From a start tag to the open element whose end tag it implies.
    typedef hash_multimap<text, text, hash<text>> end_tag_map;

    explicit html_config(const char* identification);
    ~html_config() override;

    html_config(const html_config&) = delete;
    html_config& operator=(const html_config&) = delete;

    // The priority listed under "segment-markup", 0 for an unlisted tag.
    unsigned long segment_markup_priority(const text& tag) const;

    bool favor_cp1252_numeric_references() const { return c_favor_cp1252; }
    unsigned long maximum_segment_size() const { return c_maximum_segment_size; }
    unsigned long maximum_markup_depth() const { return c_maximum_markup_depth; }
    unsigned long segment_boundary_threshold() const { return c_boundary_threshold; }
    const tag_set& embedded_markup() const { return c_embedded; }
    const tag_set& empty_markup() const { return c_empty; }
    const tag_set& multimedia_markup() const { return c_multimedia; }
    const tag_set& remove_markup() const { return c_remove; }
    const tag_set& remove_region() const { return c_remove_region; }
    const priority_map& segment_markup() const { return c_priorities; }
    const end_tag_map& optional_end_tags() const { return c_optional_end_tags; }
    const char* identification() const { return c_identification.ptr(); }

    void read_config_file(const segment_interface& segment);
    void read_items(iterator element);
    void read_optional_end_tag(iterator element);
    void read_char_reference_option(iterator element);
    void read_segment_bound_threshold(iterator element);
    void read_embedded_markup(iterator item);
    void read_empty_markup(iterator item);
    void read_multimedia_markup(iterator item);
    void read_remove_markup(iterator item);
    void read_remove_region_markup(iterator item);
    void read_segment_markup(iterator item);
    void read_segment_size_limit(iterator item);
    void read_markup_depth_limit(iterator item);
    void validate_item(iterator item, bool with_priority);
    // Digits only; false for any other character or a value too large, with
    // the digits read so far in `result`. An empty text gives 0.
    bool convert_to_int(const text& value, unsigned long& result);
    bool is_equal(const text& name, const char* keyword) const;

private:

    [[noreturn]] void refuse(const char* message_text) const;
    // Refuses T when one of the named lists holds it already.
    void check_segment(const text& tag) const;
    void check_remove(const text& tag) const;
    void check_remove_region(const text& tag) const;
    void check_embedded(const text& tag) const;
    void check_empty(const text& tag) const;
    void add(tag_set& set, const text& tag);
    static const text& key_value(iterator item);

    suballocator c_sub;
    bool c_favor_cp1252;
    unsigned long c_maximum_segment_size;
    unsigned long c_maximum_markup_depth;
    unsigned long c_boundary_threshold;
    tag_set c_embedded;
    tag_set c_empty;
    tag_set c_multimedia;
    tag_set c_remove;
    tag_set c_remove_region;
    priority_map c_priorities;
    end_tag_map c_optional_end_tags;
    char_ptr c_identification;
};

}  // namespace velnor

#endif

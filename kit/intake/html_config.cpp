// Declared with the platform, which caches it (kit/platform/html_config.h); the code
// is here, beside the markup records that the strict reader makes of the file.

#include "kit/platform/html_config.h"

#include "kit/foundation/failure.h"
#include "kit/intake/segment.h"
#include "kit/platform/analysis_config.h"

#include <limits>

namespace velnor {

namespace {

// Prefix for every refusal raised inside an optional-end-tag element, so that those messages name
// the element they came from.
const char* const optional_end_tag_context = "Reading HTML configuration file, in < optional-end-tag> list: \n";

}  // namespace

// These defaults hold until the file overrides them: segments of at most 131072 characters, markup
// nested at most 200 deep, a boundary threshold of 1024, and cp1252 favored for numeric
// references. Every set and map draws on c_sub, so the texts they keep are copies owned by this
// configuration.
html_config::html_config(const char* identification)
    : c_sub(1024, 2.0f), c_favor_cp1252(true), c_maximum_segment_size(131072),
      c_maximum_markup_depth(200), c_boundary_threshold(1024), c_embedded(c_sub), c_empty(c_sub),
      c_multimedia(c_sub), c_remove(c_sub), c_remove_region(c_sub), c_priorities(c_sub),
      c_optional_end_tags(c_sub), c_identification(identification ? identification : "") {}

// The body empties every set and map before any member is destroyed, c_sub included, since c_sub's
// memory holds the texts they keep.
html_config::~html_config() {
    c_optional_end_tags.clear();
    c_priorities.clear();
    c_embedded.clear();
    c_empty.clear();
    c_multimedia.clear();
    c_remove.clear();
    c_remove_region.clear();
}

// Names are matched through config_reading, so this reader compares keywords the same way the
// other configuration readers do.
bool html_config::is_equal(const text& name, const char* keyword) const {
    return config_reading::is_keyword(name, keyword);
}

// Every refusal carries the identification given at construction; a null identification was stored
// as an empty string.
void html_config::refuse(const char* message_text) const {
    config_reading::refuse(message_text, c_identification.ptr());
}

// A result of 0 means "not segment markup". read_segment_markup refuses a zero priority, so no
// stored tag has it, and html_config_rules relies on that.
unsigned long html_config::segment_markup_priority(const text& tag) const {
    priority_map::const_iterator i = c_priorities.find(tag);
    return i == c_priorities.end() ? 0 : (*i).second;
}

// Only decimal digits are accepted, and a value that would pass the range of unsigned long fails.
// Example: "042" gives 42, and "4x" gives false. An empty value gives true with result 0, and
// callers that need a positive number refuse it themselves.
bool html_config::convert_to_int(const text& value, unsigned long& result) {
    result = 0;
    for (unsigned long i = 0; i < value.length(); ++i) {
        const std::uint32_t c = value[i].code();
        if (c < '0' || c > '9')
            return false;
        const unsigned long digit = c - '0';
        // A value past the range is no more valid than a stray character.
        if (result > (std::numeric_limits<unsigned long>::max() - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    return true;
}

// Three single-valued elements are read from their own key attribute. The names in item_lists are
// item lists. Comments and the XML declaration are passed over, and any other top-level element
// refuses the whole file.
void html_config::read_config_file(const segment_interface& segment) {
    static const char* const item_lists[] = {
        "embedded-markup", "empty-markup", "multimedia-markup", "remove-markup",
        "remove-region", "segment-markup", "maximum-segment-size", "maximum-markup-depth",
    };
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (is_equal(name, "optional-end-tag")) {
            read_optional_end_tag(e);
            continue;
        }
        if (is_equal(name, "favor-cp1252-numeric-references")) {
            read_char_reference_option(e);
            continue;
        }
        if (is_equal(name, "segment-boundary-threshold")) {
            read_segment_bound_threshold(e);
            continue;
        }
        bool listed = false;
        // This tests membership against every list name, so the order of the names does not
        // matter.
        for (const char* list : item_lists)
            listed = listed || is_equal(name, list);
        if (listed) {
            read_items(e);
            continue;
        }
        if (is_equal(name, "!") || is_equal(name, "?xml"))
            continue;
        message m(4096);
        m << "Reading HTML configuration file, unexpected list: " << name;
        refuse(m);
    }
}

// The enclosing list decides which handler reads each item. Comments inside a list are skipped,
// and any other non-item element is refused. Only segment-markup items must carry a second,
// priority attribute.
void html_config::read_items(iterator element) {
    const text& list = (*element).type_name();
    const bool with_priority = is_equal(list, "segment-markup");
    for (iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (is_equal(name, "!"))
            continue;
        if (!is_equal(name, "item")) {
            message m(4096);
            m << "Reading HTML configuration file, in " << list << " list: tag name \"" << name
              << "unrecognized.";
            refuse(m);
        }
        // This check must come first: the handlers read key_value, which takes the first attribute
        // without checking that it exists.
        validate_item(e, with_priority);
        if (is_equal(list, "embedded-markup")) {
            read_embedded_markup(e);
        } else if (is_equal(list, "empty-markup")) {
            read_empty_markup(e);
        } else if (is_equal(list, "multimedia-markup")) {
            read_multimedia_markup(e);
        } else if (is_equal(list, "remove-markup")) {
            read_remove_markup(e);
        } else if (is_equal(list, "remove-region")) {
            read_remove_region_markup(e);
        } else if (with_priority) {
            read_segment_markup(e);
        } else if (is_equal(list, "maximum-segment-size")) {
            read_segment_size_limit(e);
            // The two limits take only the first item of their list; the items after it are
            // neither validated nor read.
            return;  // one item only
        } else if (is_equal(list, "maximum-markup-depth")) {
            read_markup_depth_limit(e);
            return;
        }
    }
}

// Checks the shape the handlers rely on. The element must be an item, and its first attribute must
// be named key; for segment markup, its second must be named priority. Attribute values are not
// examined here.
void html_config::validate_item(iterator item, bool with_priority) {
    const markup& m = *item;
    if (!is_equal(m.type_name(), "item")) {
        message text_(4096);
        text_ << "Expected <item> instead of <" << m.type_name() << ">";
        refuse(text_);
    }
    markup::attribute_list::const_iterator a = m.first_attribute();
    if (a == m.end_attribute())
        refuse("Expecting a \"key\" attribute in each item");
    if (!is_equal((*a).attribute(), "key")) {
        message text_(4096);
        text_ << "Expecting a \"key\" attribute instead of \"" << (*a).attribute() << "\"";
        refuse(text_);
    }
    if (with_priority) {
        ++a;
        if (a == m.end_attribute())
            refuse("Expecting attributes: \"key\" and \"priority\" in each item");
        if (!is_equal((*a).attribute(), "priority")) {
            message text_(4096);
            text_ << "Expecting \"priority\" instead of \"" << (*a).attribute() << "\"";
            refuse(text_);
        }
    }
}

// Precondition: validate_item has accepted the item, which guarantees that a first attribute named
// key exists.
const text& html_config::key_value(iterator item) { return (*(*item).first_attribute()).value(); }

namespace {

// Builds the conflict message shared by the check_ methods, e.g. "\"p\" also appears in
// segment-markup list", and raises it with the configuration's identification.
[[noreturn]] void refuse_conflict(const text& tag, const char* list, const char* identification) {
    message m(4096);
    m << "\"" << tag << "\" also appears in " << list << " list";
    config_reading::refuse(m, identification);
}

}  // namespace

// Each check_ method refuses a tag that an earlier list already holds. Only tags read so far are
// seen, so a conflicting pair is caught by whichever of the two lists comes later in the file.
void html_config::check_segment(const text& tag) const {
    if (c_priorities.find(tag) != c_priorities.end())
        refuse_conflict(tag, "segment-markup", c_identification.ptr());
}
void html_config::check_remove(const text& tag) const {
    if (c_remove.find(tag) != c_remove.end())
        refuse_conflict(tag, "remove-markup", c_identification.ptr());
}
void html_config::check_remove_region(const text& tag) const {
    if (c_remove_region.find(tag) != c_remove_region.end())
        refuse_conflict(tag, "remove-region", c_identification.ptr());
}
void html_config::check_embedded(const text& tag) const {
    if (c_embedded.find(tag) != c_embedded.end())
        refuse_conflict(tag, "embedded-markup", c_identification.ptr());
}
void html_config::check_empty(const text& tag) const {
    if (c_empty.find(tag) != c_empty.end())
        refuse_conflict(tag, "empty-markup", c_identification.ptr());
}

// A tag already present is left alone, so a duplicate item makes no second copy. New tags are
// stored as copies made in c_sub.
void html_config::add(tag_set& set, const text& tag) {
    if (set.find(tag) == set.end())
        set.insert(text_suballocation(c_sub, tag).get_text());
}

// Embedded markup may not also be segment, remove or remove-region markup.
void html_config::read_embedded_markup(iterator item) {
    const text& tag = key_value(item);
    check_segment(tag);
    check_remove(tag);
    check_remove_region(tag);
    add(c_embedded, tag);
}

// Empty markup is checked against no other list.
void html_config::read_empty_markup(iterator item) { add(c_empty, key_value(item)); }

// Multimedia markup may not also be embedded or empty markup.
void html_config::read_multimedia_markup(iterator item) {
    const text& tag = key_value(item);
    check_embedded(tag);
    check_empty(tag);
    add(c_multimedia, tag);
}

// Remove markup may not also be segment, remove-region or embedded markup.
void html_config::read_remove_markup(iterator item) {
    const text& tag = key_value(item);
    check_segment(tag);
    check_remove_region(tag);
    check_embedded(tag);
    add(c_remove, tag);
}

// Remove-region markup may not also be segment, remove or embedded markup.
void html_config::read_remove_region_markup(iterator item) {
    const text& tag = key_value(item);
    check_segment(tag);
    check_remove(tag);
    check_embedded(tag);
    add(c_remove_region, tag);
}

// The priority is the second attribute, which validate_item guaranteed for this list. A tag listed
// twice keeps the priority of its last item.
void html_config::read_segment_markup(iterator item) {
    const text& tag = key_value(item);
    check_remove(tag);
    check_remove_region(tag);
    check_embedded(tag);
    markup::attribute_list::const_iterator a = (*item).first_attribute();
    // The tag keeps its first attribute; the priority is the next one.
    ++a;
    unsigned long priority = 0;
    if (!convert_to_int((*a).value(), priority)) {
        message m(4096);
        m << "The priority value for \"" << tag << "\" is not a valid decimal value";
        refuse(m);
    }
    if (priority == 0) {
        message m(4096);
        m << "The priority value of \"" << tag << "\" must be > 0.";
        refuse(m);
    }
    priority_map::iterator i = c_priorities.find(tag);
    if (i != c_priorities.end())
        (*i).second = priority;
    else
        c_priorities.insert(priority_map::value_type(text_suballocation(c_sub, tag).get_text(), priority));
}

// The value must be a positive decimal. Example: "0" and "" both reach the "> 0" refusal, while
// "12k" fails the conversion.
void html_config::read_segment_size_limit(iterator item) {
    const text& value = key_value(item);
    unsigned long size = 0;
    if (!convert_to_int(value, size)) {
        message m(4096);
        m << "The max segment size '" << value << "' is not a non-negative decimal value";
        refuse(m);
    }
    if (size == 0)
        refuse("The max segment size must be > 0");
    c_maximum_segment_size = size;
}

// The same rule as the segment size: an empty value or "0" is refused as not positive.
void html_config::read_markup_depth_limit(iterator item) {
    unsigned long depth = 0;
    if (!convert_to_int(key_value(item), depth))
        refuse("The maximum markup depth must be a non-negative decimal value");
    if (depth == 0)
        refuse("The maximum markup depth must be > 0");
    c_maximum_markup_depth = depth;
}

namespace {

// The element's own first attribute, which must be named "key".
const text& own_key(const markup& m, const char* identification) {
    // These elements carry their setting in their own key attribute rather than in nested items.
    markup::attribute_list::const_iterator a = m.first_attribute();
    if (a == m.end_attribute())
        config_reading::refuse("Expecting a \"key\" attribute", identification);
    if (!config_reading::is_keyword((*a).attribute(), "key")) {
        message text_(4096);
        text_ << "Expecting a \"key\" attribute instead of \"" << (*a).attribute() << "\"";
        config_reading::refuse(text_, identification);
    }
    return (*a).value();
}

}  // namespace

// Only the keyword "false" turns the option off; any other value leaves the default of true.
void html_config::read_char_reference_option(iterator element) {
    if (is_equal(own_key(*element, c_identification.ptr()), "false"))
        c_favor_cp1252 = false;
}

// Unlike the size and depth limits, a threshold of 0 is accepted here.
void html_config::read_segment_bound_threshold(iterator element) {
    const text& value = own_key(*element, c_identification.ptr());
    unsigned long threshold = 0;
    if (!convert_to_int(value, threshold)) {
        message m(4096);
        m << "The segment bound threshold window size '" << value
          << "' is not a non-negative decimal value";
        refuse(m);
    }
    c_boundary_threshold = threshold;
}

// Each list names an element in its first attribute, and each item inside it names a tag. Every
// item adds an entry from its key to the list's element, which html_config_rules::optionally_ends
// later finds by the item's tag. Comments are skipped at both levels.
void html_config::read_optional_end_tag(iterator element) {
    for (iterator l = (*element).first_markup(); l != (*element).end_markup(); ++l) {
        const text& name = (*l).type_name();
        if (is_equal(name, "!"))
            continue;
        if (!is_equal(name, "list")) {
            message m(4096);
            m << optional_end_tag_context << "Expecting <list> instead of <" << name << ">";
            refuse(m);
        }
        if ((*l).first_attribute() == (*l).end_attribute()) {
            message m(4096);
            m << optional_end_tag_context << "Expected a \"key\" attribute in the <list>";
            refuse(m);
        }
        // The element whose end tag may be left out; the attribute's name is
        // not looked at.
        const text& ended = (*(*l).first_attribute()).value();
        // The element's name is copied into c_sub once, at the list's first item, so every entry
        // of one list shares that copy and an empty list copies nothing.
        text ended_copy;
        bool copied = false;
        for (iterator i = (*l).first_markup(); i != (*l).end_markup(); ++i) {
            const text& inner = (*i).type_name();
            if (is_equal(inner, "!"))
                continue;
            if (!is_equal(inner, "item")) {
                message m(4096);
                m << optional_end_tag_context << "Expected \"item\" or comments, not " << inner;
                refuse(m);
            }
            validate_item(i, false);
            if (!copied) {
                ended_copy = text_suballocation(c_sub, ended).get_text();
                copied = true;
            }
            c_optional_end_tags.insert(end_tag_map::value_type(
                text_suballocation(c_sub, key_value(i)).get_text(), ended_copy));
        }
    }
}

}  // namespace velnor

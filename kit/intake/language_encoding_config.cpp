// Declared with the platform, which caches it (kit/platform/language_encoding_config.h); the code
// is here, beside the markup records that the strict reader makes of the file.

#include "kit/platform/language_encoding_config.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/intake/segment.h"
#include "kit/platform/analysis_config.h"

namespace velnor {

// The internal encoding names fill the default set; the check fails if a name repeats, since the
// set then holds fewer names than number_internal_encodings.
language_encoding_config::language_encoding_config(const char* identification)
    : c_default_encodings(c_sub), c_identification(identification ? identification : "") {
    for (unsigned long k = 0; k < number_internal_encodings; ++k)
        c_default_encodings.insert(internal_encoding_name_array[k]);
    VELNOR_CHECK(c_default_encodings.size() == number_internal_encodings, "language-encoding-map");
}

language_encoding_config::~language_encoding_config() { c_default_encodings.clear(); }

// Looks in the file's encoding table first (list keys and their items), then among the internal
// names, which map to themselves, then at the standard label; an unknown name is refused.
const char* language_encoding_config::map_encoding(const char* name) const {
    if (name == nullptr)
        refuse_encoding(name);
    name_table::const_iterator i = c_encoding_map.find(name);
    if (i != c_encoding_map.end())
        return (*i).second;
    name_set::const_iterator d = c_default_encodings.find(name);
    if (d != c_default_encodings.end())
        return *d;
    const char* standard = standard_encoding_label(name);
    if (!standard)
        refuse_encoding(name);
    return standard;
}

bool language_encoding_config::is_equal(const text& name, const char* keyword) const {
    return config_reading::is_keyword(name, keyword);
}

void language_encoding_config::refuse(const char* message_text) const {
    config_reading::refuse(message_text, c_identification.ptr());
}

const char* language_encoding_config::allocate_char_string(const text& name) {
    return language_encoding_map::allocate_char_string(name, c_identification.ptr());
}

void language_encoding_config::read_config_file(const segment_interface& segment) {
    // At the top level only the two list kinds are read; comments ("!") and the XML declaration
    // are skipped, and any other element refuses the whole file.
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (is_equal(name, "language-list")) {
            read_list(e, c_language_map);
        } else if (is_equal(name, "encoding-list")) {
            read_list(e, c_encoding_map);
        } else if (!is_equal(name, "!") && !is_equal(name, "?xml")) {
            message m(4096);
            m << "Reading language-encoding-config file, unexpected list: " << name;
            refuse(m);
        }
    }
}

void language_encoding_config::read_list(iterator element, name_table& table) {
    const text& top = (*element).type_name();
    for (iterator l = (*element).first_markup(); l != (*element).end_markup(); ++l) {
        if (is_equal((*l).type_name(), "!"))
            continue;
        validate_item(l, "list");
        // validate_item has checked that the first attribute is "key"; its value is the list's
        // canonical name, and any later attributes are not read.
        const char* canonical = allocate_char_string((*(*l).first_attribute()).value());
        name_table::iterator known = table.find(canonical);
        // A key that maps to itself is already a list key; a key that maps elsewhere is already an
        // item of another list. Example: after list "utf-8" with item "utf8", a list keyed "utf8"
        // gets the second message.
        if (known != table.end()) {
            message m(4096);
            if (char_string_equal()((*known).second, canonical))
                m << "Reading language-encoding-config, in <" << top << ">: "
                  << " see two lists for \"" << canonical << "\"";
            else
                m << "Reading language-encoding-config, in <" << top << ">: \"" << canonical
                  << "\" is a list key, cannot map it to another list key \"" << (*known).second
                  << "\"";
            refuse(m);
        }
        // Each list key maps to itself, which lets map_encoding accept canonical names as given.
        table.insert(name_table::value_type(canonical, canonical));
        for (iterator i = (*l).first_markup(); i != (*l).end_markup(); ++i) {
            if (is_equal((*i).type_name(), "!"))
                continue;
            validate_item(i, "item");
            const char* alias = allocate_char_string((*(*i).first_attribute()).value());
            name_table::iterator mapped = table.find(alias);
            // An item already mapped to this same list key, including the key itself, is accepted;
            // one mapped to another list key is refused.
            if (mapped == table.end()) {
                table.insert(name_table::value_type(alias, canonical));
            } else if (!char_string_equal()((*mapped).second, canonical)) {
                message m(4096);
                m << "Reading language-encoding-config, in <" << top << ">::<list key = \""
                  << canonical << "\">: \"" << alias << "\" is already mapped to \""
                  << (*mapped).second << "\"";
                refuse(m);
            }
        }
    }
}

// Checks the element name, that it has at least one attribute, and that the first one is named
// "key"; a failure on any check refuses the file.
void language_encoding_config::validate_item(iterator element, const char* expected_name) {
    const markup& m = *element;
    if (!is_equal(m.type_name(), expected_name)) {
        message text_(4096);
        text_ << "expected <" << expected_name << "> instead of <" << m.type_name() << ">";
        refuse(text_);
    }
    if (m.first_attribute() == m.end_attribute()) {
        message text_(4096);
        text_ << "expecting a \"key\" attribute in each " << expected_name;
        refuse(text_);
    }
    const text& attribute = (*m.first_attribute()).attribute();
    if (!is_equal(attribute, "key")) {
        message text_(4096);
        text_ << "expecting a \"key\" attribute instead of \"" << attribute << "\" in "
              << expected_name;
        refuse(text_);
    }
}

}  // namespace velnor

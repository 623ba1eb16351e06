/*
 * Builds the engine's table of language and encoding names. The constructor fills two sets with
 * the built-in canonical names, then reads the configuration file, whose language-list and
 * encoding-list elements fill two alias maps that lead from each alias to its list key.
 * map_language and map_encoding look a name up in the alias map first and in the canonical set
 * second, and raise for anything else. Every name string taken from the file is copied into the
 * object's arena, so the pointers the maps hold live as long as the arena.
 */
#include "entities/resources/language_encoding_config.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/foundation/failure.h"

#include <string>

using engine_config::compare;
using engine_config::is_comment;
using engine_config::utf8;

// The built-in canonical language names; internal_language_count is derived from the array's
// length, so a name added here changes the count with it.
const char* const language_encoding_config::internal_language_name_array[] = {
    "english", "english-mtf", "french", "german", "dutch", "italian", "portuguese", "spanish", "finnish",
    "bokmal", "nynorsk", "swedish", "danish", "japanese", "simplified-chinese", "traditional-chinese",
    "korean", "arabic"};
const unsigned long language_encoding_config::internal_language_count =
    sizeof internal_language_name_array / sizeof internal_language_name_array[0];

// The built-in canonical encoding names, counted the same way as the languages.
const char* const language_encoding_config::internal_encoding_name_array[] = {
    "cp_1252", "shift_jis", "euc_jp", "big5", "euc_cn", "euc_kr", "utf_8", "utf_16", "ucs_2", "ucs_4",
    "iso_8859_2", "iso_8859_5", "iso_8859_6", "iso_8859_7", "iso_8859_9", "cp_1250", "cp_1251",
    "cp_1253", "cp_1256", "koi8_r", "gb_18030"};
const unsigned long language_encoding_config::internal_encoding_count =
    sizeof internal_encoding_name_array / sizeof internal_encoding_name_array[0];

namespace {

// The resource name that every syntax error of this reader carries.
const char* const resource_name = "pq.language-encoding-config";

// Every refusal of the file's content leaves as velnor::resource_wrong_syntax, not as PQ_Error;
// only map_name raises PQ_Error.
[[noreturn]] void refuse(const std::string& message) {
    throw velnor::resource_wrong_syntax(message.c_str(), resource_name);
}

}  // namespace

// The arena is declared before the maps and sets, so it is built first and already exists when
// each container is constructed with it.
language_encoding_config::language_encoding_config(const char* directory, const char* file_name,
                                                   velnor::platform_interface& platform)
    : m_arena(1024, 2.0f),
      m_language_map(m_arena),
      m_encoding_map(m_arena),
      m_languages(m_arena),
      m_encodings(m_arena) {
    // map_name also searches these sets, so a built-in name maps to itself even when no list in
    // the file names it.
    for (unsigned long k = 0; k < internal_language_count; ++k)
        m_languages.insert(internal_language_name_array[k]);
    for (unsigned long k = 0; k < internal_encoding_count; ++k)
        m_encodings.insert(internal_encoding_name_array[k]);
    // The file is read as UTF-8 and each segment goes to read_config_file; any refusal there
    // leaves the constructor by exception.
    engine_config::read_engine_file(platform, directory, file_name, "utf_8",
                                    [this](const velnor::segment_interface& s) { read_config_file(s); });
}

language_encoding_config::~language_encoding_config() {}

// The alias map is tried first, then the canonical set, and the stored pointer is returned rather
// than name. Example: with a list key "german" holding the item "de", "de" gives the map's
// "german"; an unknown "xx" raises the text Language "xx" is not supported. A null name skips both
// lookups and is reported as "NULL".
const char* language_encoding_config::map_name(const alias_map& aliases, const name_set& canonical,
                                               const char* name, const char* kind) {
    if (name != nullptr) {
        alias_map::const_iterator alias = aliases.find(name);
        if (alias != aliases.end())
            return (*alias).second;
        name_set::const_iterator known = canonical.find(name);
        if (known != canonical.end())
            return *known;
    }
    engine_config::raise(std::string(kind) + " \"" + (name ? name : "NULL") + "\" is not supported.",
                         PQ_INVALID_ARGUMENT_ERROR);
}

const char* language_encoding_config::map_language(const char* name) const {
    return map_name(m_language_map, m_languages, name, "Language");
}

const char* language_encoding_config::map_encoding(const char* name) const {
    return map_name(m_encoding_map, m_encodings, name, "Character encoding");
}

// Keeps only the low eight bits of each character, so U+00E9 becomes the byte 0xE9 and U+0141
// becomes 0x41; the string lives as long as the arena.
const char* language_encoding_config::allocate_char_string(const velnor::text& name) {
    char* bytes = static_cast<char*>(m_arena.allocate(name.length() + 1));
    for (unsigned long i = 0; i < name.length(); ++i)
        bytes[i] = static_cast<char>(name.characters()[i].code() & 0xFF);
    bytes[name.length()] = '\0';
    return bytes;
}

// Top-level elements: the two list kinds feed their own maps, comments and the ?xml declaration
// are skipped, and any other element name refuses the whole file.
void language_encoding_config::read_config_file(const velnor::segment_interface& segment) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const velnor::text& name = (*e).type_name();
        if (compare(name, "language-list"))
            read_list(e, m_language_map);
        else if (compare(name, "encoding-list"))
            read_list(e, m_encoding_map);
        else if (!is_comment(*e) && !compare(name, "?xml"))
            refuse("unexpected list: " + utf8(name));
    }
}

// Only the element's name and its first attribute are checked; later attributes are ignored, and
// read_list takes the key's value from that first attribute.
void language_encoding_config::validate_item(iterator element, const char* expected_name) const {
    const velnor::markup& m = *element;
    if (!compare(m.type_name(), expected_name))
        refuse(std::string("Expected <") + expected_name + "> instead of <" + utf8(m.type_name()) + ">");
    if (m.first_attribute() == m.end_attribute())
        refuse(std::string("Expecting a \"key\" attribute in each ") + expected_name);
    const velnor::text& attribute = (*m.first_attribute()).attribute();
    if (!compare(attribute, "key"))
        refuse("Expecting a \"key\" attribute instead of \"" + utf8(attribute) + "\" in " + expected_name);
}

// Each list key maps to itself and each item maps to its list key. Several language-list elements
// share one map, so a key repeated across them is refused the same way as one repeated within a
// single element.
void language_encoding_config::read_list(iterator element, alias_map& map) {
    const std::string top = utf8((*element).type_name());
    for (iterator l = (*element).first_markup(); l != (*element).end_markup(); ++l) {
        if (is_comment(*l))
            continue;
        validate_item(l, "list");
        const char* key = allocate_char_string((*(*l).first_attribute()).value());
        // A list key already present is refused either way: mapped to itself it means a second
        // list with the same key, mapped elsewhere it was already an item of another list.
        alias_map::iterator known = map.find(key);
        if (known != map.end()) {
            if (velnor::char_string_equal()((*known).second, key))
                refuse("in <" + top + ">:  see two lists for \"" + key + "\"");
            refuse("in <" + top + ">: \"" + key + "\" is a list key, cannot map it to another list key \"" +
                   (*known).second + "\"");
        }
        map.insert(alias_map::value_type(key, key));
        for (iterator i = (*l).first_markup(); i != (*l).end_markup(); ++i) {
            if (is_comment(*i))
                continue;
            validate_item(i, "item");
            const char* alias = allocate_char_string((*(*i).first_attribute()).value());
            // An alias repeated under the same key is accepted silently, while one already mapped
            // to another key is refused. An item equal to its own list key finds that key mapped
            // to itself and passes.
            alias_map::iterator mapped = map.find(alias);
            if (mapped == map.end())
                map.insert(alias_map::value_type(alias, key));
            else if (!velnor::char_string_equal()((*mapped).second, key))
                refuse(std::string("in <list key = \"") + key + "\">: \"" + alias + "\" is already mapped to \"" +
                       (*mapped).second + "\"");
        }
    }
}

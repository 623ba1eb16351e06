/*
 * Fills the aliasing word lists and maps from parsed markup and answers lookups in the two maps.
 * read_config_file walks each list element and hands its items to read_item, which upper-cases the
 * key, picks the container by the list's name and, for abbreviations and acronyms, reads the value
 * from the next attribute. All containers and every stored text share m_arena, so stored texts
 * last as long as the object.
 */
#include "entities/resources/aliasing_config.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/foundation/unicode_utilities.h"

using engine_config::compare;
using engine_config::is_comment;

namespace {

// Looks the key up exactly as given, so a caller must upper-case it to match the stored keys; an
// absent key gives a default text.
velnor::text find_in(const aliasing_config::text_map& map, const velnor::text& key) {
    aliasing_config::text_map::const_iterator found = map.find(key);
    return found == map.end() ? velnor::text() : (*found).second;
}

}  // namespace

// The arena is the first member, so it is built before the containers that use it and destroyed
// after them.
aliasing_config::aliasing_config()
    : m_arena(1024, 2.0f),
      m_abbreviations(m_arena),
      m_titles(m_arena),
      m_acronyms(m_arena),
      m_skip_words(m_arena),
      m_ignored_punctuations(m_arena),
      m_entity_types(m_arena),
      m_organization_descriptors(m_arena),
      m_company_descriptors(m_arena) {}

aliasing_config::~aliasing_config() {}

velnor::text aliasing_config::find_abbreviation(const velnor::text& key) const {
    return find_in(m_abbreviations, key);
}

velnor::text aliasing_config::find_acronym(const velnor::text& key) const { return find_in(m_acronyms, key); }

void aliasing_config::uppercase(const velnor::text& in, velnor::text& out) {
    // At least one character is requested so an empty input still gets an allocation; each code
    // point maps to one upper-case code point, so the length is kept.
    velnor::character* chars =
        static_cast<velnor::character*>(m_arena.allocate((in.length() > 0 ? in.length() : 1) * sizeof(velnor::character)));
    for (unsigned long i = 0; i < in.length(); ++i)
        chars[i] = velnor::character(velnor::unicode_utilities::to_upper_case(in.characters()[i].code()));
    out = velnor::text(chars, in.length());
}

velnor::text aliasing_config::copy(const velnor::text& t) {
    return velnor::text_suballocation(m_arena, t).get_text();
}

void aliasing_config::read_config_file(const velnor::segment_interface& segment) {
    for (auto list = segment.first_markup(); list != segment.end_markup(); ++list)
        for (auto item = (*list).first_markup(); item != (*list).end_markup(); ++item)
            if (!is_comment(*item))
                read_item(*list, *item);
}

void aliasing_config::read_item(const velnor::markup& list, const velnor::markup& item) {
    // Every child of a list must be an item; any other element fails the whole read with the
    // list's name in the message.
    if (!compare(item.type_name(), "item"))
        engine_config::raise("expected only \"item\" markup in \"" + engine_config::utf8(list.type_name()) +
                                 "\" in \"pq.aliasing-config\" file",
                             PQ_INVALID_ARGUMENT_ERROR);
    auto attribute = item.first_attribute();
    if (attribute == item.end_attribute())
        engine_config::raise("No first attribute found within the \"item\" markup in \"pq.aliasing-config\"",
                             PQ_INVALID_ARGUMENT_ERROR);
    if (!compare((*attribute).attribute(), "key"))
        engine_config::raise(" The first attribute in the \"item\" markup must be \"key\" in \"pq.aliasing-config\"",
                             PQ_INVALID_ARGUMENT_ERROR);
    velnor::text key;
    uppercase((*attribute).value(), key);

    const velnor::text& name = list.type_name();
    text_set* texts = engine_config::by_name<text_set>(
        name, {{"titles", &m_titles}, {"skip-words", &m_skip_words}, {"ignored-punctuations", &m_ignored_punctuations}});
    string_set* strings = engine_config::by_name<string_set>(name, {{"entity-types", &m_entity_types},
                                                                    {"organization-descriptors", &m_organization_descriptors},
                                                                    {"company-descriptors", &m_company_descriptors}});
    // A list name outside the three text sets, the three string sets and the two maps selects no
    // target, and its items are dropped without error.
    const bool abbreviation = compare(name, "abbreviations");
    if (texts) {
        texts->insert(key);
    } else if (strings) {
        strings->insert(CvPQString(key));
    } else if (abbreviation || compare(name, "acronyms")) {
        // The value is the attribute after key, whatever its name; an item with only a key adds
        // nothing to either map.
        ++attribute;
        if (attribute == item.end_attribute())
            return;
        const velnor::text& written = (*attribute).value();
        velnor::text value;
        // A value of one space stands for an empty expansion; abbreviation values keep their case
        // and acronym values are upper-cased, so key dr with value Doctor is stored as DR to
        // Doctor in abbreviations but DR to DOCTOR in acronyms.
        if (written.length() == 1 && written[0].code() == ' ')
            value = velnor::text();
        else if (abbreviation)
            value = copy(written);
        else
            uppercase(written, value);
        (abbreviation ? m_abbreviations : m_acronyms).insert(text_map::value_type(key, value));
    }
}

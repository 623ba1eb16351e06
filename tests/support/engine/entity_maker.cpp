/*
 * Builds engine entities for tests over the maker's own doc_meta_data record. UTF-8 text becomes
 * code points through code_points and is copied into characters held by the record's arena.
 * make_group splits text on spaces, adds each word to record.tokens, and places a pq_group in the
 * arena. group_entity and catalog_entity allocate CVPQ_Entity objects on the heap and keep them in
 * s_entities, which the destructor deletes. give removes one entity from that list, and
 * add_alternative hangs a copy under an entity.
 */
#include "tests/support/engine/entity_maker.h"

#include "tests/support/engine/group_builder.h"

#include <algorithm>

namespace velnor_test {

// Each code point is widened into an unsigned int buffer, and the engine string is built from that
// buffer's pointer and length.
CvPQString engine_string(const std::string& utf8) {
    const std::u32string c = code_points(utf8);
    std::vector<unsigned int> v(c.begin(), c.end());
    return CvPQString(v.data(), v.size());
}

std::string utf8(const CvPQString& s) {
    std::string out;
    // Four bytes is the longest UTF-8 form of one code point; the byte count written comes from
    // utf8_encode's return.
    char buffer[4];
    for (unsigned long i = 0; i < s.length(); ++i)
        out.append(buffer, static_cast<std::size_t>(CvPQString::utf8_encode(s.codePoints()[i], buffer)));
    return out;
}

entity_maker::entity_maker() {}

entity_maker::~entity_maker() {
    // Only entities still in the list are deleted, so those handed out by give() are left to the
    // caller.
    for (CVPQ_Entity* e : s_entities)
        delete e;
}

velnor::text entity_maker::arena_text(const std::string& utf8_text) {
    const std::u32string c = code_points(utf8_text);
    velnor::character* characters = static_cast<velnor::character*>(
        record.arena().allocate(sizeof(velnor::character) * (c.size() + 1)));
    for (std::size_t i = 0; i < c.size(); ++i)
        characters[i] = velnor::character(static_cast<std::uint32_t>(c[i]));
    return velnor::text(characters, c.size());
}

pq_group* entity_maker::make_group(const std::string& text, const std::string& category, unsigned long start,
                                   unsigned long sentence) {
    const velnor::text t = arena_text(text);
    // The first token's index is taken before any token is added, so the group covers tokens
    // [first, size).
    const unsigned long first = record.tokens.size();
    for (unsigned long i = 0; i < t.length();) {
        // Runs of spaces are skipped. "John Smith" at start 0 gives tokens "John" at 0–4 and
        // "Smith" at 5–10.
        if (t[i].code() == ' ') {
            ++i;
            continue;
        }
        unsigned long end = i;
        while (end < t.length() && t[end].code() != ' ')
            ++end;
        const velnor::text word(t.characters() + i, end - i);
        velnor::term::attribute_type attribute = velnor::term::alphabetic;
        // A word is never empty here, so reading its last character is valid; "Mr." becomes an
        // abbreviation, and "." alone is punctuation.
        if (word.length() == 1 && word[0].code() == '.')
            attribute = velnor::term::punctuation;
        else if (word[word.length() - 1].code() == '.')
            attribute = velnor::term::abbreviation;
        record.add_token(word, start + i, start + end, attribute, nullptr, record.tokens);
        i = end;
    }
    pq_group* g = static_cast<pq_group*>(record.arena().allocate(sizeof(pq_group)));
    // The group lives in the record's arena and is not deleted by the maker. It ends at start plus
    // the text's length, spaces included.
    return new (g) pq_group(arena_text(category), sentence, start, start + t.length(), first,
                            record.tokens.size() - first);
}

CVPQ_Entity* entity_maker::group_entity(const std::string& text, const std::string& category, unsigned long start,
                                        unsigned long sentence) {
    pq_group* g = make_group(text, category, start, sentence);
    // Unlike make_group, this records the group in record.groups.
    record.groups.push_back(g);
    CVPQ_Entity* e = new CVPQ_Entity;
    s_entities.push_back(e);
    e->m_text = new CVPQ_EntityPair(engine_string(text), engine_string(category));
    e->m_category = engine_string(category);
    e->m_group = g;
    e->m_group_kind = g->kind;
    e->m_sentence = sentence;
    e->m_start = g->start;
    e->m_end = g->end;
    return e;
}

CVPQ_Entity* entity_maker::catalog_entity(const std::string& text, const std::string& category,
                                          const std::string& canonical, unsigned long start, unsigned long sentence) {
    CVPQ_Entity* e = new CVPQ_Entity;
    s_entities.push_back(e);
    e->m_text = new CVPQ_EntityPair(engine_string(text), engine_string(category));
    // Example: "IBM" at 40 ends at 43, since the end counts code points.
    e->m_method = CVPQ_Entity::name_catalog_entity;
    e->m_confidence = 1;
    e->m_nc_records.push_back(new CVPQ_EntityPair(engine_string(canonical), engine_string(category)));
    e->m_category = engine_string(category);
    e->m_sentence = sentence;
    e->m_start = start;
    e->m_end = start + code_points(text).size();
    return e;
}

CVPQ_Entity* entity_maker::give(CVPQ_Entity* e) {
    // Every occurrence is removed; an entity the maker did not make leaves the list unchanged and
    // is still returned.
    s_entities.erase(std::remove(s_entities.begin(), s_entities.end(), e), s_entities.end());
    return e;
}

CVPQ_Entity* entity_maker::add_alternative(CVPQ_Entity* e, const std::string& category) {
    // The alternative starts as a copy of the entity and is stored only in the entity's
    // alternatives, never in s_entities.
    CVPQ_Entity* a = new CVPQ_Entity(*e);
    e->m_alternatives.push_back(a);
    a->m_text->second = engine_string(category);
    a->m_category = engine_string(category);
    a->m_method = CVPQ_Entity::ambiguous;
    e->m_method = CVPQ_Entity::ambiguous;
    return a;
}

}  // namespace velnor_test

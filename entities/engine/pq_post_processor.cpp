/*
 * Aliasing and conjecture over one document's entities. Entities are sorted longest name first,
 * and each is reduced to a normalized key: uppercase words, abbreviations expanded, titles and
 * skip words dropped for persons. An entity is then filed in m_keys as a new head, or joined to an
 * existing head's chain through an exact key match or an approximate match. Heads that share a key
 * are linked by m_next_head, and members of one alias chain by m_next_alias. m_category_lists
 * holds each category's keys for approximate matching, and m_match_cache remembers conjecture
 * outcomes per key. Keys are stored in m_arena so that they never move. perform_aliasing rebuilds
 * keys only when m_keys is empty, so after perform_conjecture it groups the chains already filed.
 */
#include "entities/engine/pq_post_processor.h"

#include "entities/engine/types/pq_meta_data.h"
#include "entities/resources/aliasing_config.h"
#include "kit/foundation/unicode_character_utils.h"
#include "kit/foundation/unicode_utilities.h"

#include <algorithm>

const CvPQString pq_post_processor::addressinternet_type("ADDRESS_INTERNET");
const CvPQString pq_post_processor::city_type("CITY");
const CvPQString pq_post_processor::company_type("COMPANY");
const CvPQString pq_post_processor::country_type("COUNTRY");
const CvPQString pq_post_processor::institution_type("INSTITUTION");
const CvPQString pq_post_processor::noungroup_type("NOUN_GROUP");
const CvPQString pq_post_processor::organization_type("ORGANIZATION");
const CvPQString pq_post_processor::person_type("PERSON");
const CvPQString pq_post_processor::place_other_type("PLACE_OTHER");
const CvPQString pq_post_processor::state_type("STATE");
const CvPQString pq_post_processor::prop_misc_type("PROP_MISC");
const CvPQString pq_post_processor::prop_conj_type("PROP_DROP");
const CvPQString pq_post_processor::currency_type("CURRENCY");
const CvPQString pq_post_processor::percent_type("PERCENT");
const CvPQString pq_post_processor::date_type("DATE");
const CvPQString pq_post_processor::year_type("YEAR");
const CvPQString pq_post_processor::measure_type("MEASURE");
const CvPQString pq_post_processor::address_type("ADDRESS");
const CvPQString pq_post_processor::ssn_type("SSN");
const CvPQString pq_post_processor::phone_type("PHONE");
const CvPQString pq_post_processor::day_type("DAY");
const CvPQString pq_post_processor::time_type("TIME");
const CvPQString pq_post_processor::timeperiod_type("TIME_PERIOD");
const CvPQString pq_post_processor::holiday_type("HOLIDAY");
const CvPQString pq_post_processor::month_type("MONTH");

namespace {

typedef pq_post_processor pp;
typedef velnor::unicode_utilities uu;

const std::uint32_t blank = 0x20;

// Categories starting with ZZ are special readings that clean_special_entities either drops or
// strips.
bool begins_zz(const CvPQString& s) { return s.length() >= 2 && s.codePoints()[0] == 'Z' && s.codePoints()[1] == 'Z'; }

// The category without its three-character prefix.
CvPQString without_prefix(const CvPQString& s) {
    // Strings shorter than three code points become empty instead of being cut out of range.
    const unsigned long cut = s.length() < 3 ? s.length() : 3;
    return CvPQString(s.codePoints() + cut, s.length() - cut);
}

CvPQString without_prefix_if_zz(const CvPQString& s) { return begins_zz(s) ? without_prefix(s) : s; }

bool is_prop(const CvPQString& s) { return s == pp::prop_misc_type || s == pp::prop_conj_type; }

// Numbers are any of the Unicode number categories Nd, Nl or No.
bool is_number(std::uint32_t c) {
    const unsigned char category = velnor::unicode_character_utils::get_char_attribute(c);
    return category == velnor::unicode_character_utils::Nd || category == velnor::unicode_character_utils::Nl ||
           category == velnor::unicode_character_utils::No;
}

unsigned long distance(unsigned long a, unsigned long b) { return a > b ? a - b : b - a; }

// The name the by-length order compares.
const CvPQString& order_name(const CVPQ_Entity* e) {
    // A catalog entity with records is ordered by its first record's name, an entity with text by
    // that text, and anything else by the empty name.
    static const CvPQString none;
    if (e->m_method == CVPQ_Entity::name_catalog_entity && !e->m_nc_records.empty())
        return e->m_nc_records.front()->first;
    return e->m_text ? e->m_text->first : none;
}

}  // namespace

// A simplified-chinese finder matches person names character by character in fuzzyMatch, and a
// spanish one gives the matcher the code ES.
pq_post_processor::pq_post_processor(const aliasing_config& configuration, const doc_meta_data& record,
                                     const char* language)
    : m_simplified_chinese(velnor::char_ptr_utils::char_ptr_equal(language ? language : "", "simplified-chinese")),
      m_arena(1024, 2.0f),
      m_language(language ? language : ""),
      m_keys(m_arena),
      m_match_cache(m_arena),
      m_config(configuration),
      m_record(record) {
    m_matcher.setConfig(&configuration);
    m_matcher.set_simplified_chinese(m_simplified_chinese);
    if (velnor::char_ptr_utils::char_ptr_equal(m_language, "spanish"))
        m_matcher.set_language_code("ES");
}

pq_post_processor::~pq_post_processor() {}

// Longer names come first, so the full form of a name is filed first and becomes the head that
// shorter forms join. For example "John Smith" (10) is filed before "Smith" (5), and equal lengths
// fall back to text order.
bool pq_post_processor::by_length(const CVPQ_Entity* a, const CVPQ_Entity* b) {
    const unsigned long la = order_name(a).length();
    const unsigned long lb = order_name(b).length();
    if (la != lb)
        return la > lb;
    return a->m_start < b->m_start;
}

bool pq_post_processor::by_offset(const CVPQ_Entity* a, const CVPQ_Entity* b) {
    if (a->m_start != b->m_start)
        return a->m_start < b->m_start;
    return a->m_end < b->m_end;
}

// An empty group sorts before a non-empty one, and two empty groups are equivalent, which keeps
// the ordering valid for stable_sort.
bool pq_post_processor::alias_by_offset(const entity_vector& a, const entity_vector& b) {
    if (a.empty() || b.empty())
        return a.empty() && !b.empty();
    return by_offset(a.front(), b.front());
}

// The copy lives as long as the processor, so the text stays valid after s is gone.
velnor::text pq_post_processor::arena_text(const CvPQString& s) {
    velnor::character* c =
        static_cast<velnor::character*>(m_arena.allocate(sizeof(velnor::character) * (s.length() + 1)));
    for (unsigned long i = 0; i < s.length(); ++i)
        c[i] = velnor::character(s.codePoints()[i]);
    return velnor::text(c, s.length());
}

// The text borrows scratch and is valid only until that vector changes. This is why the two sides
// of a comparison use m_first_text and m_second_text.
velnor::text pq_post_processor::scratch_text(const CvPQString& s, std::vector<velnor::character>& scratch) const {
    scratch.assign(s.codePoints(), s.codePoints() + s.length());
    return velnor::text(scratch.data(), scratch.size());
}

// Catalog names are split on white space. A single punctuation mark gets attribute 1, and a word
// ending in '.' gets attribute 4, the value get_normalized_entity looks for when expanding
// abbreviations.
unsigned long pq_post_processor::words_of(const CVPQ_Entity& e, word_list& words) {
    words.clear();
    if (!e.m_nc_records.empty()) {
        const velnor::text name = arena_text(e.m_nc_records.front()->first);
        for (unsigned long i = 0; i < name.length();) {
            if (uu::is_white_space(name[i].code())) {
                ++i;
                continue;
            }
            unsigned long end = i;
            while (end < name.length() && !uu::is_white_space(name[end].code()))
                ++end;
            const velnor::text word(name.characters() + i, end - i);
            int attribute = 0;
            if (word.length() == 1 && uu::is_punctuation(word[0].code()))
                attribute = 1;
            else if (word[word.length() - 1].code() == '.')
                attribute = 4;
            words.push_back({word, attribute});
            i = end;
        }
        return name.length();
    }
    // A catalog entity with no records, or an entity without a group, has no words, so its key
    // comes out empty.
    if (e.m_method == CVPQ_Entity::name_catalog_entity || e.m_group == nullptr)
        return 0;
    const pq_group& g = *e.m_group;
    const velnor::vector<pq_token*>& tokens = g.combined ? m_record.combined_tokens : m_record.tokens;
    unsigned long hint = 0;
    // Reads the group's token range from the combined or plain token list, stopping early if the
    // range runs past the list.
    for (unsigned long k = 0; k < g.token_count && g.first_token + k < tokens.size(); ++k) {
        const pq_token* t = tokens[g.first_token + k];
        words.push_back({t->text, static_cast<int>(t->attribute)});
        hint += t->text.length();
    }
    return hint;
}

bool pq_post_processor::in_ignored_punctuations(const velnor::text& t) const {
    return m_config.m_ignored_punctuations.find(t) != m_config.m_ignored_punctuations.end();
}

bool pq_post_processor::in_ignored_punctuations(std::uint32_t c) const {
    const velnor::character one(c);
    return in_ignored_punctuations(velnor::text(&one, 1));
}

// Never puts a blank first or twice in a row, so words are separated by exactly one blank.
void pq_post_processor::put_blank(std::vector<velnor::character>& key) const {
    if (!key.empty() && key.back().code() != blank)
        key.push_back(velnor::character(blank));
}

// In acronym mode, anything that is not punctuation is uppercased, ignored punctuation disappears,
// and other punctuation becomes a break. "i.b.m" gives "IBM" when '.' is ignored and "I B M" when
// it is not. In normal mode, '-', '.' and ':' are always kept.
void pq_post_processor::write_word(std::vector<velnor::character>& key, const velnor::text& word, bool acronym) const {
    put_blank(key);
    for (unsigned long i = 0; i < word.length(); ++i) {
        const std::uint32_t c = word[i].code();
        if (acronym) {
            if (!uu::is_punctuation(c))
                key.push_back(velnor::character(uu::to_upper_case(c)));
            else if (!in_ignored_punctuations(c))
                put_blank(key);
            continue;
        }
        if (uu::is_alphabetic(c) || uu::is_digit(c) || c == '-' || c == '.' || c == ':')
            key.push_back(velnor::character(uu::to_upper_case(c)));
        else if (uu::is_white_space(c) || (uu::is_punctuation(c) && !in_ignored_punctuations(c)))
            put_blank(key);
        else if (!uu::is_punctuation(c))
            key.push_back(velnor::character(uu::to_upper_case(c)));
    }
    put_blank(key);
}

void pq_post_processor::write_abbreviation(std::vector<velnor::character>& key, const velnor::text& expansion) const {
    if (expansion.length() == 0)
        return;
    put_blank(key);
    for (unsigned long i = 0; i < expansion.length(); ++i)
        key.push_back(velnor::character(uu::to_upper_case(expansion[i].code())));
    put_blank(key);
}

// Returns whether the key should be matched as an acronym. Dates, currencies and measures keep
// their raw text as the key and report true.
bool pq_post_processor::get_normalized_entity(std::vector<velnor::character>& key, const word_list& words,
                                              const CVPQ_Entity& e) {
    key.clear();
    if (words.empty())
        return false;
    if (e.m_category == date_type || e.m_category == currency_type || e.m_category == measure_type) {
        if (e.m_text)
            key.assign(e.m_text->first.codePoints(), e.m_text->first.codePoints() + e.m_text->first.length());
        return true;
    }
    const aliasing_config::text_map& abbreviations = m_config.m_abbreviations;
    const bool one_word = words.size() == 1;
    bool acronym = false;
    std::vector<velnor::character> upper;
    for (std::size_t n = 0; n < words.size(); ++n) {
        const velnor::text& w = words[n].text;
        // Words marked as punctuation, and words listed as ignored punctuation, add nothing to the
        // key.
        if (words[n].attribute == 1 || in_ignored_punctuations(w))
            continue;
        // A word that already ends in '.' is looked up in the abbreviation list as it stands, and
        // its expansion replaces it.
        if (words[n].attribute == 4) {
            aliasing_config::text_map::const_iterator found = abbreviations.find(w);
            if (found != abbreviations.end()) {
                write_abbreviation(key, (*found).second);
                continue;
            }
        }
        upper.clear();
        for (unsigned long i = 0; i < w.length(); ++i)
            upper.push_back(velnor::character(uu::to_upper_case(w[i].code())));
        const velnor::text u(upper.data(), upper.size());
        // A single word in the acronym list, such as "ibm", is written in acronym mode whatever
        // its case.
        if (one_word && u.length() >= 2 && m_config.m_acronyms.find(u) != m_config.m_acronyms.end()) {
            acronym = true;
            write_word(key, w, true);
            continue;
        }
        bool look_up = true;
        if (e.m_category == person_type && e.m_method != CVPQ_Entity::ambiguous &&
            (m_config.m_titles.find(u) != m_config.m_titles.end() ||
             m_config.m_skip_words.find(u) != m_config.m_skip_words.end())) {
            // A title or skip word is left out, unless it is all the name has.
            if (n + 1 != words.size() || key.size() > 1)
                continue;
            look_up = false;
        }
        if (look_up) {
            // Adds the trailing '.' so that "st" is looked up as "ST.".
            if (upper.empty() || upper.back().code() != '.')
                upper.push_back(velnor::character('.'));
            aliasing_config::text_map::const_iterator found =
                abbreviations.find(velnor::text(upper.data(), upper.size()));
            if (found != abbreviations.end()) {
                write_abbreviation(key, (*found).second);
                continue;
            }
        }
        bool as_acronym = false;
        // A single word of two or more characters with no lower case letter and no digit, such as
        // "NASA", counts as an acronym; "3M" does not.
        if (one_word && w.length() >= 2) {
            as_acronym = true;
            for (unsigned long i = 0; i < w.length() && as_acronym; ++i)
                as_acronym = !uu::is_lower_case(w[i].code()) && !is_number(w[i].code());
        }
        acronym = acronym || as_acronym;
        write_word(key, w, as_acronym);
    }
    // Drops the blank left after the last word.
    if (!key.empty() && key.back().code() == blank)
        key.pop_back();
    return acronym;
}

bool pq_post_processor::get_normalized_entity_helper(unsigned long length_hint, const word_list& words,
                                                     const CVPQ_Entity& e, velnor::text& key) {
    // Twice the length hint leaves room for blanks and expansions before the vector has to grow.
    m_scratch_key.reserve(2 * length_hint);
    const bool acronym = get_normalized_entity(m_scratch_key, words, e);
    // Keys are copied into the arena, so a filed key never moves.
    velnor::character* stored =
        static_cast<velnor::character*>(m_arena.allocate(sizeof(velnor::character) * (m_scratch_key.size() + 1)));
    std::copy(m_scratch_key.begin(), m_scratch_key.end(), stored);
    key = velnor::text(stored, m_scratch_key.size());
    return acronym;
}

CVPQ_Entity* pq_post_processor::head_of(const velnor::text& key) const {
    key_map::const_iterator found = m_keys.find(key);
    return found == m_keys.end() ? nullptr : (*found).second;
}

// ZZ alternatives are always switched off. A ZZ entity is switched off when a plain alternative
// exists; otherwise it loses its prefix, and its text category follows. An ambiguous entity
// without a plain alternative becomes an ordinary group entity.
void pq_post_processor::clean_special_entities(CVPQ_Entity* e) {
    bool plain_alternative = false;
    for (CVPQ_Entity* a : e->m_alternatives) {
        if (begins_zz(a->m_category))
            a->m_keep = false;
        else
            plain_alternative = true;
    }
    if (begins_zz(e->m_category)) {
        if (plain_alternative) {
            e->m_keep = false;
        } else {
            e->m_category = without_prefix(e->m_category);
            if (e->m_text)
                e->m_text->second = e->m_category;
        }
    }
    if (e->m_method == CVPQ_Entity::ambiguous && !plain_alternative)
        e->m_method = CVPQ_Entity::group_entity;
}

void pq_post_processor::insert_unique_entity(const velnor::text& key, CVPQ_Entity* e) {
    clean_special_entities(e);
    // The key is listed under the cleaned category, so a stripped ZZ entity is matched with
    // entities of its plain category.
    m_category_lists[e->m_category].push_back(key);
    m_keys.insert(key_map::value_type(key, e));
}

void pq_post_processor::join_chain(CVPQ_Entity* head, CVPQ_Entity* e) {
    clean_special_entities(e);
    CVPQ_Entity* last_head = head;
    // Follows the heads that share the key. The entity joins the end of the alias chain whose head
    // has its category, and becomes a new last head if none does. An entity already in the chain
    // it reaches is not added again.
    for (CVPQ_Entity* h = head; h; h = h->m_next_head) {
        if (h == e)
            return;
        if (h->m_category == e->m_category) {
            CVPQ_Entity* member = h;
            while (member->m_next_alias) {
                if (member->m_next_alias == e)
                    return;
                member = member->m_next_alias;
            }
            member->m_next_alias = e;
            return;
        }
        last_head = h;
    }
    last_head->m_next_head = e;
}

CVPQ_Entity* pq_post_processor::nearest_head(const std::vector<velnor::text>& keys, const CVPQ_Entity& e,
                                             const CvPQString* category, velnor::text* chosen) const {
    // Among the matched keys that still have a head, and that fit the category filter when one is
    // given, picks the head starting nearest to e. Ties keep the first one found.
    CVPQ_Entity* best = nullptr;
    for (const velnor::text& k : keys) {
        CVPQ_Entity* h = head_of(k);
        if (h == nullptr || (category && h->m_category != *category))
            continue;
        if (best == nullptr || distance(h->m_start, e.m_start) < distance(best->m_start, e.m_start)) {
            best = h;
            if (chosen)
                *chosen = k;
        }
    }
    return best;
}

// Entities are filed in this order: an exact key match joins that head. Otherwise an approximate
// match within the category is tried. A single hit joins that head; several hits join the nearest
// head of the same category. Anything left starts its own head.
void pq_post_processor::insert(const velnor::text& key, CVPQ_Entity* e, bool acronym) {
    if (CVPQ_Entity* head = head_of(key)) {
        join_chain(head, e);
        return;
    }
    std::vector<velnor::text> matched;
    approximate_matcher_helper(e, key, matched, false, acronym);
    if (matched.empty()) {
        insert_unique_entity(key, e);
    } else if (matched.size() == 1) {
        if (CVPQ_Entity* head = head_of(matched.front()))
            join_chain(head, e);
        else
            insert_unique_entity(key, e);
    } else if (CVPQ_Entity* head = nearest_head(matched, *e, &e->m_category, nullptr)) {
        join_chain(head, e);
    } else {
        insert_unique_entity(key, e);
    }
}

bool pq_post_processor::acronym_matcher(const velnor::text& key, std::vector<velnor::text>& matched,
                                        velnor::text& expansion) {
    // An expansion that is not itself a filed key still reaches the caller, which then matches
    // with the expansion instead of the acronym.
    expansion = m_config.find_acronym(key);
    if (expansion.length() == 0)
        return false;
    if (head_of(expansion) == nullptr)
        return false;
    matched.push_back(expansion);
    return true;
}

// Results are 0 for no match, 1 for a partial match and 2 for a full match; correct_entity turns 1
// into a partial and 2 into a full alias. Aliasing searches only the list of the entity's
// category, with ZZ stripped, while conjecture searches every category and stops at the first full
// match.
int pq_post_processor::approximate_matcher_helper(CVPQ_Entity* e, const velnor::text& key,
                                                  std::vector<velnor::text>& matched, bool conjecture,
                                                  bool acronym) {
    if (key.length() == 0)
        return 0;
    velnor::text k = key;
    if (acronym) {
        velnor::text expansion;
        if (acronym_matcher(key, matched, expansion))
            return 2;
        if (expansion.length() != 0)
            k = expansion;
    }
    if (!conjecture) {
        const CvPQString category = without_prefix_if_zz(e->m_category);
        std::map<CvPQString, std::vector<velnor::text>>::const_iterator list = m_category_lists.find(category);
        if (list == m_category_lists.end())
            return 0;
        return approximate_matcher(e, k, list->second, matched, false, acronym);
    }
    int result = 0;
    for (const auto& list : m_category_lists) {
        const int r = approximate_matcher(e, k, list.second, matched, true, acronym);
        if (r == 2)
            return 2;
        if (r != 0)
            result = r;
    }
    return result;
}

int pq_post_processor::approximate_matcher(CVPQ_Entity* e, const velnor::text& key,
                                           const std::vector<velnor::text>& candidates,
                                           std::vector<velnor::text>& matched, bool conjecture, bool acronym) {
    // A key settled by an earlier conjecture returns its remembered match at once, even if that
    // key is not among these candidates.
    match_cache::const_iterator cached = m_match_cache.find(key);
    if (cached != m_match_cache.end()) {
        matched.push_back((*cached).second.key);
        return (*cached).second.type;
    }
    int remembered = 0;
    const CvPQString& E = e->m_category;
    for (const velnor::text& k : candidates) {
        CVPQ_Entity* x = head_of(k);
        if (x == nullptr)
            continue;
        const CvPQString& C = x->text_category();
        // Internet addresses are compared only with each other, through their own matcher.
        if (E == addressinternet_type && C == addressinternet_type) {
            if (EntityMatcher::matchInternetAddress(key.characters(), k.characters(), key.length(), k.length())) {
                matched.push_back(k);
                return 2;
            }
            continue;
        }
        bool organisation, entity_types, partial, by_key;
        // An ambiguous entity under conjecture turns on every test except partial matching, which
        // still requires a person candidate.
        if (conjecture && e->m_method == CVPQ_Entity::ambiguous) {
            partial = allowed_entity_type_for_conjecture(E, C, 3);
            organisation = entity_types = by_key = true;
        } else if (conjecture) {
            organisation = allowed_entity_type_for_conjecture(E, C, 2);
            entity_types = allowed_entity_type_for_conjecture(E, C, 4);
            partial = allowed_entity_type_for_conjecture(E, C, 3);
            by_key = allowed_entity_type_for_conjecture(E, C, 0);
            // A noun group counts as an organisation only within the same sentence, and there it
            // allows key matching for an acronym.
            if (C == noungroup_type) {
                organisation = x->m_sentence == e->m_sentence;
                if (organisation && acronym)
                    by_key = true;
            }
            if (!entity_types && !partial && !organisation)
                continue;
        } else {
            organisation = allowed_entity_type_for_aliasing(E, C, 2);
            entity_types = allowed_entity_type_for_aliasing(E, C, 4);
            partial = allowed_entity_type_for_aliasing(E, C, 3);
            by_key = allowed_entity_type_for_aliasing(E, C, 0);
            if (!entity_types && !partial && !organisation)
                continue;
        }
        static const CvPQString none;
        // Key matching compares the normalized keys; otherwise the raw texts of the two entities
        // are compared.
        const int r = by_key ? fuzzyMatch(key, k, C, acronym, organisation, entity_types, partial)
                             : fuzzyMatch(scratch_text(e->m_text ? e->m_text->first : none, m_first_text),
                                          scratch_text(x->m_text ? x->m_text->first : none, m_second_text), C,
                                          acronym, organisation, entity_types, partial);
        // A partial match is remembered, but the search goes on in case a later candidate matches
        // fully.
        if (r == 0)
            continue;
        matched.push_back(k);
        if (r == 2)
            return 2;
        remembered = 1;
    }
    return remembered;
}

int pq_post_processor::fuzzyMatch(const velnor::text& a, const velnor::text& b, const CvPQString& C, bool acronym,
                                  bool organisation, bool entity_types, bool partial) {
    // The candidate's category chooses the matcher rule, and every category other than person and
    // organization uses the company rule.
    const int type = C == person_type ? EntityMatcher::person
                     : C == organization_type ? EntityMatcher::organization
                                              : EntityMatcher::company;
    if (type == EntityMatcher::person && m_simplified_chinese)
        return EntityMatcher::matchCharacterString(a.characters(), b.characters(), a.length(), b.length());
    return m_matcher.match(type, a.characters(), b.characters(), a.length(), b.length(), acronym, organisation,
                           entity_types, partial);
}

namespace {

// Test 2 of both permission tests: a candidate that names an organisation
// (or the uncertain reading a dropped one may take).
bool organisation_like(const CvPQString& E, const CvPQString& C) {
    // A misc candidate counts for a PROP_DROP entity so that a dropped reading can attach to it.
    return C == pp::organization_type || C == pp::company_type || C == pp::noungroup_type ||
           (C == pp::prop_misc_type && E == pp::prop_conj_type);
}

}  // namespace

bool pq_post_processor::allowed_entity_type_for_conjecture(const CvPQString& E, const CvPQString& C,
                                                           int test) const {
    // Only the two PROP categories are ever conjectured about. The tests are: 0 allows key
    // matching except against noun groups, 2 asks for an organisation-like candidate, 3 asks for a
    // person, and 4 asks for a configured entity type.
    if (!is_prop(E))
        return false;
    switch (test) {
    case 0: return C != noungroup_type;
    case 1:
    case 5: return true;
    case 2: return organisation_like(E, C);
    case 3: return C == person_type;
    case 4: return m_config.m_entity_types.find(C) != m_config.m_entity_types.end();
    default: return false;
    }
}

bool pq_post_processor::allowed_entity_type_for_aliasing(const CvPQString& E, const CvPQString& C, int test) const {
    // Aliasing stays within one category, except that a PROP_DROP entity may join a PROP_MISC one.
    if (E != C && !(E == prop_conj_type && C == prop_misc_type))
        return false;
    switch (test) {
    case 0: return C != noungroup_type;
    case 1:
    case 5: return true;
    case 2: return organisation_like(E, C) || allowed_entity_type_for_aliasing(E, C, 4);
    case 4: return m_config.m_entity_types.find(C) != m_config.m_entity_types.end();
    case 3: {
        // Categories whose entities never match in part. Every other category allows partial
        // matches, persons among them.
        static const CvPQString* const no_partial[] = {
            &company_type, &organization_type, &noungroup_type, &addressinternet_type, &address_type,
            &currency_type, &percent_type,      &date_type,      &year_type,            &prop_misc_type,
            &ssn_type,      &phone_type,        &day_type,       &time_type,            &timeperiod_type,
            &holiday_type,  &month_type,        &measure_type};
        for (const CvPQString* c : no_partial)
            if (C == *c)
                return false;
        return true;
    }
    default: return false;
    }
}

void pq_post_processor::normalize(entity_vector& entities, bool conjecture) {
    entity_vector ambiguous;
    entity_vector uncertain;
    word_list words;
    for (CVPQ_Entity* e : entities) {
        // Under conjecture, PROP entities and ambiguous ones are set aside until every other
        // entity has been filed, so they match against settled heads.
        if (conjecture && is_prop(e->m_category)) {
            uncertain.push_back(e);
            continue;
        }
        if (conjecture && e->m_method == CVPQ_Entity::ambiguous) {
            ambiguous.push_back(e);
            continue;
        }
        const bool from_group = e->m_method != CVPQ_Entity::name_catalog_entity && e->m_nc_records.empty();
        // A catalog entity without records has no words to key, so it is skipped.
        if (!from_group && e->m_nc_records.empty())
            continue;
        velnor::text key;
        const bool acronym = get_normalized_entity_helper(words_of(*e, words), words, *e, key);
        if (from_group)
            clean_special_entities(e);
        insert(key, e, acronym);
    }
    if (conjecture) {
        // Ambiguous entities are settled before the PROP ones.
        disambiguate(ambiguous);
        disambiguate(uncertain);
    }
}

void pq_post_processor::disambiguate(entity_vector& entities) {
    word_list words;
    for (CVPQ_Entity* e : entities) {
        velnor::text key;
        const bool acronym = get_normalized_entity_helper(words_of(*e, words), words, *e, key);
        // An exact key match takes the nearest head among those sharing the key. That head is
        // adopted as a full match if e is ambiguous or key matching is allowed. Either way e is
        // not filed as a head of its own.
        if (CVPQ_Entity* head = head_of(key)) {
            CVPQ_Entity* x = head;
            for (CVPQ_Entity* h = head->m_next_head; h; h = h->m_next_head)
                if (distance(h->m_start, e->m_start) < distance(x->m_start, e->m_start))
                    x = h;
            if (e->m_method == CVPQ_Entity::ambiguous ||
                allowed_entity_type_for_conjecture(e->m_category, x->m_category, 0))
                correct_entity(key, e, key, x, 2);
            continue;
        }
        std::vector<velnor::text> matched;
        const int type = approximate_matcher_helper(e, key, matched, true, acronym);
        velnor::text chosen;
        // Approximate matches from any category are narrowed to the nearest head; with none, the
        // entity becomes a head itself.
        if (CVPQ_Entity* x = nearest_head(matched, *e, nullptr, &chosen))
            correct_entity(key, e, chosen, x, type);
        else
            insert_unique_entity(key, e);
    }
}

void pq_post_processor::correct_entity(const velnor::text& key, CVPQ_Entity* e, const velnor::text& matched_key,
                                       CVPQ_Entity* x, int type) {
    if (e->m_method == CVPQ_Entity::ambiguous) {
        // An ambiguous entity is only linked when it, or one of its alternatives, has the head's
        // category once ZZ is stripped; otherwise it stands alone.
        bool applies = without_prefix_if_zz(e->m_category) == x->m_category;
        for (const CVPQ_Entity* a : e->m_alternatives)
            applies = applies || without_prefix_if_zz(a->m_category) == x->m_category;
        if (!applies) {
            insert_unique_entity(key, e);
            return;
        }
    }
    const bool not_both_ambiguous =
        !(e->m_method == CVPQ_Entity::ambiguous && x->m_method == CVPQ_Entity::ambiguous);
    // The entity takes the head's category, group kind and method, and the key's outcome is
    // cached. It does so when the head is not a PROP and the two are not both ambiguous, or when a
    // PROP_DROP entity meets a PROP_MISC head. The alternatives of an ambiguous head are copied,
    // so each entity owns its own list.
    if ((not_both_ambiguous && !is_prop(x->m_category)) ||
        (x->m_category == prop_misc_type && e->text_category() == prop_conj_type)) {
        if (e->m_text)
            e->m_text->second = x->m_category;
        e->m_category = x->m_category;
        e->m_method = type == 1 ? CVPQ_Entity::conjectured_partial_alias : CVPQ_Entity::conjectured_full_alias;
        e->m_group_kind = x->m_group_kind;
        m_match_cache.insert(match_cache::value_type(key, cached_match{matched_key, type}));
        e->delete_alternatives();
        if (x->m_method == CVPQ_Entity::ambiguous)
            for (const CVPQ_Entity* a : x->m_alternatives)
                e->m_alternatives.push_back(new CVPQ_Entity(*a));
    }
    clean_special_entities(e);
    // The entity is appended at the end of the head's alias chain unless it is already in it. The
    // last member is checked after the loop, because the loop stops before testing it.
    CVPQ_Entity* member = x;
    while (member->m_next_alias) {
        if (member == e)
            return;
        member = member->m_next_alias;
    }
    if (member != e)
        member->m_next_alias = e;
}

void pq_post_processor::perform_conjecture(entity_vector& entities) {
    if (entities.empty())
        return;
    // The by-length order decides which entity becomes the head; the by-offset sort restores text
    // order for the caller.
    std::stable_sort(entities.begin(), entities.end(), by_length);
    normalize(entities, true);
    std::stable_sort(entities.begin(), entities.end(), by_offset);
}

void pq_post_processor::perform_aliasing(entity_vector& entities, std::vector<entity_vector>& groups) {
    // Keys filed by an earlier conjecture are reused instead of normalizing again.
    if (m_keys.empty() && !entities.empty()) {
        std::stable_sort(entities.begin(), entities.end(), by_length);
        normalize(entities, false);
        std::stable_sort(entities.begin(), entities.end(), by_offset);
    }
    for (key_map::const_iterator entry = m_keys.begin(); entry != m_keys.end(); ++entry) {
        for (CVPQ_Entity* h = (*entry).second; h; h = h->m_next_head) {
            entity_vector group;
            // PROP_DROP members are left out, and a chain that leaves nothing behind gives no
            // group.
            for (CVPQ_Entity* member = h; member; member = member->m_next_alias)
                if (member->text_category() != prop_conj_type)
                    group.push_back(member);
            if (group.empty())
                continue;
            std::stable_sort(group.begin(), group.end(), by_offset);
            groups.push_back(group);
        }
    }
    // Groups are ordered by the offset of their first member, and each group is itself in offset
    // order.
    std::stable_sort(groups.begin(), groups.end(), alias_by_offset);
}

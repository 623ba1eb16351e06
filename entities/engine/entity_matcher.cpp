/*
 * Decides how well two names match by splitting each on blanks into tokens and walking both token
 * lists side by side. There are rules for persons, companies, organisations and other types, plus
 * character-level checks for plain strings and internet addresses. match tokenizes into m_first
 * and m_second, tries acronyms in both directions for non-person organisation-like pairs, then
 * dispatches to one rule. 0 means no match, and the token rules give 2 for the fullest match and 1
 * for a partial one. Word lists come from m_config. Tokens are pooled per store and reused, so the
 * pointers in a tokens vector change meaning at the next tokenize into that store.
 */
#include "entities/engine/entity_matcher.h"

#include "entities/resources/aliasing_config.h"
#include "kit/foundation/unicode_utilities.h"

#include <cstring>
#include <memory>

namespace {

// Only U+0020 separates tokens; other white space stays inside a token.
const std::uint32_t blank = 0x20;

bool upper(std::uint32_t c) { return velnor::unicode_utilities::is_upper_case(c); }

}  // namespace

Token::Token(const velnor::character* characters, int length, bool all_upper, bool no_upper) {
    assign(characters, length, all_upper, no_upper);
}

// The copy ends with an extra zero, and a trailing '/' is zeroed in the copy while m_length still
// counts it: "a/" becomes 'a', 0, 0 with length 2, and "Inc." (length 4) is flagged as an
// abbreviation.
void Token::assign(const velnor::character* characters, int length, bool all_upper, bool no_upper) {
    m_characters.assign(characters, characters + length);
    m_characters.push_back(velnor::character(0));
    if (length > 0 && characters[length - 1].code() == '/')
        m_characters[static_cast<std::size_t>(length - 1)] = velnor::character(0);
    m_length = length;
    m_all_upper = all_upper;
    m_no_upper = no_upper;
    m_abbreviation = length > 0 && characters[length - 1].code() == '.';
}

EntityMatcher::token_store::~token_store() {
    for (Token* t : pool)
        delete t;
}

EntityMatcher::EntityMatcher() : m_config(nullptr), m_simplified_chinese(false) { m_language[0] = '\0'; }

EntityMatcher::~EntityMatcher() {}

// At most two characters are kept and the result is always terminated; a null code leaves an empty
// language, which never equals "ES" in matchName.
void EntityMatcher::set_language_code(const char* code) {
    std::strncpy(m_language, code ? code : "", 2);
    m_language[2] = '\0';
}

void EntityMatcher::tokenize(tokens& out, token_store& store, const velnor::character* name, unsigned long length) {
    out.clear();
    bool all_upper = true;
    bool no_upper = true;
    unsigned long start = 0;
    // i runs one past the end so the last token is flushed; runs of blanks produce no empty
    // tokens, so "  A  B" gives two tokens.
    for (unsigned long i = 0; i <= length; ++i) {
        if (i < length && name[i].code() != blank) {
            all_upper = all_upper && upper(name[i].code());
            no_upper = no_upper && !upper(name[i].code());
            continue;
        }
        if (i > start) {
            const int n = static_cast<int>(i - start);
            // The pooled token at index out.size() is reused when it exists; otherwise a new one
            // is made and the pool takes it.
            if (out.size() < store.pool.size()) {
                store.pool[out.size()]->assign(name + start, n, all_upper, no_upper);
            } else {
                // The unique_ptr deletes the new token if push_back throws before the pool owns
                // it.
                std::unique_ptr<Token> made(new Token(name + start, n, all_upper, no_upper));
                store.pool.push_back(made.get());
                made.release();
            }
            out.push_back(store.pool[out.size()]);
        }
        start = i + 1;
    }
}

// Word lists of the aliasing configuration; without one, every list is empty.

bool EntityMatcher::in_titles(const Token& t) const {
    return m_config && m_config->m_titles.find(t.to_text()) != m_config->m_titles.end();
}
bool EntityMatcher::in_skip_words(const Token& t) const {
    return m_config && m_config->m_skip_words.find(t.to_text()) != m_config->m_skip_words.end();
}
bool EntityMatcher::in_abbreviations(const Token& t) const {
    return m_config && m_config->m_abbreviations.find(t.to_text()) != m_config->m_abbreviations.end();
}
bool EntityMatcher::in_acronyms(const Token& t) const {
    return m_config && m_config->m_acronyms.find(t.to_text()) != m_config->m_acronyms.end();
}
// All four skip lists include abbreviations and skip words; plain comparison adds acronyms and
// persons add titles.
bool EntityMatcher::isTokenInSkipList(const Token& t) const {
    return in_acronyms(t) || in_abbreviations(t) || in_skip_words(t);
}
bool EntityMatcher::isTokenInPersonSkipList(const Token& t) const {
    return in_titles(t) || in_abbreviations(t) || in_skip_words(t);
}
bool EntityMatcher::isTokenInCompanySkipList(const Token& t) const { return in_abbreviations(t) || in_skip_words(t); }
bool EntityMatcher::isTokenInOrganizationSkipList(const Token& t) const {
    return in_abbreviations(t) || in_skip_words(t);
}
bool EntityMatcher::isCompanyDescriptor(const Token& t) const {
    return m_config && m_config->m_company_descriptors.find(CvPQString(t.to_text())) !=
                           m_config->m_company_descriptors.end();
}
bool EntityMatcher::isOrganizationDescriptor(const Token& t) const {
    return m_config && m_config->m_organization_descriptors.find(CvPQString(t.to_text())) !=
                           m_config->m_organization_descriptors.end();
}

// True only when a, ending in '.', agrees with b up to that dot. "Corp." against "Corporation"
// differs at k = 4, where a has its final '.', so it gives true. "St." against "St" stops at b's
// end on the final '.', also giving true. Identical tokens reach k == a.length() and give false.
bool EntityMatcher::cmpAbbrev(const Token& a, const Token& b) {
    for (int k = 0;; ++k) {
        if (k == a.length())
            return false;
        if (k == b.length() || a.at(k) != b.at(k))
            return a.at(k) == '.' && k == a.length() - 1;
    }
}

bool EntityMatcher::isEquivalentDescriptor(const Token& a, const Token& b) const {
    if (a == b)
        return true;
    // s is the shorter token (a on a tie), and only s is looked up as a configured abbreviation,
    // whose expansion must equal l.
    const Token& s = a.length() <= b.length() ? a : b;
    const Token& l = a.length() <= b.length() ? b : a;
    if (cmpAbbrev(s, l))
        return true;
    if (!m_config)
        return false;
    aliasing_config::text_map::const_iterator e = m_config->m_abbreviations.find(s.to_text());
    return e != m_config->m_abbreviations.end() && (*e).second == l.to_text();
}

// Returns 1 when the abbreviation at side[cursor] matches the other token and both cursors
// advance. Returns 2 when the abbreviation is passed over and the next side token equals the other
// token, both cursors moving past them. Returns 0 otherwise. ["J.", "Smith"] against ["John",
// "Smith"] gives 1; ["Dr.", "Smith"] against ["Smith"] gives 2.
int EntityMatcher::processAbbrev(const tokens& side, std::size_t& cursor, const tokens& other,
                                 std::size_t& other_cursor, std::size_t remaining) const {
    if (cmpAbbrev(*side[cursor], *other[other_cursor])) {
        ++cursor;
        if (cursor == side.size() && remaining > 1)
            return 0;
        ++other_cursor;
        return 1;
    }
    ++cursor;  // the abbreviation is passed over
    if (cursor == side.size())
        return 0;
    if (*side[cursor] == *other[other_cursor]) {
        ++cursor;
        ++other_cursor;
        return 2;
    }
    return 0;
}

// Each letter of an all-upper a_side token must be the upper-cased first letter of the next usable
// b_side token. Acronym and skip-list words are passed over, as are words that contain upper case
// but do not start with it. "IBM" or "I.B.M." against ["International", "Business", "Machines"]
// gives 1, with the dots stepped over after each letter.
int EntityMatcher::checkAcronyms(const tokens& a_side, const tokens& b_side) const {
    if (b_side.size() < 2 || a_side.size() >= b_side.size())
        return 0;
    std::size_t b = 0;
    int i = 0;  // letters matched
    int j = 0;  // tokens of the other side visited
    for (const Token* a : a_side) {
        if (!a->all_upper())
            return 0;
        int r = 0;
        while (b < b_side.size() && r < a->length()) {
            const Token& word = *b_side[b++];
            ++j;
            if (in_acronyms(word) || in_skip_words(word))
                continue;
            if (!word.no_upper() && !upper(word.at(0)))
                continue;
            if (velnor::unicode_utilities::to_upper_case(word.at(0)) != a->at(r))
                return 0;
            ++i;
            ++r;
            if (r < a->length() && a->at(r) == '.')
                ++r;
        }
        if (r == a->length())
            return 1;
        if (a->at(r) == '.' && i > 0 && a->length() == i + j)
            return 1;
    }
    const int last = a_side.back()->length();
    return i > 0 && i >= last && j >= last ? 1 : 0;
}

// The walk that persons and organisations share. Counts matched steps
// (n), exact matches (i) and skipped tokens per side; false when an
// abbreviation fails to match.
struct EntityMatcher::name_walk {
    std::size_t p1 = 0, p2 = 0;
    int n = 0, i = 0, s1 = 0, s2 = 0;
    bool descriptor = false;
};

// At most one token per side is skipped per round, and the bounds are checked again before
// comparing.
bool EntityMatcher::walk_names(name_walk& w, bool organisation) const {
    const std::size_t n1 = m_first.size();
    const std::size_t n2 = m_second.size();
    auto skipped = [&](const Token& t) {
        return organisation ? isTokenInOrganizationSkipList(t) : isTokenInPersonSkipList(t);
    };
    while (w.p1 < n1 && w.p2 < n2) {
        if (skipped(*m_first[w.p1])) {
            ++w.p1;
            ++w.s1;
        }
        if (w.p2 < n2 && skipped(*m_second[w.p2])) {
            ++w.p2;
            ++w.s2;
        }
        if (w.p1 == n1 || w.p2 == n2)
            break;
        const Token& a = *m_first[w.p1];
        const Token& b = *m_second[w.p2];
        if (a == b) {
            if (organisation && isOrganizationDescriptor(a))
                w.descriptor = true;
            ++w.p1;
            ++w.p2;
            ++w.n;
            ++w.i;
        } else if (a.is_abbreviation()) {
            // An abbreviation is tried only with at least two tokens left on its side; otherwise
            // the walk fails.
            const int r = n1 - w.p1 >= 2 ? processAbbrev(m_first, w.p1, m_second, w.p2, n1 - w.p1) : 0;
            if (r == 0)
                return false;
            ++w.n;
            // r == 2 means the abbreviation was passed over, so it counts as skipped on that side
            // and the next pair counts as an exact match.
            if (r == 2) {
                ++w.i;
                ++w.s1;
            }
        } else if (b.is_abbreviation()) {
            const int r = n2 - w.p2 >= 2 ? processAbbrev(m_second, w.p2, m_first, w.p1, n2 - w.p2) : 0;
            if (r == 0)
                return false;
            ++w.n;
            if (r == 2) {
                ++w.i;
                ++w.s2;
            }
        } else if (n2 - w.p2 < n1 - w.p1) {
            ++w.p1;
        } else {
            ++w.p2;
        }
    }
    return true;
}

int EntityMatcher::matchName() {
    name_walk w;
    if (!walk_names(w, false) || w.i == 0)
        return 0;
    const std::size_t n1 = m_first.size();
    const std::size_t n2 = m_second.size();
    // A side is full when matched steps plus its skipped tokens cover it. ["John", "Q", "Smith"]
    // against ["John", "Smith"] passes "Q" and reaches n = 2, so only the second side is full; the
    // first cursor reached its end, which gives 1.
    const bool full1 = n1 == static_cast<std::size_t>(w.n + w.s1);
    const bool full2 = n2 == static_cast<std::size_t>(w.n + w.s2);
    if (full1 && full2)
        return 2;
    if ((full1 && w.p2 == n2) || (full2 && w.p1 == n1))
        return 1;
    // For "ES", one unmatched token left on the other side still gives a partial match.
    if (std::strcmp(m_language, "ES") == 0) {
        if (full1 && n2 - w.p2 == 1)
            return 1;
        if (full2 && n1 - w.p1 == 1)
            return 1;
    }
    return 0;
}

int EntityMatcher::matchOrganization() {
    name_walk w;
    if (!walk_names(w, true) || w.i == 0)
        return 0;
    const std::size_t n1 = m_first.size();
    const std::size_t n2 = m_second.size();
    const bool full1 = n1 == static_cast<std::size_t>(w.n + w.s1);
    const bool full2 = n2 == static_cast<std::size_t>(w.n + w.s2);
    // A one-token first name skips the coverage tests and rests only on the descriptor flag.
    if (n1 > 1) {
        if (full1 && full2)
            return 2;
        if (!((full1 && w.p2 == n2) || (full2 && w.p1 == n1)))
            return 0;
    }
    // A partial organisation match counts only when some exactly matched token is an organisation
    // descriptor.
    return w.descriptor ? 1 : 0;
}

// The walk that companies and plain token comparison share: exact matches,
// skipped tokens per side; -1 while the walk may go on, else the answer.
struct EntityMatcher::token_walk {
    std::size_t p1 = 0, p2 = 0;
    int exact = 0, s1 = 0, s2 = 0;
};

// Unlike the name walk, a pair that is neither equal, skippable nor an abbreviation ends this walk
// with 0.
int EntityMatcher::walk_tokens(token_walk& w, bool company, bool skipping_allowed) const {
    const std::size_t n1 = m_first.size();
    const std::size_t n2 = m_second.size();
    auto skipped = [&](const Token& t) { return company ? isTokenInCompanySkipList(t) : isTokenInSkipList(t); };
    while (w.p1 < n1 && w.p2 < n2) {
        const Token& a = *m_first[w.p1];
        const Token& b = *m_second[w.p2];
        if (skipped(a)) {
            // When both tokens are skippable yet not equivalent descriptors, and a is the last
            // first-side token, there is no company match.
            if (company && skipped(b) && !isEquivalentDescriptor(a, b) && n1 - w.p1 == 1)
                return 0;
            if (!skipping_allowed)
                return 0;
            ++w.p1;
            ++w.s1;
        } else if (skipped(b)) {
            if (!skipping_allowed)
                return 0;
            ++w.p2;
            ++w.s2;
        } else if (a == b) {
            ++w.p1;
            ++w.p2;
            ++w.exact;
        } else if (a.is_abbreviation()) {
            // Only r == 2 counts a skip. An abbreviation matched with r == 1 adds to neither exact
            // nor skips, so such names reach 2 only when both sides run out.
            const int r = n1 - w.p1 >= 2 ? processAbbrev(m_first, w.p1, m_second, w.p2, n1 - w.p1) : 0;
            if (r == 0)
                return 0;
            if (r == 2)
                ++w.s1;
        } else if (b.is_abbreviation()) {
            const int r = n2 - w.p2 >= 2 ? processAbbrev(m_second, w.p2, m_first, w.p1, n2 - w.p2) : 0;
            if (r == 0)
                return 0;
            if (r == 2)
                ++w.s2;
        } else {
            return 0;
        }
    }
    // -1 marks that one side ran out, leaving the callers to judge what remains.
    return -1;
}

int EntityMatcher::matchCompany(bool skipping_allowed, bool partial_allowed) {
    token_walk w;
    const int stopped = walk_tokens(w, true, skipping_allowed);
    if (stopped >= 0 || w.exact == 0)
        return 0;
    const std::size_t n1 = m_first.size();
    const std::size_t n2 = m_second.size();
    // The match is full when the second side is used up and each side is exactly its exact matches
    // plus its skips.
    if (w.p2 == n2 && static_cast<std::size_t>(w.s1 + w.exact) == n1 && static_cast<std::size_t>(w.exact + w.s2) == n2)
        return 2;
    if (partial_allowed && (w.s1 != 0 || w.s2 != 0))
        return 1;
    if (w.p1 == n1 && w.p2 == n2)
        return 2;
    // Leftover second-side tokens are allowed only if every one is a company descriptor: ["Acme"]
    // against ["Acme", "Holdings"] gives 1 when "Holdings" is a configured descriptor.
    if (w.p2 < n2) {
        for (std::size_t k = w.p2; k < n2; ++k)
            if (!isCompanyDescriptor(*m_second[k]))
                return 0;
        return 1;
    }
    return 0;
}

int EntityMatcher::compareTokens(bool skipping_allowed, bool partial_allowed) {
    token_walk w;
    const int stopped = walk_tokens(w, false, skipping_allowed);
    if (stopped >= 0 || w.exact == 0)
        return 0;
    const std::size_t n1 = m_first.size();
    const std::size_t n2 = m_second.size();
    if (w.p2 == n2 && static_cast<std::size_t>(w.exact + w.s1) == n1 && static_cast<std::size_t>(w.exact + w.s2) == n2)
        return 2;
    if (partial_allowed && (w.s1 != 0 || w.s2 != 0))
        return 1;
    if (w.p1 == n1 && w.p2 == n2)
        return 2;
    // A leftover second-side token outside the skip list gives 1 under partial_allowed and 0
    // otherwise. Leftovers that are all in the skip list, or leftovers only on the first side,
    // give 0.
    for (std::size_t k = w.p2; k < n2; ++k)
        if (!isTokenInSkipList(*m_second[k]))
            return partial_allowed ? 1 : 0;
    return 0;
}

int EntityMatcher::match(int type, const velnor::character* first, const velnor::character* second,
                         unsigned long first_length, unsigned long second_length, bool acronyms_allowed,
                         bool organisation_like, bool skipping_allowed, bool partial_allowed) {
    tokenize(m_first, m_first_store, first, first_length);
    tokenize(m_second, m_second_store, second, second_length);
    // Acronyms are tried both ways, and any nonzero result replaces the type's own rule.
    if (type != person && acronyms_allowed && organisation_like) {
        int r = checkAcronyms(m_first, m_second);
        if (r == 0)
            r = checkAcronyms(m_second, m_first);
        if (r != 0)
            return r;
    }
    switch (type) {
    case person: return matchName();
    case company: return matchCompany(skipping_allowed, partial_allowed);
    case organization: return matchOrganization();
    default: return compareTokens(skipping_allowed, partial_allowed);
    }
}

// Looks for a in b, ignoring blanks on both sides; on a mismatch, a restarts from its first
// character while b moves one on. "New York" in "NewYork Times" is found ending before the blank,
// which gives 1. Against "New York" itself, b is used up and the result is 2.
int EntityMatcher::matchCharacterString(const velnor::character* a, const velnor::character* b, unsigned long na,
                                        unsigned long nb) {
    unsigned long i = 0;
    unsigned long k = 0;
    while (i < na && k < nb) {
        if (a[i].code() == blank) {
            ++i;
        } else if (b[k].code() == blank) {
            ++k;
        } else if (a[i].code() == b[k].code()) {
            ++i;
            ++k;
        } else {
            i = 0;
            ++k;
        }
    }
    while (k < nb && b[k].code() == blank)
        ++k;
    if (i < na)
        return 0;
    return k == nb ? 2 : 1;
}

bool EntityMatcher::matchInternetAddress(const velnor::character* a, const velnor::character* b, unsigned long na,
                                         unsigned long nb) {
    unsigned long first_dot = 0;
    while (first_dot < nb && b[first_dot].code() != '.')
        ++first_dot;
    unsigned long ia = 0;
    while (ia < na && a[ia].code() == blank)
        ++ia;
    if (na - ia >= 3 && a[ia].code() == 'W' && a[ia + 1].code() == 'W' && a[ia + 2].code() == 'W') {
        ia += 3;
        if (ia < na)  // the character after "WWW", when there is one
            ++ia;
    }
    unsigned long ea = na;
    if (ea > ia && a[ea - 1].code() == '/')
        --ea;
    unsigned long eb = nb;
    if (eb > 0 && b[eb - 1].code() == '/')
        --eb;
    // Without a '.' before eb, b's part is empty, so only an a with nothing left can match.
    const unsigned long ib = first_dot < eb ? first_dot + 1 : eb;
    if (ea - ia != eb - ib)
        return false;
    for (unsigned long k = 0; k < ea - ia; ++k)
        if (a[ia + k].code() != b[ib + k].code())
            return false;
    return true;
}

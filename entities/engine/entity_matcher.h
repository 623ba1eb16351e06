#ifndef ENTITIES_ENGINE_ENTITY_MATCHER_H
#define ENTITIES_ENGINE_ENTITY_MATCHER_H

// Decides whether two entity names denote the same thing: 0 no match,
// 1 partial, 2 full. Both names are split into blank-separated tokens and
// walked side by side, with skip words, abbreviations, acronyms and
// descriptors taken from the language's aliasing configuration. The names
// are normally the post-processor's keys (upper case, one blank between
// words). The matcher keeps the tokens of its last call.

#include "kit/foundation/text.h"

#include <vector>

class aliasing_config;

// One blank-free piece of a name.
class Token {
public:
    // The flags tell whether every (all_upper) or no (no_upper) non-blank
    // character of the name up to this token's end is upper case.
    Token(const velnor::character* characters, int length, bool all_upper, bool no_upper);
    // Takes another piece, reusing the storage.
    void assign(const velnor::character* characters, int length, bool all_upper, bool no_upper);

    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    // A final '/' reads as the terminator; the length keeps counting it.
    velnor::text to_text() const { return velnor::text(m_characters.data(), static_cast<unsigned long>(m_length)); }
    const velnor::character* getStr() const { return m_characters.data(); }
    int length() const { return m_length; }
    bool all_upper() const { return m_all_upper; }
    bool no_upper() const { return m_no_upper; }
    bool is_abbreviation() const { return m_abbreviation; }
    std::uint32_t at(int i) const { return m_characters[static_cast<std::size_t>(i)].code(); }

    bool operator==(const Token& o) const { return to_text() == o.to_text(); }

private:
    std::vector<velnor::character> m_characters;  // with a 0 terminator
    int m_length;
    bool m_all_upper;
    bool m_no_upper;
    bool m_abbreviation;
};

class EntityMatcher {
public:
    enum entity_type { person = 0, company = 1, organization = 2 };

    EntityMatcher();
    ~EntityMatcher();

    EntityMatcher(const EntityMatcher&) = delete;
    EntityMatcher& operator=(const EntityMatcher&) = delete;

    void setConfig(const aliasing_config* configuration) { m_config = configuration; }
    void set_simplified_chinese(bool flag) { m_simplified_chinese = flag; }
    // Up to two characters ("ES" for Spanish).
    void set_language_code(const char* code);

    // Any type other than the three compares plain tokens.
    int match(int type, const velnor::character* first, const velnor::character* second, unsigned long first_length,
              unsigned long second_length, bool acronyms_allowed, bool organisation_like, bool skipping_allowed,
              bool partial_allowed);
    // For names written without word spaces.
    static int matchCharacterString(const velnor::character* first, const velnor::character* second,
                                    unsigned long first_length, unsigned long second_length);
    // Two upper-case address keys: the same domain after the first label
    // of the second and after a leading "WWW" of the first.
    static bool matchInternetAddress(const velnor::character* first, const velnor::character* second,
                                     unsigned long first_length, unsigned long second_length);

    // J. against JOHN, JO. against JOHN: the first side stops at a final '.'.
    static bool cmpAbbrev(const Token& a, const Token& b);

    const std::vector<Token*>& first_tokens() const { return m_first; }
    const std::vector<Token*>& second_tokens() const { return m_second; }

private:
    typedef std::vector<Token*> tokens;
    // The tokens of one side, kept from call to call so that matching
    // allocates nothing once the pieces have been seen.
    struct token_store {
        std::vector<Token*> pool;  // owned
        ~token_store();
    };
    struct name_walk;
    struct token_walk;

    static void tokenize(tokens& out, token_store& store, const velnor::character* name, unsigned long length);
    int checkAcronyms(const tokens& a, const tokens& b) const;
    int matchName();
    int matchOrganization();
    int matchCompany(bool skipping_allowed, bool partial_allowed);
    int compareTokens(bool skipping_allowed, bool partial_allowed);
    bool walk_names(name_walk& w, bool organisation) const;
    int walk_tokens(token_walk& w, bool company, bool skipping_allowed) const;
    int processAbbrev(const tokens& side, std::size_t& cursor, const tokens& other, std::size_t& other_cursor,
                      std::size_t remaining) const;
    bool isEquivalentDescriptor(const Token& a, const Token& b) const;

    bool in_titles(const Token& t) const;
    bool in_skip_words(const Token& t) const;
    bool in_abbreviations(const Token& t) const;
    bool in_acronyms(const Token& t) const;
    bool isTokenInSkipList(const Token& t) const;
    bool isTokenInPersonSkipList(const Token& t) const;
    bool isTokenInCompanySkipList(const Token& t) const;
    bool isTokenInOrganizationSkipList(const Token& t) const;
    bool isCompanyDescriptor(const Token& t) const;
    bool isOrganizationDescriptor(const Token& t) const;

    tokens m_first;
    tokens m_second;
    token_store m_first_store;
    token_store m_second_store;
    const aliasing_config* m_config;
    bool m_simplified_chinese;
    char m_language[3];
};

#endif

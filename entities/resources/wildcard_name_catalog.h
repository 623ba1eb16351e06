#ifndef ENTITIES_RESOURCES_WILDCARD_NAME_CATALOG_H
#define ENTITIES_RESOURCES_WILDCARD_NAME_CATALOG_H

// The wildcard patterns of a name catalog ('*' and '?' in a variant). Two
// multi-pattern filters over literal pieces of the patterns pick the
// candidates; a bit-parallel automaton per candidate, whose tables the
// catalog carries, verifies the pattern and says where it matched.

#include "entities/resources/name_catalog_lookup.h"

#include <set>

#include <cstdint>
#include <string>
#include <vector>

// One verified hit: byte positions in the searched text.
struct match_info {
    std::uint32_t pattern;
    std::uint32_t start;
    std::uint32_t end;
};

// One token of a group marked for wildcard lookup: its document text and
// its input byte offsets.
struct wildcard_token {
    velnor::text text;
    unsigned long start;
    unsigned long end;
};

class doc_meta_data;

namespace velnor {
class term_segmentation_interface;
}

class wildcard_name_catalog {
public:
    // Opens the catalog again and reads its wildcard section. The lookup
    // of the same file lends its pool and tables; a null one raises
    // PQ_Error -3 "NULL name catalog lookup!".
    wildcard_name_catalog(const char* path, const name_catalog_lookup* lookup);
    ~wildcard_name_catalog();

    wildcard_name_catalog(const wildcard_name_catalog&) = delete;
    wildcard_name_catalog& operator=(const wildcard_name_catalog&) = delete;

    bool is_empty() const noexcept { return m_patterns.empty(); }
    bool check_category() const noexcept { return true; }
    void add() const noexcept {}

    // The document lookup: every wildcard group of the record from index
    // first_group on is searched on its own, its matches appended. Nothing
    // happens unless enabled. The segment, the term segmentation and the
    // wanted categories are not used: the merge applies the categories.
    void extract_entities(const doc_meta_data& record, unsigned long first_group,
                          const velnor::segment_interface* segment, const velnor::term_segmentation_interface* terms,
                          const std::set<CvPQString>& wanted, velnor::sequence<pq_nc_match>& matches,
                          bool enabled) const;
    // The patterns found in one group's tokens, appended as matches.
    void extract_group(const std::vector<wildcard_token>& group, velnor::sequence<pq_nc_match>& matches) const;

    // Filters and verifier over text (length bytes followed by at least
    // window length + 3 zero bytes).
    void match_patterns(std::vector<match_info>& hits, const unsigned char* text, unsigned long length) const;
    void match_wildcard_patterns(std::vector<match_info>& hits, const unsigned char* text, unsigned long end,
                                 const std::vector<std::uint32_t>& candidates) const;
    // The search text of a query, filtered and verified.
    void perform_match(const CvPQString& query, std::vector<match_info>& hits) const;

    // Query lookups (both give the same): nothing without a query.
    void get_canonicals(const CvPQString* query, cvpq_string_vector& texts, cvpq_string_vector* categories,
                        cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const;
    void get_variants(const CvPQString* query, cvpq_string_vector& texts, cvpq_string_vector* categories,
                      cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const;

    static bool compare_tokens(const unsigned char* a, unsigned long a_length, const unsigned char* b,
                               unsigned long b_length) noexcept;

    const std::vector<std::string>& patterns() const noexcept { return m_patterns; }
    unsigned long window() const noexcept { return m_window; }

private:
    // One filter set's tables.
    struct filter_set {
        std::uint32_t piece_length = 0;
        std::vector<std::uint32_t> shift;         // per block hash
        std::vector<std::uint32_t> bound;         // per block hash
        std::vector<std::uint32_t> pattern;       // per bucket entry
        std::vector<std::uint32_t> check;         // per bucket entry
        std::vector<std::uint32_t> piece_offset;  // per pattern
    };
    // One pattern's automaton.
    struct automaton {
        std::uint32_t length = 0;  // accepting position in bytes
        std::vector<std::uint32_t> at_other;
        std::vector<std::uint32_t> at_blank;
        std::vector<std::uint32_t> for_zero;
        std::vector<std::uint32_t> for_one;
        char last = '\0';  // the pattern's last character, unescaped '*' or '?' or 0
        unsigned accepting_word = 0;
        unsigned accepting_bit = 0;
    };

    void read_compiled_name_catalog(catalog_file& file);
    void check_tables(catalog_file& file);
    std::uint32_t read_big_endian(catalog_file& file) const;
    std::uint32_t block_hash(const unsigned char* t, unsigned long p) const noexcept;
    // Calls hit(pattern) for every piece of the set found in the text.
    template <class Hit>
    void filter_pass(const filter_set& set, const unsigned char* text, unsigned long length, Hit hit) const;
    bool matches_tokens(std::uint32_t pattern, const std::vector<std::pair<unsigned long, unsigned long>>& tokens,
                        const unsigned char* text) const;
    // The start position of a match found at the last text token.
    std::uint32_t start_of(std::uint32_t pattern, const std::vector<std::pair<unsigned long, unsigned long>>& tokens,
                           const unsigned char* text) const;
    void add_entries(const std::vector<match_info>& hits, cvpq_string_vector& texts, cvpq_string_vector* categories,
                     cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const;

    const name_catalog_lookup* m_lookup;
    bool m_case_sensitive;
    std::uint32_t m_window;
    std::vector<std::string> m_patterns;  // as stored: each ends with one extra byte
    std::vector<std::uint32_t> m_entry_offsets;
    filter_set m_first;
    filter_set m_second;
    std::vector<automaton> m_automata;
};

#endif
